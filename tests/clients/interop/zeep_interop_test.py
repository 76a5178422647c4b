#!/usr/bin/python3
"""zeep against Interop.cgi: builds its proxies from the WSDL document of
InteropTestPortType and calls every operation with ordinary and edge values,
checking each value that comes back. HELLO_URL is the program's URL behind
the web server. With HELLO_SOAP_VERSION=1.2 the proxies come from the SOAP 1.2
description and speak SOAP 1.2."""

import datetime
import decimal
import math
import os
import struct
import sys
import unittest
from urllib.parse import urlparse

import zeep.exceptions
from zeep import Client, Settings
from zeep.transports import Transport

HELLO_URL = os.environ["HELLO_URL"].rstrip("/")
SOAP12 = os.environ.get("HELLO_SOAP_VERSION") == "1.2"
HERE = os.path.dirname(os.path.abspath(__file__))
SOAP_ENCODING = "http://schemas.xmlsoap.org/soap/encoding/"


class LocalTransport(Transport):
    """The SOAP encoding schema from the copy in the tree; no other host
    than the service's."""

    def load(self, url):
        if url.rstrip("/") + "/" == SOAP_ENCODING:
            with open(os.path.join(HERE, "..", "zeep", "soap-encoding.xsd"), "rb") as fh:
                return fh.read()
        if urlparse(url).netloc != urlparse(HELLO_URL).netloc:
            raise RuntimeError("refusing to load " + url)
        return super().load(url)


class Soap12Results:
    """zeep does not know SOAP 1.2's rpc:result: it hands back the
    response's accessors, rpc:result among the elements it could not place.
    This service stands for zeep's and answers with the result itself."""

    RPC_RESULT = "{http://www.w3.org/2003/05/soap-rpc}result"

    def __init__(self, service):
        self._service = service

    def __getattr__(self, name):
        operation = getattr(self._service, name)

        def call(*args, **kwargs):
            answer = operation(*args, **kwargs)
            raw = getattr(answer, "_raw_elements", None)
            if not raw:
                return answer
            if [element.tag for element in raw] != [self.RPC_RESULT] or raw[0].text != "return":
                raise AssertionError("unexpected elements in the answer of %s: %r" % (name, raw))
            return answer["return"]

        return call


def as_float32(value):
    return struct.unpack("f", struct.pack("f", value))[0]


def items_of(array):
    """The items of a SOAP-encoded array as zeep hands it back: the array
    object, or the list of its items."""
    values = array if isinstance(array, list) else array._value_1
    return [value.text if hasattr(value, "text") and not isinstance(value, str) else value for value in values]


FLOATS = [0.0, 1.5, -1.5, as_float32(0.1), as_float32(3.4028234663852886e38), as_float32(1.401298464324817e-45),
          float("inf"), float("-inf")]


