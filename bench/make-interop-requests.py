#!/usr/bin/python3
"""Writes the interop bench's requests into DIR: one body per Round 2
operation and payload size, every value typed with xsi:type as clients
send them. Each file is named OPERATION-ITEMS.xml; ITEMS is the number of
array items (or bytes of a binary value); operations of one value have
ITEMS 1 only.
    make-interop-requests.py DIR"""
import base64
import os
import sys

out = sys.argv[1]
SIZES = (1, 100, 10000)
HEAD = ('<?xml version="1.0"?><soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/"'
        ' xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"'
        ' xmlns:enc="http://schemas.xmlsoap.org/soap/encoding/" xmlns:s="http://soapinterop.org/xsd">'
        '<soap:Body soap:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/">')


def request(operation, parts):
    return (HEAD + '<m:%s xmlns:m="http://soapinterop.org/">%s</m:%s></soap:Body></soap:Envelope>'
            % (operation, parts, operation))


def members(i):
    return ('<varString xsi:type="xsd:string">struct number %d</varString><varInt xsi:type="xsd:int">%d</varInt>'
            '<varFloat xsi:type="xsd:float">%d.5</varFloat>' % (i, i, i))


def array(name, item_type, items):
    return ('<%s xsi:type="enc:Array" enc:arrayType="%s[%d]">%s</%s>'
            % (name, item_type, len(items), "".join(items), name))


def strings(n):
    return ['<item xsi:type="xsd:string">item number %d</item>' % i for i in range(n)]


def write(operation, items, parts):
    with open(os.path.join(out, "%s-%d.xml" % (operation, items)), "w") as f:
        f.write(request(operation, parts))


def blob(n):
    return bytes(i % 256 for i in range(n))


os.makedirs(out, exist_ok=True)
for n in SIZES:
    write("echoStringArray", n, array("inputStringArray", "xsd:string", strings(n)))
    write("echoIntegerArray", n, array("inputIntegerArray", "xsd:int",
                                       ['<item xsi:type="xsd:int">%d</item>' % (i * 7919) for i in range(n)]))
    write("echoFloatArray", n, array("inputFloatArray", "xsd:float",
                                     ['<item xsi:type="xsd:float">%d.25</item>' % i for i in range(n)]))
    write("echoStructArray", n, array("inputStructArray", "s:SOAPStruct",
                                      ['<item xsi:type="s:SOAPStruct">%s</item>' % members(i) for i in range(n)]))
    rows = {1: 1, 100: 10, 10000: 100}[n]
    cells = ['<item xsi:type="xsd:string">r%dc%d</item>' % (i // rows, i % rows) for i in range(rows * rows)]
    write("echo2DStringArray", n, '<input2DStringArray xsi:type="enc:Array" enc:arrayType="xsd:string[%d,%d]">%s'
          '</input2DStringArray>' % (rows, rows, "".join(cells)))
    write("echoNestedArray", n, '<inputStruct xsi:type="s:SOAPArrayStruct">%s%s</inputStruct>'
          % (members(1), array("varArray", "xsd:string", strings(n))))
    write("echoBase64", n, '<inputBase64 xsi:type="xsd:base64Binary">%s</inputBase64>'
          % base64.b64encode(blob(n)).decode())
    write("echoHexBinary", n, '<inputHexBinary xsi:type="xsd:hexBinary">%s</inputHexBinary>' % blob(n).hex().upper())
write("echoString", 1, '<inputString xsi:type="xsd:string">Hello, interop</inputString>')
write("echoInteger", 1, '<inputInteger xsi:type="xsd:int">-2147483648</inputInteger>')
write("echoFloat", 1, '<inputFloat xsi:type="xsd:float">3.4028235E38</inputFloat>')
write("echoStruct", 1, '<inputStruct xsi:type="s:SOAPStruct">%s</inputStruct>' % members(1))
write("echoVoid", 1, "")
write("echoDate", 1, '<inputDate xsi:type="xsd:dateTime">2001-02-03T04:05:06Z</inputDate>')
write("echoDecimal", 1, '<inputDecimal xsi:type="xsd:decimal">12345678901234567890.125</inputDecimal>')
write("echoBoolean", 1, '<inputBoolean xsi:type="xsd:boolean">true</inputBoolean>')
write("echoStructAsSimpleTypes", 1, '<inputStruct xsi:type="s:SOAPStruct">%s</inputStruct>' % members(1))
write("echoSimpleTypesAsStruct", 1, '<inputString xsi:type="xsd:string">s</inputString><inputInteger'
      ' xsi:type="xsd:int">1</inputInteger><inputFloat xsi:type="xsd:float">1.5</inputFloat>')
write("echoNestedStruct", 1, '<inputStruct xsi:type="s:SOAPStructStruct">%s<varStruct xsi:type="s:SOAPStruct">%s'
      '</varStruct></inputStruct>' % (members(1), members(2)))
