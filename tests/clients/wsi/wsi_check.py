#!/usr/bin/python3
"""Checks the document/literal descriptions, and the literal endpoint's
answers and faults, against the rules of the WS-I Basic Profile 1.1 that a
document/literal service must meet. Every rule is checked on what the real
program sends behind HELLO_URL; each failure names its rule.

Descriptions: R2204 (parts name elements), R2201 (one part), R2706 (literal
only), R2716 (no namespace on a document-literal soap:body), R2705 (one
style per binding), R2702 (the SOAP over HTTP transport), R2710 (distinct
wire signatures), R2105 (schemas have a target namespace), R2101 (every
referenced element is declared), R4003 (UTF-8).
Answers: R2744/R1109 (each operation called with its soapAction quoted in
the SOAPAction header succeeds), R1005-R1007 (no encodingStyle anywhere),
R1014 (qualified Body children), R1011 (nothing after the Body), R2712 and
R2729 (the Body holds the output part's element, named after the operation
and "Response"), the answer valid against the description's own schema, no
xsi:type and no SOAP encoding declaration.
Faults: R1126 (HTTP 500), R1000 (only faultcode, faultstring, faultactor,
detail), R1001 (unqualified), R1004 (faultcode a qualified name in the
envelope namespace), R1016-like charset of the content type (UTF-8).
"""
import io
import os
import sys
import urllib.error
import urllib.request
import xml.etree.ElementTree as ET

from xmlschema.extras.wsdl import Wsdl11Document

BASE = os.environ["HELLO_URL"].rstrip("/")
WSDL = "http://schemas.xmlsoap.org/wsdl/"
SOAPB = "http://schemas.xmlsoap.org/wsdl/soap/"
XS = "http://www.w3.org/2001/XMLSchema"
XSI = "http://www.w3.org/2001/XMLSchema-instance"
ENV = "http://schemas.xmlsoap.org/soap/envelope/"
ENC = "http://schemas.xmlsoap.org/soap/encoding/"
HTTP_TRANSPORT = "http://schemas.xmlsoap.org/soap/http"
ARGUMENTS = {"PortType": "IHello", "TypeSystem": XS}
failures = []


def check(condition, rule, what):
    if not condition:
        failures.append("%s: %s" % (rule, what))
        print("FAIL %s: %s" % (rule, what), file=sys.stderr)


def fetch(path, body=None, soap_action=None):
    request = urllib.request.Request(BASE + path, data=body)
    if body is not None:
        request.add_header("Content-Type", "text/xml; charset=utf-8")
    if soap_action is not None:
        request.add_header("SOAPAction", soap_action)
    try:
        with urllib.request.urlopen(request, timeout=20) as answer:
            return answer.status, answer.headers.get("Content-Type", ""), answer.read()
    except urllib.error.HTTPError as error:
        return error.code, error.headers.get("Content-Type", ""), error.read()


# The namespaces in scope at each parsed element, for QName values.
NSMAP = {}


def parse_with_namespaces(data):
    scopes = []
    root = None
    pending = {}
    for event, item in ET.iterparse(io.BytesIO(data), events=("start-ns", "start", "end")):
        if event == "start-ns":
            pending[item[0]] = item[1]
        elif event == "start":
            inherited = dict(scopes[-1]) if scopes else {}
            inherited.update(pending)
            pending = {}
            NSMAP[item] = inherited
            scopes.append(inherited)
            root = root if root is not None else item
        else:
            scopes.pop()
    return root


def resolve(element, text):
    """The {namespace}local form of a QName written in `element`."""
    prefix, _, local = text.rpartition(":")
    uri = NSMAP[element].get(prefix)
    return None if uri is None else "{%s}%s" % (uri, local)


