"""Strict validation of the SOAP 1.2 descriptions (GET /wsdl/NAME?soap=1.2,
rpc, and with binding=literal): Debian's xmlschema validates each document
in strict mode against the WSDL 1.1 schema and xmllint checks it against the
same; every element of the SOAP 1.2 binding is validated against the SOAP
binding schema with its namespace moved to the SOAP 1.2 binding's (the
binding extension for SOAP 1.2 has the same elements and attributes, plus
soapActionRequired, which these documents do not use). No SOAP 1.1 binding
element may be left, every port must have its SOAP 1.2 address, and an
encoded body must name SOAP 1.2's encoding. Runs against HELLO_URL
(with-lighttpd.sh), over HELLO_WSDL_INTERFACES (Hello.cgi's by default).
"""
import io
import os
import subprocess
import sys
import tempfile
import urllib.request
import xml.etree.ElementTree as ET

import xmlschema
from xmlschema.extras.wsdl import Wsdl11Document

BASE = os.environ["HELLO_URL"].rstrip("/")
WSDL = "http://schemas.xmlsoap.org/wsdl/"
SOAP11_BINDING = "http://schemas.xmlsoap.org/wsdl/soap/"
SOAP12_BINDING = "http://schemas.xmlsoap.org/wsdl/soap12/"
SOAP12_ENCODING = "http://www.w3.org/2003/05/soap-encoding"
SCHEMAS = os.path.join(os.path.dirname(xmlschema.__file__), "schemas", "WSDL")
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


def get(path):
    with urllib.request.urlopen(BASE + path, timeout=20) as answer:
        return answer.read().decode("utf-8")


def soap12_binding_schema():
    with open(os.path.join(SCHEMAS, "wsdl-soap.xsd"), encoding="utf-8") as fh:
        text = fh.read().replace(SOAP11_BINDING, SOAP12_BINDING)
    return xmlschema.XMLSchema10(text, locations=[(WSDL, os.path.join(SCHEMAS, "wsdl.xsd"))], validation="strict")


BINDING_SCHEMA = soap12_binding_schema()


def validate(label, text, encoded):
    try:
        Wsdl11Document(text, validation="strict")
    except Exception as error:  # the validator's own exception classes vary
        check(False, "%s: xmlschema refuses the WSDL: %s" % (label, error))
    with tempfile.NamedTemporaryFile("w", suffix=".wsdl", encoding="utf-8") as file:
        file.write(text)
        file.flush()
        lint = subprocess.run(["xmllint", "--noout", "--schema", os.path.join(SCHEMAS, "wsdl.xsd"), file.name],
                              capture_output=True, text=True)
        check(lint.returncode == 0, "%s: xmllint: %s" % (label, lint.stderr.strip()))
    root = ET.fromstring(text)
    check(not any(element.tag.startswith("{%s}" % SOAP11_BINDING) for element in root.iter()),
          "%s: a SOAP 1.1 binding element is left" % label)
    elements = [element for element in root.iter() if element.tag.startswith("{%s}" % SOAP12_BINDING)]
    check(elements, "%s: no SOAP 1.2 binding element" % label)
    # The prefixes the document declares, for QName values (a header's
    # message) read out of the element's context.
    namespaces = dict(ns for _, ns in ET.iterparse(io.StringIO(text), events=["start-ns"]))
    for element in elements:
        try:
            BINDING_SCHEMA.validate(element, namespaces=namespaces)
        except Exception as error:
            check(False, "%s: %s is not a valid SOAP 1.2 binding element: %s" % (label, element.tag, error))
    for binding in root.findall("{%s}binding" % WSDL):
        check(binding.find("{%s}binding" % SOAP12_BINDING) is not None,
              "%s: binding %s has no soap12:binding" % (label, binding.get("name")))
    for port in root.iter("{%s}port" % WSDL):
        address = port.find("{%s}address" % SOAP12_BINDING)
        check(address is not None and address.get("location", "").startswith(BASE + "/soap/"),
              "%s: port %s has no SOAP 1.2 address of the program" % (label, port.get("name")))
    for body in root.iter("{%s}body" % SOAP12_BINDING):
        if encoded:
            check(body.get("use") == "encoded" and body.get("encodingStyle") == SOAP12_ENCODING,
                  "%s: an encoded body without SOAP 1.2's encoding: %r" % (label, body.attrib))
        else:
            check(body.get("use") == "literal" and "encodingStyle" not in body.attrib,
                  "%s: a literal body that is not: %r" % (label, body.attrib))


names = os.environ.get("HELLO_WSDL_INTERFACES", "IHello IWSDLPublish").split()
for name in names:
    validate("GET /wsdl/%s?soap=1.2" % name, get("/wsdl/%s?soap=1.2" % name), True)
    validate("GET /wsdl/%s?binding=literal&soap=1.2" % name, get("/wsdl/%s?binding=literal&soap=1.2" % name), False)

if failures:
    sys.exit(1)
print("validators: the SOAP 1.2 descriptions of %s valid" % ", ".join(names))
