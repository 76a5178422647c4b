#!/usr/bin/python3
"""zeep against Interop.cgi, the suite's header and fault groups: header
entries sent with echoVoid (as elements of their own: zeep writes an entry
it builds from the WSDL's declaration without the declared namespace), for
this service or another actor, the entries echoed in the
answer's Header, the MustUnderstand fault; then every operation of the fault
port types, each fault's detail read back from zeep's Fault. HELLO_URL is
the program's URL behind the web server."""

import os
import sys
import unittest

import zeep.exceptions
from lxml import etree
from zeep import Client, Settings
from zeep.plugins import HistoryPlugin

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from zeep_interop_test import HELLO_URL, LocalTransport  # noqa: E402

ENV = "http://schemas.xmlsoap.org/soap/envelope/"
XSI = "http://www.w3.org/2001/XMLSchema-instance"
ECHO = "http://soapinterop.org/echoheader/"
NEXT = "http://schemas.xmlsoap.org/soap/actor/next"
OTHER = "http://example.org/another-actor"
FAULTS = "http://soapinterop.org/wsdl"
TYPES = "http://soapinterop.org/types"


def client(port_type, history=None):
    return Client(HELLO_URL + "/wsdl/" + port_type, transport=LocalTransport(), settings=Settings(strict=True),
                  plugins=[history] if history else [])


def entry(name, text=None, must_understand=None, actor=None, ns=ECHO, members=None):
    element = etree.Element("{%s}%s" % (ns, name))
    if must_understand is not None:
        element.set("{%s}mustUnderstand" % ENV, must_understand)
    if actor is not None:
        element.set("{%s}actor" % ENV, actor)
    if text is not None:
        element.text = text
    for member, value in (members or {}).items():
        etree.SubElement(element, member).text = value
    return element