class InteropThroughWsdl(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.client = Client(HELLO_URL + "/wsdl/InteropTestPortType" + ("?soap=1.2" if SOAP12 else ""),
                            transport=LocalTransport(), settings=Settings(strict=not SOAP12))
        cls.service = Soap12Results(cls.client.service) if SOAP12 else cls.client.service
        cls.SOAPStruct = cls.client.get_type("{http://soapinterop.org/xsd}SOAPStruct")
        cls.SOAPStructStruct = cls.client.get_type("{http://soapinterop.org/xsd}SOAPStructStruct")
        cls.SOAPArrayStruct = cls.client.get_type("{http://soapinterop.org/xsd}SOAPArrayStruct")
        # zeep passes a SOAP-encoded array as an object of its array type.
        cls.ArrayOf = {name: cls.client.get_type("{http://soapinterop.org/xsd}" + name)
                       for name in ("ArrayOfstring", "ArrayOfint", "ArrayOffloat", "ArrayOfSOAPStruct")}

    @unittest.skipUnless(SOAP12, "SOAP 1.1")
    def test_speaks_soap12(self):
        from zeep.wsdl.bindings.soap import Soap12Binding
        self.assertIsInstance(self.client.service._binding, Soap12Binding)

    def assertFloat(self, got, sent):
        """`got` is read as a double: it must be the same single-precision
        number (its sign included) as `sent`."""
        if math.isnan(sent):
            self.assertTrue(math.isnan(got), got)
        else:
            self.assertEqual(as_float32(got), as_float32(sent))
            self.assertEqual(math.copysign(1, got), math.copysign(1, sent))

    def test_string(self):
        for text in ["Hello", "", "é <&> \U0001F600", " spaces  kept ", "a" * 10000]:
            self.assertEqual(self.service.echoString(text) or "", text)

    def test_string_array(self):
        for items in [["a", "b", "é"], ["one"]]:
            self.assertEqual(items_of(self.service.echoStringArray(self.ArrayOf["ArrayOfstring"](items))), items)

    def test_integer(self):
        for number in [0, 1, -1, 2147483647, -2147483648]:
            self.assertEqual(self.service.echoInteger(number), number)

    def test_integer_array(self):
        self.assertEqual(items_of(self.service.echoIntegerArray(self.ArrayOf["ArrayOfint"]([1, -2147483648, 2147483647]))),
                         [1, -2147483648, 2147483647])

    def test_float(self):
        for number in FLOATS + [-0.0, float("nan")]:
            self.assertFloat(self.service.echoFloat(number), number)

    def test_float_array(self):
        got = items_of(self.service.echoFloatArray(self.ArrayOf["ArrayOffloat"](FLOATS)))
        self.assertEqual(len(got), len(FLOATS))
        for value, sent in zip(got, FLOATS):
            self.assertFloat(value, sent)

    def test_struct(self):
        sent = self.SOAPStruct(varString="é<", varInt=-7, varFloat=1.5)
        got = self.service.echoStruct(sent)
        self.assertEqual((got.varString, got.varInt, got.varFloat), ("é<", -7, 1.5))

    def test_struct_array(self):
        sent = [self.SOAPStruct(varString="s%d" % i, varInt=i, varFloat=i + 0.5) for i in range(5)]
        got = items_of(self.service.echoStructArray(self.ArrayOf["ArrayOfSOAPStruct"](sent)))
        self.assertEqual([(s.varString, s.varInt, s.varFloat) for s in got],
                         [("s%d" % i, i, i + 0.5) for i in range(5)])

    def test_void(self):
        self.assertIsNone(self.service.echoVoid())

    def test_base64(self):
        every = bytes(range(256))
        for data in [b"", b"f", b"fo", every]:
            self.assertEqual(self.service.echoBase64(data) or b"", data)

    def test_date(self):
        for moment in [datetime.datetime(2001, 2, 3, 4, 5, 6, tzinfo=datetime.timezone.utc),
                       datetime.datetime(2001, 2, 3, 4, 5, 6, 789000,
                                         tzinfo=datetime.timezone(datetime.timedelta(hours=5, minutes=30))),
                       datetime.datetime(1999, 12, 31, 23, 59, 59, 1,
                                         tzinfo=datetime.timezone(datetime.timedelta(hours=-8)))]:
            self.assertEqual(self.service.echoDate(moment), moment)

    def test_hex_binary(self):
        # zeep carries hexBinary as its text; the answer is in capitals.
        every = bytes(range(256))
        self.assertEqual(bytes.fromhex(self.service.echoHexBinary(every.hex())), every)
        self.assertEqual(self.service.echoHexBinary("00ff"), "00FF")

    def test_decimal(self):
        for number in ["0", "123.45", "-0.001", "12345678901234567890.12345678901234567890"]:
            self.assertEqual(self.service.echoDecimal(decimal.Decimal(number)), decimal.Decimal(number))

    def test_boolean(self):
        self.assertIs(self.service.echoBoolean(True), True)
        self.assertIs(self.service.echoBoolean(False), False)

    def test_struct_as_simple_types(self):
        got = self.service.echoStructAsSimpleTypes(self.SOAPStruct(varString="x", varInt=42, varFloat=-0.5))
        self.assertEqual((got.outputString, got.outputInteger, got.outputFloat), ("x", 42, -0.5))

    def test_simple_types_as_struct(self):
        got = self.service.echoSimpleTypesAsStruct("y", -2147483648, float("inf"))
        self.assertEqual((got.varString, got.varInt, got.varFloat), ("y", -2147483648, float("inf")))

    def test_2d_string_array_without_sizes_is_refused(self):
        """zeep writes no arrayType, so the rows of an array of two
        dimensions cannot be told apart: the service refuses it with a fault
        instead of guessing."""
        array = self.client.get_type("{http://soapinterop.org/xsd}ArrayOfString2D")
        with self.assertRaises(zeep.exceptions.Fault) as raised:
            self.service.echo2DStringArray(array(["a", "b", "c", "d"]))
        self.assertIn("un tableau à 2 dimensions sans " + ("arraySize" if SOAP12 else "arrayType"),
                      raised.exception.message)

    def test_nested_struct(self):
        inner = self.SOAPStruct(varString="inner", varInt=2, varFloat=2.5)
        got = self.service.echoNestedStruct(
            self.SOAPStructStruct(varString="outer", varInt=1, varFloat=1.5, varStruct=inner))
        self.assertEqual((got.varString, got.varInt, got.varFloat), ("outer", 1, 1.5))
        self.assertEqual((got.varStruct.varString, got.varStruct.varInt, got.varStruct.varFloat), ("inner", 2, 2.5))

    def test_nested_array(self):
        got = self.service.echoNestedArray(
            self.SOAPArrayStruct(varString="outer", varInt=1, varFloat=1.5,
                                 varArray=self.ArrayOf["ArrayOfstring"](["a", "b"])))
        self.assertEqual((got.varString, got.varInt, got.varFloat), ("outer", 1, 1.5))
        self.assertEqual(items_of(got.varArray), ["a", "b"])


if __name__ == "__main__":
    result = unittest.main(exit=False, verbosity=2).result
    sys.exit(0 if result.wasSuccessful() and result.testsRun > 0 else 1)
