#!/usr/bin/python3
"""suds (Debian's python3-suds) builds its client from the document/literal
descriptions and calls through the literal port. HELLO_URL is the program's
URL behind the web server."""

import os
import sys
import unittest

from suds import WebFault
from suds.client import Client
from suds.cache import NoCache

HELLO_URL = os.environ["HELLO_URL"].rstrip("/")
NO_METHOD = "Aucune méthode nommée 'SayHello' n'est supportée par l'interface 'IWSDLPublish'"


def client(interface):
    # No cache: every run reads the descriptions afresh, and nothing is
    # written outside the build tree.
    return Client(HELLO_URL + "/wsdl/" + interface + "?binding=literal", cache=NoCache(), timeout=20)


class LiteralPort(unittest.TestCase):
    def test_say_hello(self):
        self.assertEqual(client("IHello").service.SayHello(), "Hello World!")

    def test_port_type_list_is_a_list_of_strings(self):
        names = client("IWSDLPublish").service.GetPortTypeList()
        self.assertEqual([str(name) for name in names], ["InquireSoap", "IWSDLPublish", "IHello"])

    def test_wsdl_for_port_type(self):
        text = client("IWSDLPublish").service.GetWSDLForPortType("IHello")
        self.assertIn('name="IHelloservice"', text)
        self.assertIn("urn:HelloIntf-IHello#SayHello", text)

    def test_a_misdirected_call_is_a_client_fault(self):
        hello = client("IHello")
        hello.set_options(location=HELLO_URL + "/soap/literal/IWSDLPublish")
        with self.assertRaises(WebFault) as caught:
            hello.service.SayHello()
        self.assertEqual(caught.exception.fault.faultstring, NO_METHOD)
        self.assertEqual(caught.exception.fault.faultcode, "SOAP-ENV:Client")


if __name__ == "__main__":
    result = unittest.main(exit=False, verbosity=2).result
    sys.exit(0 if result.wasSuccessful() and result.testsRun > 0 else 1)
