#!/usr/bin/python3
"""Loads the SOAP 1.2 descriptions (?soap=1.2, rpc and document/literal) with
zeep and calls through them: zeep then sends SOAP 1.2 envelopes, as
application/soap+xml. HELLO_URL is the program's URL behind the web server."""

import os
import sys
import unittest
from urllib.parse import urlparse

from zeep import Client, Settings
from zeep.exceptions import Fault
from zeep.transports import Transport
from zeep.wsdl.bindings.soap import Soap12Binding

HELLO_URL = os.environ["HELLO_URL"].rstrip("/")
HERE = os.path.dirname(os.path.abspath(__file__))
SOAP_ENCODING = "http://schemas.xmlsoap.org/soap/encoding/"
NO_METHOD = "Aucune méthode nommée 'SayHello' n'est supportée par l'interface 'IWSDLPublish'"


class RecordingTransport(Transport):
    """Serves the SOAP encoding schema (which the rpc description's types
    import) from the copy beside this test, refuses every other host than
    the service's, and keeps the content type of the last request sent."""

    content_type = None

    def load(self, url):
        if url.rstrip("/") + "/" == SOAP_ENCODING:
            with open(os.path.join(HERE, "soap-encoding.xsd"), "rb") as fh:
                return fh.read()
        if urlparse(url).netloc != urlparse(HELLO_URL).netloc:
            raise RuntimeError("refusing to load " + url)
        return super().load(url)

    def post(self, address, message, headers):
        RecordingTransport.content_type = headers.get("Content-Type")
        return super().post(address, message, headers)


def result_of(answer):
    """The result of an rpc call. zeep does not know SOAP 1.2's rpc:result:
    it hands back the response's accessors with rpc:result among the
    elements it could not place, the result under its name "return"."""
    raw = getattr(answer, "_raw_elements", None) if not isinstance(answer, (str, list)) else None
    if raw is None:
        return answer
    if [element.tag for element in raw] != ["{http://www.w3.org/2003/05/soap-rpc}result"] or raw[0].text != "return":
        raise AssertionError("unexpected elements in the answer: %r" % (raw,))
    return answer["return"]


def item_texts(values):
    """The strings of an encoded array: zeep follows xsi:type="enc:Array"
    and hands back the item elements rather than their strings."""
    return [value if isinstance(value, str) else value.text for value in values]


def client(interface, literal):
    query = "?binding=literal&soap=1.2" if literal else "?soap=1.2"
    made = Client(HELLO_URL + "/wsdl/" + interface + query, transport=RecordingTransport(),
                  settings=Settings(strict=literal))
    return made


class Soap12(unittest.TestCase):
    def check_sent_as_soap12(self, made):
        self.assertIsInstance(made.service._binding, Soap12Binding)
        self.assertTrue(RecordingTransport.content_type.startswith("application/soap+xml"),
                        RecordingTransport.content_type)

    def test_say_hello(self):
        for literal in (False, True):
            with self.subTest(literal=literal):
                made = client("IHello", literal)
                self.assertEqual(result_of(made.service.SayHello()), "Hello World!")
                self.check_sent_as_soap12(made)

    def test_port_type_list(self):
        for literal in (False, True):
            with self.subTest(literal=literal):
                made = client("IWSDLPublish", literal)
                self.assertEqual(item_texts(result_of(made.service.GetPortTypeList())),
                                 ["InquireSoap", "IWSDLPublish", "IHello"])

    def test_wsdl_for_port_type(self):
        for literal in (False, True):
            with self.subTest(literal=literal):
                text = result_of(client("IWSDLPublish", literal).service.GetWSDLForPortType("IHello"))
                self.assertIn('name="IHelloservice"', text)

    def test_a_misdirected_call_is_a_sender_fault(self):
        hello = client("IHello", True)
        service = hello.create_service("{http://hello-soap.example/wsdl}IHellobinding",
                                       HELLO_URL + "/soap/literal/IWSDLPublish")
        with self.assertRaises(Fault) as caught:
            service.SayHello()
        self.assertEqual(caught.exception.message, NO_METHOD)
        self.assertIn("Sender", caught.exception.code)


if __name__ == "__main__":
    result = unittest.main(exit=False, verbosity=2).result
    sys.exit(0 if result.wasSuccessful() and result.testsRun > 0 else 1)
