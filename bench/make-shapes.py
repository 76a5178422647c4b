#!/usr/bin/python3
"""Writes request bodies of the shapes that cost a parser the most, each
exactly LIMIT bytes long, into DIR: one file per shape, plus "oversized"
(one byte over the limit) and "boundary" (the multipart boundary in use).
    make-shapes.py DIR LIMIT [DEPTH]"""
import os
import sys

out, limit = sys.argv[1], int(sys.argv[2])
depth = int(sys.argv[3]) if len(sys.argv) > 3 else 1000
ENV = "http://schemas.xmlsoap.org/soap/envelope/"
HEAD = ('<?xml version="1.0"?><SOAP-ENV:Envelope xmlns:SOAP-ENV="%s"><SOAP-ENV:Body>'
        '<NS1:SayHello xmlns:NS1="urn:HelloIntf-IHello">' % ENV)
TAIL = "</NS1:SayHello></SOAP-ENV:Body></SOAP-ENV:Envelope>"
BOUNDARY = "hello-boundary"


def fill(head, unit, tail, size):
    """head + as many units as fit + tail, padded with blanks to `size`."""
    room = size - len(head) - len(tail)
    count = room // len(unit)
    body = head + unit * count + tail
    return body + " " * (size - len(body))


def numbered(head, pattern, tail, size):
    parts, used, n = [], len(head) + len(tail), 0
    while True:
        item = pattern % n
        if used + len(item) > size:
            break
        parts.append(item)
        used += len(item)
        n += 1
    body = head + "".join(parts) + tail
    return body + " " * (size - len(body))


def tag(pattern, count):
    return "<e" + "".join(pattern % n for n in range(count)) + "/>"


shapes = {
    "elements": fill(HEAD, "<e/>", TAIL, limit),
    # Many attributes and declarations on one element, and spread over many.
    "attributes-one-tag": numbered(HEAD + "<e", " a%d=''", "/>" + TAIL, limit),
    "attributes": fill(HEAD, tag(" a%d=''", 90), TAIL, limit),
    "namespaces-one-tag": numbered(HEAD + "<e", " xmlns:p%d='u'", "/>" + TAIL, limit),
    "namespaces": fill(HEAD, tag(" xmlns:p%d='u'", 90), TAIL, limit),
    "text": fill(HEAD + "<e>", "x", "</e>" + TAIL, limit),
    # Envelope, Body and SayHello are three levels already.
    "depth": fill(HEAD + "<e>" * (depth - 3), "x", "</e>" * (depth - 3) + TAIL, limit),
}
envelope = HEAD + TAIL
part_head = ("--%s\r\nContent-Type: text/xml\r\nContent-ID: <root>\r\n\r\n%s\r\n"
             "--%s\r\nContent-Type: application/octet-stream\r\nContent-ID: <data>\r\n\r\n"
             % (BOUNDARY, envelope, BOUNDARY))
shapes["multipart"] = fill(part_head, "x", "\r\n--%s--\r\n" % BOUNDARY, limit)
shapes["oversized"] = fill(HEAD, "<e/>", TAIL, limit + 1)

for name, body in shapes.items():
    data = body.encode("ascii")
    assert len(data) == (limit + 1 if name == "oversized" else limit), name
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
with open(os.path.join(out, "boundary"), "w") as f:
    f.write(BOUNDARY)
