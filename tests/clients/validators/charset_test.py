"""Decodes the service's answers the way a client that follows RFC 3023 and
HTTP does: by the charset the Content-Type header declares, and for text/xml
without one as US-ASCII (the XML declaration does not count there). The
French texts must come through intact. Runs against HELLO_URL
(with-lighttpd.sh).
"""
import os
import sys
import urllib.error
import urllib.request
from email.message import Message

BASE = os.environ["HELLO_URL"]
SOAP_ENV = "http://schemas.xmlsoap.org/soap/envelope/"
failures = []


def fetch(path, body=None, headers=None):
    request = urllib.request.Request(BASE + path, data=body, headers=headers or {})
    try:
        with urllib.request.urlopen(request, timeout=20) as answer:
            return answer.status, answer.headers.get("Content-Type", ""), answer.read()
    except urllib.error.HTTPError as error:  # faults come with 500
        return error.code, error.headers.get("Content-Type", ""), error.read()


def decode(content_type, data):
    """The text as the client reads it, or None when the bytes do not fit."""
    header = Message()
    header["Content-Type"] = content_type
    media = header.get_content_type()
    charset = header.get_param("charset")
    if charset is None:
        if media == "text/xml":
            charset = "us-ascii"  # RFC 3023, 3.1
        else:
            return None  # nothing declared: the client can only guess
    try:
        return data.decode(charset)
    except (LookupError, UnicodeDecodeError):
        return None


def expect(label, path, wanted, body=None, headers=None, media=None):
    status, content_type, data = fetch(path, body, headers)
    text = decode(content_type, data)
    if media and not content_type.startswith(media):
        failures.append("%s: content type %r" % (label, content_type))
    if text is None or wanted not in text:
        failures.append("%s: %r does not read as text holding %r (status %d)" % (label, content_type, wanted, status))


def envelope(method):
    return ('<?xml version="1.0"?><soap:Envelope xmlns:soap="%s"><soap:Body><%s/></soap:Body></soap:Envelope>'
            % (SOAP_ENV, method)).encode("utf-8")


xml_headers = {"Content-Type": "text/xml; charset=utf-8", "SOAPAction": '"urn:HelloIntf-IHello#SayHello"'}
expect("converter fault", "/soap/IHello", "Aucune méthode nommée 'Rien'", envelope("Rien"), xml_headers, "text/xml")
expect("fixed-text fault", "/soap", "Aucune interface recensée pour l'URL '/soap'", envelope("SayHello"),
       {"Content-Type": "text/xml"}, "text/xml")
expect("WS-Inspection document", "/inspection.wsil", "publiés par ce service", media="text/xml")
expect("service page", "/", "publiés par ce service", media="text/html")
expect("port-type list page", "/wsdl", "publiés par ce service", media="text/html")

for failure in failures:
    print("FAIL:", failure, file=sys.stderr)
if failures:
    sys.exit(1)
print("charset: every answer reads as declared")
