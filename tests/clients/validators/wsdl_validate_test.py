"""Strict validation of the service's descriptions by independent validators.

Fetches both WSDL documents (GET /wsdl/NAME and GetWSDLForPortType through
the SOAP endpoint), both document/literal ones (GET /wsdl/NAME?binding=literal)
and every schema that GetXSDForTypeSystem hands out, then
has Debian's xmlschema validate them in strict mode against the WSDL 1.1,
SOAP binding and XML Schema schemas, and xmllint check the WSDL documents
against the WSDL 1.1 schema. Runs against HELLO_URL (with-lighttpd.sh).
"""
import os
import subprocess
import sys
import tempfile
import urllib.request
import xml.etree.ElementTree as ET

import xmlschema
from xmlschema.extras.wsdl import Wsdl11Document

BASE = os.environ["HELLO_URL"]
TYPES = "http://hello-soap.example/soap/types"
SOAP_ENV = "http://schemas.xmlsoap.org/soap/envelope/"
SOAP_ENC = "http://schemas.xmlsoap.org/soap/encoding/"
SCHEMAS = os.path.join(os.path.dirname(xmlschema.__file__), "schemas", "WSDL")
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


def get(path):
    with urllib.request.urlopen(BASE + path, timeout=20) as answer:
        return answer.read().decode("utf-8")


def call(operation, arguments=""):
    envelope = (
        '<?xml version="1.0"?><soap:Envelope xmlns:soap="%s" xmlns:ns="%s">'
        '<soap:Body soap:encodingStyle="%s"><ns:%s>%s</ns:%s></soap:Body></soap:Envelope>'
        % (SOAP_ENV, TYPES, SOAP_ENC, operation, arguments, operation)
    ).encode("utf-8")
    request = urllib.request.Request(
        BASE + "/soap/IWSDLPublish", data=envelope,
        headers={"Content-Type": "text/xml; charset=utf-8", "SOAPAction": '"%s-IWSDLPublish"' % TYPES})
    with urllib.request.urlopen(request, timeout=20) as answer:
        tree = ET.fromstring(answer.read())
    result = tree.find("{%s}Body/{%s}%sResponse/return" % (SOAP_ENV, TYPES, operation))
    if result is None:
        raise AssertionError("%s: no return element" % operation)
    items = list(result)
    return [item.text or "" for item in items] if items else (result.text or "")


def validate_wsdl(label, text):
    try:
        document = Wsdl11Document(text, validation="strict")
    except Exception as error:  # the validator's own exception classes vary
        check(False, "%s: xmlschema refuses the WSDL: %s" % (label, error))
        return
    check(document.target_namespace, "%s: no targetNamespace" % label)
    check(document.port_types, "%s: no port type" % label)
    check(document.bindings, "%s: no binding" % label)
    ports = [port for service in document.services.values() for port in service.ports.values()]
    check(ports, "%s: a service without a usable port" % label)
    for port in ports:
        check(port.binding is not None and port.soap_location, "%s: port %s has no binding or address" % (label, port.name))
    with tempfile.NamedTemporaryFile("w", suffix=".wsdl", encoding="utf-8") as file:
        file.write(text)
        file.flush()
        lint = subprocess.run(["xmllint", "--noout", "--schema", os.path.join(SCHEMAS, "wsdl.xsd"), file.name],
                              capture_output=True, text=True)
        check(lint.returncode == 0, "%s: xmllint: %s" % (label, lint.stderr.strip()))


def validate_schema(label, text):
    try:
        # No locations given: the validator's own copy of the SOAP encoding
        # schema is used, and only for a namespace the schema imports.
        xmlschema.XMLSchema10(text, validation="strict")
    except Exception as error:
        check(False, "%s: xmlschema refuses the schema: %s" % (label, error))


for name in ("IHello", "IWSDLPublish"):
    fetched = get("/wsdl/" + name)
    called = call("GetWSDLForPortType", "<PortType>%s</PortType>" % name)
    # The path sends the document as one output line, followed by CR LF.
    check(fetched.endswith("\r\n") and fetched[:-2] == called,
          "%s: the SOAP operation and the /wsdl path differ" % name)
    validate_wsdl("GET /wsdl/" + name, fetched)
    validate_wsdl("GetWSDLForPortType(%s)" % name, called)

for name in ("IHello", "IWSDLPublish"):
    literal = get("/wsdl/%s?binding=literal" % name)
    check(literal.endswith("\r\n"), "%s: the literal document is not one output line" % name)
    check('style="document"' in literal and 'use="encoded"' not in literal,
          "%s: ?binding=literal gives no document/literal description" % name)
    validate_wsdl("GET /wsdl/%s?binding=literal" % name, literal)

systems = call("GetTypeSystemsList")
check(len(systems) >= 2, "GetTypeSystemsList: %r" % (systems,))
for system in systems:
    schema = call("GetXSDForTypeSystem", "<TypeSystem>%s</TypeSystem>" % system)
    check(schema, "GetXSDForTypeSystem(%s): empty" % system)
    if schema:
        validate_schema("GetXSDForTypeSystem(%s)" % system, schema)

if failures:
    sys.exit(1)
print("validators: %d type systems and the four WSDL documents valid" % len(systems))