def check_description(name, data):
    label = name + " description"
    check(data.startswith(b'<?xml version="1.0" encoding="utf-8"?>'), "R4003", label + " declares no UTF-8")
    root = parse_with_namespaces(data)
    schemas = root.findall("{%s}types/{%s}schema" % (WSDL, XS))
    declared = set()
    for schema in schemas:
        target = schema.get("targetNamespace")
        check(target, "R2105", label + ": a schema without targetNamespace")
        for element in schema.findall("{%s}element" % XS):
            declared.add("{%s}%s" % (target, element.get("name")))
    messages = {}
    for message in root.findall("{%s}message" % WSDL):
        parts = message.findall("{%s}part" % WSDL)
        check(len(parts) == 1, "R2201", "%s: message %s has %d parts" % (label, message.get("name"), len(parts)))
        for part in parts:
            check(part.get("type") is None and part.get("element"), "R2204",
                  "%s: part %s of %s names no element" % (label, part.get("name"), message.get("name")))
            element = resolve(part, part.get("element") or "")
            check(element in declared, "R2101", "%s: part element %s is not declared" % (label, part.get("element")))
        if parts:
            messages[message.get("name")] = resolve(parts[0], parts[0].get("element") or "")
    port_type = root.find("{%s}portType" % WSDL)
    operations = {}
    for operation in port_type.findall("{%s}operation" % WSDL):
        input_message = operation.find("{%s}input" % WSDL).get("message").rpartition(":")[2]
        output_message = operation.find("{%s}output" % WSDL).get("message").rpartition(":")[2]
        operations[operation.get("name")] = (messages.get(input_message), messages.get(output_message))
    binding = root.find("{%s}binding" % WSDL)
    soap_binding = binding.find("{%s}binding" % SOAPB)
    check(soap_binding.get("style") == "document", "R2705", label + ": the binding is not document style")
    check(soap_binding.get("transport") == HTTP_TRANSPORT, "R2702", label + ": transport " + str(soap_binding.get("transport")))
    actions = {}
    signatures = []
    for operation in binding.findall("{%s}operation" % WSDL):
        op_name = operation.get("name")
        soap_operation = operation.find("{%s}operation" % SOAPB)
        check(soap_operation.get("style") in (None, "document"), "R2705", "%s: %s is not document style" % (label, op_name))
        check(soap_operation.get("soapAction") is not None, "R2744", "%s: %s has no soapAction" % (label, op_name))
        actions[op_name] = soap_operation.get("soapAction") or ""
        for direction in ("input", "output"):
            for body in operation.findall("{%s}%s/{%s}body" % (WSDL, direction, SOAPB)):
                check(body.get("use") == "literal", "R2706", "%s: %s %s use=%s" % (label, op_name, direction, body.get("use")))
                check(body.get("namespace") is None, "R2716", "%s: %s %s body names a namespace" % (label, op_name, direction))
                check(body.get("encodingStyle") is None, "R2706", "%s: %s %s has an encodingStyle" % (label, op_name, direction))
        signatures.append(operations.get(op_name, (None, None))[0])
    check(len(signatures) == len(set(signatures)), "R2710", "%s: wire signatures repeat: %r" % (label, signatures))
    address = root.find("{%s}service/{%s}port/{%s}address" % (WSDL, WSDL, SOAPB)).get("location")
    check(address.startswith(BASE + "/soap/literal/"), "port", "%s: address %s" % (label, address))
    return operations, actions, address, Wsdl11Document(data.decode("utf-8")).schema.maps.elements


def envelope(content, header=""):
    return ('<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap="%s">%s<soap:Body>%s</soap:Body>'
            "</soap:Envelope>" % (ENV, header, content)).encode("utf-8")


def check_envelope_is_literal(label, root):
    for element in root.iter():
        for attribute in element.attrib:
            check(not attribute.endswith("}encodingStyle") and attribute != "encodingStyle", "R1005",
                  "%s: encodingStyle on %s" % (label, element.tag))
            check(attribute != "{%s}type" % XSI, "R1005", "%s: xsi:type on %s" % (label, element.tag))
        check(ENC not in NSMAP[element].values(), "R1005", "%s: the SOAP encoding namespace is declared" % label)
    children = list(root)
    body_at = [i for i, child in enumerate(children) if child.tag == "{%s}Body" % ENV]
    check(len(body_at) == 1 and body_at[0] == len(children) - 1, "R1011", "%s: elements after the Body" % label)


