#!/usr/bin/python3
"""Bounded load through a real web server: CONNECTIONS keep-alive
connections for SECONDS, a mix of requests, every answer compared with the
answer the same request got on its own; then no CGI process may be left.

    HELLO_URL=http://127.0.0.1:PORT/Hello.cgi load_test.py PROGRAM [--minimal]
        [--connections N] [--seconds S]

PROGRAM is the served executable (its processes are counted at the end).
With --minimal the served program is the fixed-answer C program, and every
request expects its one answer. Prints requests per second; exits non-zero
on any error."""
import argparse
import http.client
import os
import sys
import threading
import time
import urllib.parse

ENV = "http://schemas.xmlsoap.org/soap/envelope/"
SAY_HELLO = ('<?xml version="1.0"?><SOAP-ENV:Envelope xmlns:SOAP-ENV="%s"><SOAP-ENV:Body>'
             '<NS1:SayHello xmlns:NS1="urn:HelloIntf-IHello"/></SOAP-ENV:Body></SOAP-ENV:Envelope>' % ENV).encode()
FAULT = ('<?xml version="1.0"?><SOAP-ENV:Envelope xmlns:SOAP-ENV="%s"><SOAP-ENV:Body>'
         '<NS1:Other xmlns:NS1="urn:HelloIntf-IHello"/></SOAP-ENV:Body></SOAP-ENV:Envelope>' % ENV).encode()
SOAP_HEADERS = {"Content-Type": "text/xml", "SOAPAction": '"urn:HelloIntf-IHello#SayHello"'}
REQUESTS = [
    ("GET /", "GET", "/", None, {}),
    ("GET /wsdl/IHello", "GET", "/wsdl/IHello", None, {}),
    ("SayHello", "POST", "/soap/IHello", SAY_HELLO, SOAP_HEADERS),
    ("fault", "POST", "/soap/IHello", FAULT, SOAP_HEADERS),
]


def send(conn, base, request):
    _, method, path, body, headers = request
    conn.request(method, base + path, body=body, headers=headers)
    response = conn.getresponse()
    return response.status, response.read()


def processes_of(program):
    real = os.path.realpath(program)
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            if os.path.realpath("/proc/%s/exe" % pid) == real:
                found.append(int(pid))
        except OSError:
            pass
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--minimal", action="store_true")
    parser.add_argument("--connections", type=int, default=32)
    parser.add_argument("--seconds", type=float, default=20)
    args = parser.parse_args()
    url = urllib.parse.urlsplit(os.environ["HELLO_URL"])
    host, port, base = url.hostname, url.port, url.path
    assert host == "127.0.0.1", "loopback only"

    # The answer of each request on its own.
    expected = []
    for request in REQUESTS:
        conn = http.client.HTTPConnection(host, port, timeout=30)
        expected.append(send(conn, base, request))
        conn.close()
    if args.minimal:
        expected = [expected[0]] * len(REQUESTS)
    else:
        statuses = [status for status, _ in expected]
        assert statuses == [200, 200, 200, 500], statuses
        assert b"Hello World!" in expected[2][1]

    counts = [0] * args.connections
    errors = []
    lock = threading.Lock()
    stop_at = time.monotonic() + args.seconds

    def worker(index):
        conn = http.client.HTTPConnection(host, port, timeout=30)
        n = index
        while time.monotonic() < stop_at:
            request = REQUESTS[n % len(REQUESTS)]
            n += 1
            try:
                got = send(conn, base, request)
            except Exception as e:  # noqa: BLE001 - every failure counts
                got = ("exception", repr(e).encode())
                conn.close()
                conn = http.client.HTTPConnection(host, port, timeout=30)
            if got != expected[REQUESTS.index(request)]:
                with lock:
                    errors.append((request[0], got[0], got[1][:200]))
            counts[index] += 1
        conn.close()

    started = time.monotonic()
    threads = [threading.Thread(target=worker, args=(i,)) for i in range(args.connections)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    elapsed = time.monotonic() - started
    total = sum(counts)

    # Every process has answered; give the server a moment to reap them.
    left = processes_of(args.program)
    deadline = time.monotonic() + 5
    while left and time.monotonic() < deadline:
        time.sleep(0.1)
        left = processes_of(args.program)

    print("%s: %d requests over %d connections in %.1f s: %.0f req/s, %d errors, %d processes left"
          % ("minimal" if args.minimal else "Hello.cgi", total, args.connections, elapsed, total / elapsed,
             len(errors), len(left)))
    for name, status, body in errors[:10]:
        print("  %s: got %s %r" % (name, status, body), file=sys.stderr)
    return 1 if errors or left or total == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
