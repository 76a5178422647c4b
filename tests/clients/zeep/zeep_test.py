#!/usr/bin/python3
"""Loads the service's WSDL documents with zeep and calls through the
proxies it builds. HELLO_URL is the program's URL behind the web server."""

import os
import sys
import unittest
from urllib.parse import urlparse

from zeep import Client, Settings
from zeep.transports import Transport

HELLO_URL = os.environ["HELLO_URL"].rstrip("/")
HERE = os.path.dirname(os.path.abspath(__file__))
SOAP_ENCODING = "http://schemas.xmlsoap.org/soap/encoding/"


class LocalTransport(Transport):
    """Serves the SOAP encoding schema from the copy beside this test and
    refuses every other host than the service's: the test never goes to
    the network."""

    def load(self, url):
        if url.rstrip("/") + "/" == SOAP_ENCODING:
            with open(os.path.join(HERE, "soap-encoding.xsd"), "rb") as fh:
                return fh.read()
        if urlparse(url).netloc != urlparse(HELLO_URL).netloc:
            raise RuntimeError("refusing to load " + url)
        return super().load(url)


def item_texts(values):
    """The strings of a SOAP-encoded array result. The response types the
    array with xsi:type="SOAP-ENC:Array", which zeep follows in place of
    the declared TWideStringDynArray; it then hands back the "item"
    elements themselves rather than their strings."""
    return [value if isinstance(value, str) else value.text for value in values]


def client(interface):
    return Client(HELLO_URL + "/wsdl/" + interface, transport=LocalTransport(), settings=Settings(strict=True))


class HelloThroughWsdl(unittest.TestCase):
    def test_say_hello(self):
        self.assertEqual(client("IHello").service.SayHello(), "Hello World!")

    def test_port_points_back_at_the_program(self):
        service = client("IHello").wsdl.services["IHelloservice"]
        port = service.ports["IHelloPort"]
        self.assertEqual(port.binding_options["address"], HELLO_URL + "/soap/IHello")


class PublishingServiceThroughWsdl(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.service = client("IWSDLPublish").service

    def test_port_type_list(self):
        self.assertEqual(item_texts(self.service.GetPortTypeList()), ["InquireSoap", "IWSDLPublish", "IHello"])

    def test_wsdl_for_port_type(self):
        text = self.service.GetWSDLForPortType("IHello")
        self.assertIn("definitions", text)
        self.assertIn('name="IHelloservice"', text)
        self.assertIn("urn:HelloIntf-IHello#SayHello", text)

    def test_type_systems_list(self):
        self.assertIn("http://www.w3.org/2001/XMLSchema", item_texts(self.service.GetTypeSystemsList()))

    def test_wsdl_for_unknown_port_type_is_empty(self):
        self.assertIn(self.service.GetWSDLForPortType("NoSuchInterface"), ("", None))


if __name__ == "__main__":
    result = unittest.main(exit=False, verbosity=2).result
    sys.exit(0 if result.wasSuccessful() and result.testsRun > 0 else 1)
