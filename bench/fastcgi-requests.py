#!/usr/bin/python3
"""Sends COUNT SayHello requests, one connection each as lighttpd and nginx
do by default, to a FastCGI responder listening on a Unix socket, and checks
every answer.

    fastcgi-requests.py SOCKET ENVELOPE COUNT
"""
import socket
import struct
import sys
import time

path, envelope_path, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
body = open(envelope_path, "rb").read()


def record(kind, content):
    return struct.pack(">BBHHBB", 1, kind, 1, len(content), 0, 0) + content


def pair(name, value):
    def length(n):
        return bytes([n]) if n < 128 else struct.pack(">I", n | 0x80000000)
    return length(len(name)) + length(len(value)) + name + value


params = b"".join(pair(k.encode(), v.encode()) for k, v in [
    ("GATEWAY_INTERFACE", "CGI/1.1"), ("SERVER_PROTOCOL", "HTTP/1.1"), ("REQUEST_METHOD", "POST"),
    ("SCRIPT_NAME", "/Hello.cgi"), ("PATH_INFO", "/soap/IHello"), ("QUERY_STRING", ""),
    ("CONTENT_TYPE", "text/xml"), ("CONTENT_LENGTH", str(len(body))), ("HTTP_HOST", "127.0.0.1:8080"),
    ("SERVER_NAME", "127.0.0.1"), ("SERVER_PORT", "8080"), ("REMOTE_ADDR", "127.0.0.1"),
    ("HTTP_SOAPACTION", '"urn:HelloIntf-IHello#SayHello"'), ("HTTP_USER_AGENT", "bench"),
])
request = (record(1, struct.pack(">HB5x", 1, 0)) + record(4, params) + record(4, b"") +
           record(5, body) + record(5, b""))


def connect():
    for _ in range(2000):
        try:
            s = socket.socket(socket.AF_UNIX)
            s.connect(path)
            return s
        except OSError:
            time.sleep(0.01)
    sys.exit("fastcgi-requests.py: cannot connect to " + path)


for i in range(count):
    s = connect()
    s.sendall(request)
    answer = b""
    while True:
        chunk = s.recv(65536)
        if not chunk:
            break
        answer += chunk
    s.close()
    if b"Hello World!" not in answer:
        sys.exit("fastcgi-requests.py: request %d got no greeting: %r" % (i, answer[:300]))
