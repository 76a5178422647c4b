#!/usr/bin/python3
"""Loads the document/literal descriptions with zeep and calls through the
literal port. HELLO_URL is the program's URL behind the web server."""

import os
import sys
import unittest
from urllib.parse import urlparse

from zeep import Client, Settings
from zeep.exceptions import Fault
from zeep.transports import Transport

HELLO_URL = os.environ["HELLO_URL"].rstrip("/")
NO_METHOD = "Aucune méthode nommée 'SayHello' n'est supportée par l'interface 'IWSDLPublish'"


class LocalTransport(Transport):
    """Refuses every other host than the service's: a literal description
    imports nothing, and the test never goes to the network."""

    def load(self, url):
        if urlparse(url).netloc != urlparse(HELLO_URL).netloc:
            raise RuntimeError("refusing to load " + url)
        return super().load(url)


def client(interface):
    return Client(HELLO_URL + "/wsdl/" + interface + "?binding=literal", transport=LocalTransport(),
                  settings=Settings(strict=True))


class LiteralPort(unittest.TestCase):
    def test_say_hello(self):
        self.assertEqual(client("IHello").service.SayHello(), "Hello World!")

    def test_port_type_list_is_a_list_of_strings(self):
        self.assertEqual(client("IWSDLPublish").service.GetPortTypeList(), ["InquireSoap", "IWSDLPublish", "IHello"])

    def test_wsdl_for_port_type(self):
        text = client("IWSDLPublish").service.GetWSDLForPortType("IHello")
        self.assertIn('name="IHelloservice"', text)
        self.assertIn("urn:HelloIntf-IHello#SayHello", text)

    def test_a_misdirected_call_is_a_client_fault(self):
        hello = client("IHello")
        service = hello.create_service("{http://hello-soap.example/wsdl}IHellobinding",
                                       HELLO_URL + "/soap/literal/IWSDLPublish")
        with self.assertRaises(Fault) as caught:
            service.SayHello()
        self.assertEqual(caught.exception.message, NO_METHOD)
        self.assertIn(caught.exception.code, ("SOAP-ENV:Client", "Client"))


if __name__ == "__main__":
    result = unittest.main(exit=False, verbosity=2).result
    sys.exit(0 if result.wasSuccessful() and result.testsRun > 0 else 1)