def check_answer(name, operation, input_element, output_element, action, address, elements):
    label = "%s.%s" % (name, operation)
    children = "".join("<{0}>{1}</{0}>".format(c.local_name, ARGUMENTS.get(c.local_name, "x"))
                       for c in elements[input_element].type.content.iter_elements())
    ns, local = input_element[1:].split("}")
    request = envelope('<w:%s xmlns:w="%s">%s</w:%s>' % (local, ns, children, local))
    status, content_type, data = fetch(address[len(BASE):], request, '"%s"' % action)
    check(status == 200, "R2744", "%s: called with SOAPAction \"%s\": status %d %r" % (label, action, status, data[:300]))
    check(content_type.startswith("text/xml") and "utf-8" in content_type.lower(), "R1012",
          "%s: content type %s" % (label, content_type))
    root = parse_with_namespaces(data)
    check_envelope_is_literal(label, root)
    body = root.find("{%s}Body" % ENV)
    content = list(body) if body is not None else []
    check(len(content) == 1, "R2712", "%s: the Body holds %d elements" % (label, len(content)))
    if not content:
        return
    check(content[0].tag.startswith("{"), "R1014", "%s: an unqualified Body child" % label)
    check(content[0].tag == output_element, "R2712", "%s: %s in place of %s" % (label, content[0].tag, output_element))
    check(content[0].tag.rpartition("}")[2] == operation + "Response", "R2729", "%s: wrapper %s" % (label, content[0].tag))
    errors = list(elements[output_element].iter_errors(content[0])) if output_element in elements else ["undeclared"]
    check(not errors, "R2712", "%s: the answer does not match its element: %s" % (label, errors[:1]))


def check_fault(label, path, body, expected_code, detail):
    status, content_type, data = fetch(path, body, '""')
    check(status == 500, "R1126", "%s: status %d" % (label, status))
    check(content_type.startswith("text/xml") and "utf-8" in content_type.lower(), "R1012",
          "%s: content type %s" % (label, content_type))
    root = parse_with_namespaces(data)
    check_envelope_is_literal(label, root)
    fault = root.find("{%s}Body/{%s}Fault" % (ENV, ENV))
    check(fault is not None, "R1000", "%s: no Fault in %r" % (label, data[:200]))
    if fault is None:
        return
    names = [child.tag for child in fault]
    check(all(tag in ("faultcode", "faultstring", "faultactor", "detail") for tag in names), "R1000/R1001",
          "%s: Fault children %r" % (label, names))
    check(names[:2] == ["faultcode", "faultstring"], "R1000", "%s: order %r" % (label, names))
    code = fault.find("faultcode")
    check(code is not None and resolve(code, code.text or "") == "{%s}%s" % (ENV, expected_code), "R1004",
          "%s: faultcode %r" % (label, code.text if code is not None else None))
    check(("detail" in names) == detail, "detail", "%s: detail present: %s" % (label, "detail" in names))
    actor = fault.find("faultactor")
    check(actor is None or actor.text, "faultactor", "%s: an empty faultactor" % label)


descriptions = {}
for name in ("IHello", "IWSDLPublish"):
    status, content_type, data = fetch("/wsdl/%s?binding=literal" % name)
    check(status == 200 and content_type.startswith("text/xml"), "R4003", "%s: %d %s" % (name, status, content_type))
    descriptions[name] = check_description(name, data.rstrip(b"\r\n"))

for name, (operations, actions, address, elements) in descriptions.items():
    for operation, (input_element, output_element) in operations.items():
        check_answer(name, operation, input_element, output_element, actions[operation], address, elements)

hello = '<w:SayHello xmlns:w="urn:HelloIntf-IHello"/>'
for label, path, body, code, detail in [
    ("an operation of another interface", "/soap/literal/IWSDLPublish", envelope(hello), "Client", True),
    ("a body that is not XML", "/soap/literal/IHello", b"<x", "Client", False),
    ("an empty Body", "/soap/literal/IHello", envelope(""), "Client", False),
    ("no such interface", "/soap/literal/Nothing", envelope(hello), "Client", False),
    ("an interface without a class", "/soap/literal/InquireSoap", envelope(hello), "Server", False),
    ("a mandatory header", "/soap/literal/IHello",
     envelope(hello, '<soap:Header><a:A xmlns:a="urn:a" soap:mustUnderstand="1"/></soap:Header>'), "MustUnderstand", False),
]:
    check_fault(label, path, body, code, detail)

if failures:
    sys.exit(1)
print("wsi: both literal descriptions, %d answers and 6 faults meet the rules"
      % sum(len(d[0]) for d in descriptions.values()))
