#!/usr/bin/python3
"""suds against Interop.cgi, the suite's header and fault groups: header
entries (soapheaders) sent with echoVoid, for this service or another
actor, the entries of the answer's Header, the MustUnderstand fault; every
operation of the fault port types, each fault's detail as WebFault carries
it. HELLO_URL is the program's URL."""

import os
import unittest

from suds import WebFault
from suds.client import Client
from suds.sax.element import Element
from suds.sax.parser import Parser

HELLO_URL = os.environ["HELLO_URL"].rstrip("/")
ECHO = "http://soapinterop.org/echoheader/"
NEXT = "http://schemas.xmlsoap.org/soap/actor/next"
OTHER = "http://example.org/another-actor"
TYPES = "http://soapinterop.org/types"


def entry(name, text=None, must_understand=None, actor=None, ns=ECHO, members=None):
    element = Element(name, ns=("h", ns))
    if must_understand is not None:
        element.set("SOAP-ENV:mustUnderstand", must_understand)
    if actor is not None:
        element.set("SOAP-ENV:actor", actor)
    if text is not None:
        element.setText(text)
    for member, value in (members or {}).items():
        element.append(Element(member).setText(value))
    return element


class HeaderGroup(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.client = Client(HELLO_URL + "/wsdl/InteropTestPortType", cache=None)

    def echo_void(self, *entries):
        """The entries of the answer's Header, by name, with their text or
        their members' texts."""
        self.client.set_options(soapheaders=list(entries))
        try:
            self.client.service.echoVoid()
        finally:
            self.client.set_options(soapheaders=())
        envelope = Parser().parse(string=self.client.last_received().str().encode()).root()
        header = envelope.getChild("Header")
        found = {}
        for child in (header.getChildren() if header is not None else []):
            self.assertEqual(child.namespace()[1], ECHO)
            members = child.getChildren()
            found[child.name] = {m.name: m.getText() for m in members} if members else child.getText()
        return found

    def test_entries_for_this_service_are_echoed(self):
        for must_understand in ("0", "1"):
            for actor in (None, NEXT):
                self.assertEqual(self.echo_void(entry("echoMeStringRequest", "é <&>", must_understand, actor)),
                                 {"echoMeStringResponse": "é <&>"})
                self.assertEqual(
                    self.echo_void(entry("echoMeStructRequest", None, must_understand, actor,
                                         members={"varString": "s", "varInt": "5", "varFloat": "1.5"})),
                    {"echoMeStructResponse": {"varString": "s", "varInt": "5", "varFloat": "1.5"}})

    def test_entries_for_another_actor_are_passed_over(self):
        for name in ("echoMeStringRequest", "echoMeStructRequest", "echoMeUnknown"):
            for must_understand in ("0", "1"):
                self.assertEqual(self.echo_void(entry(name, "x", must_understand, OTHER)), {})

    def test_unknown_entries(self):
        self.assertEqual(self.echo_void(entry("echoMeUnknown", "u", "0", NEXT)), {})
        for unknown in (entry("echoMeUnknown", "u", "1", NEXT),
                        entry("echoMeStringRequest", "x", "1", NEXT, ns="http://unknown.org/echoheader/")):
            with self.assertRaises(WebFault) as raised:
                self.echo_void(unknown)
            self.assertEqual(raised.exception.fault.faultcode, "SOAP-ENV:MustUnderstand")


class FaultGroup(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.simple = Client(HELLO_URL + "/wsdl/SimpleRpcEncPortType", cache=None)
        cls.complex = Client(HELLO_URL + "/wsdl/ComplexRpcEncPortType", cache=None)

    def detail(self, call, *args):
        """The detail's one part: its name and value."""
        with self.assertRaises(WebFault) as raised:
            call(*args)
        fault = raised.exception.fault
        self.assertEqual(fault.faultcode, "SOAP-ENV:Server")
        parts = dict(fault.detail)
        self.assertEqual(len(parts), 1, parts)
        return next(iter(parts.items()))

    def struct(self, name, **members):
        value = self.complex.factory.create("{%s}%s" % (TYPES, name))
        for key, member in members.items():
            setattr(value, key, member)
        return value

    def test_simple_port_type(self):
        s = self.simple.service
        self.assertEqual(self.detail(s.echoEmptyFault)[0], "part1")
        self.assertEqual(self.detail(s.echoStringFault, "é & <x>"), ("part2", "é & <x>"))
        name, value = self.detail(s.echoIntArrayFault, [1, -2, 3])
        self.assertEqual((name, list(value.item)), ("part5", ["1", "-2", "3"]))
        floats, strings = [1.5, -0.25], ["p", "q"]
        self.assertEqual(self.detail(s.echoMultipleFaults1, 1, "a", floats)[0], "part1")
        self.assertEqual(self.detail(s.echoMultipleFaults1, 2, "a", floats), ("part2", "a"))
        name, value = self.detail(s.echoMultipleFaults1, 3, "a", floats)
        self.assertEqual((name, list(value.item)), ("part7", ["1.5", "-0.25"]))
        self.assertEqual(self.detail(s.echoMultipleFaults2, 1, "a", 2.5, strings), ("part4", "2.5"))
        self.assertEqual(self.detail(s.echoMultipleFaults2, 2, "a", 2.5, strings), ("part2", "a"))
        name, value = self.detail(s.echoMultipleFaults2, 3, "a", 2.5, strings)
        self.assertEqual((name, list(value.item)), ("part6", ["p", "q"]))
        self.assertEqual(self.detail(s.echoMultipleFaults3, 1, "one", "two"), ("part2", "one"))
        self.assertEqual(self.detail(s.echoMultipleFaults3, 2, "one", "two"), ("part2", "two"))
        self.assertEqual(self.detail(s.echoMultipleFaults4, 1, 42, 1), ("part3", "42"))
        self.assertEqual(self.detail(s.echoMultipleFaults4, 2, 42, 2), ("part9", "2"))

    def test_complex_port_type(self):
        c = self.complex.service
        soap_struct = self.struct("SOAPStruct", varString="v", varInt=7, varFloat=2.5)
        base = self.struct("BaseStruct", floatMessage=-1.25, shortMessage=-32768)
        extended = self.struct("ExtendedStruct", floatMessage=3, shortMessage=32767, stringMessage="&x",
                               intMessage=11, anotherIntMessage=-12)
        more = self.struct("MoreExtendedStruct", floatMessage=3, shortMessage=1, stringMessage="m", intMessage=1,
                           anotherIntMessage=2, booleanMessage=True)

        def members(value):
            return {key: str(member) for key, member in dict(value).items()}

        name, value = self.detail(c.echoSOAPStructFault, self.struct("SOAPStructFault", soapStruct=soap_struct))
        self.assertEqual((name, members(value.soapStruct)), ("part1", {"varString": "v", "varInt": "7",
                                                                         "varFloat": "2.5"}))
        base_members = {"floatMessage": "-1.25", "shortMessage": "-32768"}
        extended_members = {"floatMessage": "3", "shortMessage": "32767", "stringMessage": "&x",
                            "intMessage": "11", "anotherIntMessage": "-12"}
        name, value = self.detail(c.echoBaseStructFault, base)
        self.assertEqual((name, members(value)), ("part2", base_members))
        name, value = self.detail(c.echoExtendedStructFault, extended)
        self.assertEqual((name, members(value)), ("part3", extended_members))
        self.assertEqual(self.detail(c.echoMultipleFaults1, 1, soap_struct, base)[0], "part1")
        self.assertEqual(members(self.detail(c.echoMultipleFaults1, 2, soap_struct, base)[1]), base_members)
        self.assertEqual(members(self.detail(c.echoMultipleFaults2, 1, base, extended, more)[1]), base_members)
        self.assertEqual(members(self.detail(c.echoMultipleFaults2, 2, base, extended, more)[1]), extended_members)
        name, value = self.detail(c.echoMultipleFaults2, 3, base, extended, more)
        self.assertEqual((name, members(value)["booleanMessage"]), ("part4", "true"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
