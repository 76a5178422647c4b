#!/usr/bin/python3
"""SayHello in a loop from several clients through a web server, every
answer compared byte for byte with the first one.

    fastcgi_load.py URL ENVELOPE SECONDS CLIENTS OUT

Writes one line per request to OUT: "START END STATUS ok|wrong" (times in
seconds since the epoch), so that the caller can say which requests were
made before or after an event.
"""
import http.client
import sys
import threading
import time
import urllib.parse

url, envelope_path, seconds, clients, out = sys.argv[1], sys.argv[2], float(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
envelope = open(envelope_path, "rb").read()
parts = urllib.parse.urlsplit(url)
headers = {"Content-Type": "text/xml", "SOAPAction": '"urn:HelloIntf-IHello#SayHello"'}


def call():
    connection = http.client.HTTPConnection(parts.hostname, parts.port, timeout=10)
    try:
        connection.request("POST", parts.path + "/soap/IHello", envelope, headers)
        response = connection.getresponse()
        return response.status, response.read()
    except Exception:
        return 0, b""
    finally:
        connection.close()


status, expected = call()
if status != 200 or b">Hello World!<" not in expected:
    sys.exit("fastcgi_load.py: the first call failed (%d): %r" % (status, expected[:200]))

lines = []
lock = threading.Lock()
deadline = time.time() + seconds


def client():
    while time.time() < deadline:
        start = time.time()
        status, body = call()
        end = time.time()
        with lock:
            lines.append("%.4f %.4f %d %s" % (start, end, status, "ok" if status == 200 and body == expected else "wrong"))


threads = [threading.Thread(target=client) for _ in range(clients)]
for t in threads:
    t.start()
for t in threads:
    t.join()
with open(out, "w") as f:
    f.write("\n".join(lines) + "\n")
