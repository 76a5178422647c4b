#!/usr/bin/python3
"""suds against Interop.cgi: builds its client from the WSDL document of
InteropTestPortType and calls every operation with ordinary and edge values,
checking each value that comes back. HELLO_URL is the program's URL."""

import base64
import datetime
import math
import os
import struct
import sys
import unittest

from suds.client import Client

HELLO_URL = os.environ["HELLO_URL"].rstrip("/")


def as_float32(value):
    return struct.unpack("f", struct.pack("f", float(value)))[0]


class InteropThroughSuds(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.client = Client(HELLO_URL + "/wsdl/InteropTestPortType", cache=None)
        cls.service = cls.client.service

    def struct(self, name, **members):
        value = self.client.factory.create("{http://soapinterop.org/xsd}" + name)
        for key, member in members.items():
            setattr(value, key, member)
        return value

    def assertFloat(self, got, sent):
        if math.isnan(sent):
            self.assertTrue(math.isnan(float(got)), got)
        else:
            self.assertEqual(as_float32(got), as_float32(sent))
            self.assertEqual(math.copysign(1, float(got)), math.copysign(1, sent))

    def test_string(self):
        for text in ["Hello", "é <&> \U0001F600", "a" * 5000]:
            self.assertEqual(self.service.echoString(text), text)

    def test_string_array(self):
        self.assertEqual(list(self.service.echoStringArray(["a", "b", "é"])), ["a", "b", "é"])

    def test_integer(self):
        for number in [0, -1, 2147483647, -2147483648]:
            self.assertEqual(int(self.service.echoInteger(number)), number)

    def test_integer_array(self):
        self.assertEqual([int(x) for x in self.service.echoIntegerArray([1, -2147483648, 2147483647])],
                         [1, -2147483648, 2147483647])

    def test_float(self):
        for number in [1.5, -0.0, 0.1, 3.4028234663852886e38, float("inf"), float("-inf")]:
            self.assertFloat(self.service.echoFloat(number), number)

    def test_float_array(self):
        sent = [1.5, -2.25, 0.1]
        got = self.service.echoFloatArray(sent)
        self.assertEqual(len(got), len(sent))
        for value, number in zip(got, sent):
            self.assertFloat(value, number)

    def test_struct(self):
        got = self.service.echoStruct(self.struct("SOAPStruct", varString="é<", varInt=-7, varFloat=1.5))
        self.assertEqual((got.varString, int(got.varInt), float(got.varFloat)), ("é<", -7, 1.5))

    def test_struct_array(self):
        sent = [self.struct("SOAPStruct", varString="s%d" % i, varInt=i, varFloat=i + 0.5) for i in range(5)]
        got = self.service.echoStructArray(sent)
        self.assertEqual([(s.varString, int(s.varInt), float(s.varFloat)) for s in got],
                         [("s%d" % i, i, i + 0.5) for i in range(5)])

    def test_void(self):
        self.assertIsNone(self.service.echoVoid())

    def test_base64(self):
        every = bytes(range(256))
        got = self.service.echoBase64(base64.b64encode(every).decode("ascii"))
        self.assertEqual(base64.b64decode(got), every)

    def test_date(self):
        moment = datetime.datetime(2001, 2, 3, 4, 5, 6, 789000, tzinfo=datetime.timezone.utc)
        got = self.service.echoDate(moment)
        self.assertEqual(got, moment)

    def test_hex_binary(self):
        every = bytes(range(256))
        self.assertEqual(bytes.fromhex(self.service.echoHexBinary(every.hex())), every)

    def test_decimal(self):
        for number in ["123.45", "-0.001", "12345678901234567890.12345678901234567890"]:
            self.assertEqual(str(self.service.echoDecimal(number)), number)

    def test_boolean(self):
        self.assertIs(self.service.echoBoolean(True), True)
        self.assertIs(self.service.echoBoolean(False), False)

    def test_struct_as_simple_types(self):
        got = self.service.echoStructAsSimpleTypes(self.struct("SOAPStruct", varString="x", varInt=42, varFloat=-0.5))
        self.assertEqual((got.outputString, int(got.outputInteger), float(got.outputFloat)), ("x", 42, -0.5))

    def test_simple_types_as_struct(self):
        got = self.service.echoSimpleTypesAsStruct("y", -2147483648, 2.5)
        self.assertEqual((got.varString, int(got.varInt), float(got.varFloat)), ("y", -2147483648, 2.5))

    # echo2DStringArray is not called: suds cannot marshal an array whose
    # wsdl:arrayType has two dimensions (xs:string[,]), it finds no type.

    def test_nested_struct(self):
        inner = self.struct("SOAPStruct", varString="inner", varInt=2, varFloat=2.5)
        got = self.service.echoNestedStruct(
            self.struct("SOAPStructStruct", varString="outer", varInt=1, varFloat=1.5, varStruct=inner))
        self.assertEqual((got.varString, int(got.varInt), float(got.varFloat)), ("outer", 1, 1.5))
        self.assertEqual((got.varStruct.varString, int(got.varStruct.varInt), float(got.varStruct.varFloat)),
                         ("inner", 2, 2.5))

    def test_nested_array(self):
        got = self.service.echoNestedArray(
            self.struct("SOAPArrayStruct", varString="outer", varInt=1, varFloat=1.5, varArray=["a", "b"]))
        self.assertEqual((got.varString, int(got.varInt), float(got.varFloat)), ("outer", 1, 1.5))
        self.assertEqual(list(got.varArray), ["a", "b"])


if __name__ == "__main__":
    result = unittest.main(exit=False, verbosity=2).result
    sys.exit(0 if result.wasSuccessful() and result.testsRun > 0 else 1)