class HeaderGroup(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.history = HistoryPlugin()
        cls.client = client("InteropTestPortType", cls.history)

    def answer_header(self):
        """The entries of the last answer's Header, by local name."""
        envelope = self.history.last_received["envelope"]
        header = envelope.find("{%s}Header" % ENV)
        return {} if header is None else {etree.QName(child).localname: child for child in header}

    def test_string_entry_for_this_service_is_echoed_whatever_must_understand_says(self):
        for must_understand in ("0", "1"):
            for actor in (None, NEXT):
                self.assertIsNone(self.client.service.echoVoid(
                    _soapheaders=[entry("echoMeStringRequest", "é <&>", must_understand, actor)]))
                echoed = self.answer_header()
                self.assertEqual(list(echoed), ["echoMeStringResponse"])
                self.assertEqual(etree.QName(echoed["echoMeStringResponse"]).namespace, ECHO)
                self.assertEqual(echoed["echoMeStringResponse"].text, "é <&>")

    def test_struct_entry_as_an_element(self):
        for must_understand in ("0", "1"):
            self.client.service.echoVoid(_soapheaders=[entry(
                "echoMeStructRequest", None, must_understand, NEXT,
                members={"varString": "t", "varInt": "5", "varFloat": "1.5"})])
            self.assertEqual(self.answer_header()["echoMeStructResponse"].find("varInt").text, "5")

    def test_entries_for_another_actor_are_neither_echoed_nor_refused(self):
        for name in ("echoMeStringRequest", "echoMeStructRequest", "echoMeUnknown"):
            for must_understand in ("0", "1"):
                self.client.service.echoVoid(_soapheaders=[entry(name, "x", must_understand, OTHER)])
                self.assertEqual(self.answer_header(), {})

    def test_an_unknown_entry_is_ignored_unless_it_must_be_understood(self):
        self.client.service.echoVoid(_soapheaders=[entry("echoMeUnknown", "u", "0", NEXT)])
        self.assertEqual(self.answer_header(), {})
        for unknown in (entry("echoMeUnknown", "u", "1", NEXT),
                        entry("echoMeStringRequest", "x", "1", NEXT, ns="http://unknown.org/echoheader/")):
            with self.assertRaises(zeep.exceptions.Fault) as raised:
                self.client.service.echoVoid(_soapheaders=[unknown])
            self.assertEqual(raised.exception.code, "SOAP-ENV:MustUnderstand")
            self.assertIn(etree.QName(unknown).localname, raised.exception.message)


class FaultGroup(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.simple = client("SimpleRpcEncPortType")
        cls.complex = client("ComplexRpcEncPortType")
        cls.faults = client("SOAPFaultPortType")
        cls.types = {name: cls.complex.get_type("{%s}%s" % (TYPES, name))
                     for name in ("SOAPStruct", "SOAPStructFault", "BaseStruct", "ExtendedStruct",
                                  "MoreExtendedStruct")}
        cls.simple_types = {name: cls.simple.get_type("{%s}%s" % (TYPES, name))
                            for name in ("ArrayOfString", "ArrayOfInt", "ArrayOfFloat")}

    def detail(self, call, *args):
        """The detail's one element of the fault `call` raises: its
        namespace, name, xsi:type and content."""
        with self.assertRaises(zeep.exceptions.Fault) as raised:
            call(*args)
        fault = raised.exception
        self.assertEqual(fault.code, "SOAP-ENV:Server")
        self.assertTrue(fault.message.startswith("Erreur renvoyée par l'opération"), fault.message)
        elements = list(fault.detail)
        self.assertEqual(len(elements), 1)
        element = elements[0]
        qname = etree.QName(element)
        xsi_type = element.get("{%s}type" % XSI)
        prefix, _, local = xsi_type.rpartition(":")
        return qname.namespace, qname.localname, (element.nsmap.get(prefix), local), element

    def test_simple_port_type(self):
        s = self.simple.service
        xsd = "http://www.w3.org/2001/XMLSchema"
        ns, name, typ, element = self.detail(s.echoEmptyFault)
        self.assertEqual((ns, name, typ, len(element)), (FAULTS, "part1", (TYPES, "EmptyFault"), 0))
        ns, name, typ, element = self.detail(s.echoStringFault, "é & <x>")
        self.assertEqual((ns, name, typ, element.text), (FAULTS, "part2", (xsd, "string"), "é & <x>"))
        ns, name, typ, element = self.detail(s.echoIntArrayFault, self.simple_types["ArrayOfInt"]([1, -2, 3]))
        self.assertEqual((ns, name, [item.text for item in element]), (FAULTS, "part5", ["1", "-2", "3"]))
        floats = self.simple_types["ArrayOfFloat"]([1.5, -0.25])
        self.assertEqual(self.detail(s.echoMultipleFaults1, 1, "a", floats)[1], "part1")
        self.assertEqual(self.detail(s.echoMultipleFaults1, 2, "a", floats)[3].text, "a")
        self.assertEqual([item.text for item in self.detail(s.echoMultipleFaults1, 3, "a", floats)[3]],
                         ["1.5", "-0.25"])
        strings = self.simple_types["ArrayOfString"](["p", "q"])
        self.assertEqual(self.detail(s.echoMultipleFaults2, 1, "a", 2.5, strings)[3].text, "2.5")
        self.assertEqual(self.detail(s.echoMultipleFaults2, 2, "a", 2.5, strings)[3].text, "a")
        self.assertEqual([item.text for item in self.detail(s.echoMultipleFaults2, 3, "a", 2.5, strings)[3]],
                         ["p", "q"])
        ns, name, _, element = self.detail(s.echoMultipleFaults3, 1, "one", "two")
        self.assertEqual((ns, name, element.text), (FAULTS + "/fault1", "part2", "one"))
        ns, name, _, element = self.detail(s.echoMultipleFaults3, 2, "one", "two")
        self.assertEqual((ns, name, element.text), (FAULTS + "/fault2", "part2", "two"))
        ns, name, typ, element = self.detail(s.echoMultipleFaults4, 1, 42, 1)
        self.assertEqual((name, element.text), ("part3", "42"))
        ns, name, typ, element = self.detail(s.echoMultipleFaults4, 2, 42, 2)
        self.assertEqual((name, typ, element.text), ("part9", (TYPES, "Enum"), "2"))

    def members(self, element):
        return [(child.tag, child.text) for child in element]

    def test_complex_port_type(self):
        c = self.complex.service
        t = self.types
        soap_struct = t["SOAPStruct"](varString="v", varInt=7, varFloat=2.5)
        base = t["BaseStruct"](floatMessage=-1.25, shortMessage=-32768)
        extended = t["ExtendedStruct"](floatMessage=3, shortMessage=32767, stringMessage="&x", intMessage=11,
                                       anotherIntMessage=-12)
        more = t["MoreExtendedStruct"](floatMessage=3, shortMessage=1, stringMessage="m", intMessage=1,
                                       anotherIntMessage=2, booleanMessage=True)
        soap_struct_members = [("varString", "v"), ("varInt", "7"), ("varFloat", "2.5")]
        base_members = [("floatMessage", "-1.25"), ("shortMessage", "-32768")]
        extended_members = [("floatMessage", "3"), ("shortMessage", "32767"), ("stringMessage", "&x"),
                            ("intMessage", "11"), ("anotherIntMessage", "-12")]

        ns, name, typ, element = self.detail(c.echoSOAPStructFault, t["SOAPStructFault"](soapStruct=soap_struct))
        self.assertEqual((name, typ), ("part1", (TYPES, "SOAPStructFault")))
        self.assertEqual(self.members(element[0]), soap_struct_members)
        ns, name, typ, element = self.detail(c.echoBaseStructFault, base)
        self.assertEqual((name, typ, self.members(element)), ("part2", (TYPES, "BaseStruct"), base_members))
        ns, name, typ, element = self.detail(c.echoExtendedStructFault, extended)
        self.assertEqual((name, typ, self.members(element)), ("part3", (TYPES, "ExtendedStruct"), extended_members))
        ns, name, typ, element = self.detail(c.echoMultipleFaults1, 1, soap_struct, base)
        self.assertEqual((name, self.members(element[0])), ("part1", soap_struct_members))
        self.assertEqual(self.members(self.detail(c.echoMultipleFaults1, 2, soap_struct, base)[3]), base_members)
        self.assertEqual(self.members(self.detail(c.echoMultipleFaults2, 1, base, extended, more)[3]), base_members)
        self.assertEqual(self.members(self.detail(c.echoMultipleFaults2, 2, base, extended, more)[3]),
                         extended_members)
        ns, name, typ, element = self.detail(c.echoMultipleFaults2, 3, base, extended, more)
        self.assertEqual((name, typ), ("part4", (TYPES, "MoreExtendedStruct")))
        self.assertEqual(self.members(element)[-1], ("booleanMessage", "true"))

    def test_a_header_nobody_understands(self):
        with self.assertRaises(zeep.exceptions.Fault) as raised:
            self.faults.service.echoMustUnderstandFault(_soapheaders=[entry("param", "p", "1", ns=FAULTS)])
        self.assertEqual(raised.exception.code, "SOAP-ENV:MustUnderstand")


if __name__ == "__main__":
    unittest.main(verbosity=2)
