"""A loopback HTTP server for the socket client, the download and the uploader.

usage: http_peer.py --spool DIR [--reply HEX] [--lifetime S]

Prints "PORT <n>" once it listens on 127.0.0.1 and stops after --lifetime
seconds or when its standard input closes. Every request head is written to
DIR/<n>.req. Routes (each reply written byte for byte):
  GET /file/N       N bytes of a fixed pattern; honours "Range: bytes=A-" and "A-B"
  GET /lower/N      the same, announced as "content-length:N"
  GET /more/N       announces N bytes and sends N + 50
  GET /short        a 9-byte file
  GET /nolength     no Content-Length at all
  GET /huge         announces 999999999999 bytes, sends 100 and closes
  GET /overflow     announces a length of 30 digits
  GET /longheader   a 5000-byte header before the Content-Length
  GET /stall/N      announces N bytes, sends half, then goes quiet
  GET /drip/N       sends N bytes 1024 at a time, 50 ms apart
  GET /silent       reads the request and never answers
  GET /headtrickle  begins a header, then sends one more byte every 0.9 s
  GET /bodytrickle/N  announces N bytes, then sends one every 0.9 s
  GET /raw/HEX      the bytes of HEX as the whole header, then 20 pattern bytes
  anything else     404
  POST (any path)   parses the multipart form with the standard library, writes
                    DIR/<n>.form (one line per part, hex fields) and DIR/<n>.body,
                    answers 200 with the --reply bytes (default BOM + "<OK>"),
                    or 500 with them when the path holds "error", or the status
                    NNN for a path ending in /status/NNN; these paths instead:
  POST .../endless  a 200 reply without a length that never ends
  POST .../trickle  a 200 reply announcing 100000 bytes sent 2 a second
  POST .../silent   takes the body and never answers
"""
import argparse
import email.parser
import email.policy
import hashlib
import os
import re
import socket
import threading
import time
from http.server import BaseHTTPRequestHandler

import loopback_http

p = argparse.ArgumentParser()
p.add_argument("--spool", required=True)
p.add_argument("--reply", default=(b"\xef\xbb\xbf<OK>").hex())
p.add_argument("--lifetime", type=float, default=60)
ARGS = p.parse_args()
COUNT = [0]
LOCK = threading.Lock()


def pattern(n):
    return bytes((i * 7 + 3) % 251 for i in range(n))


def spool(suffix, data):
    with LOCK:
        COUNT[0] += 1
        n = COUNT[0]
    with open(os.path.join(ARGS.spool, "%d.%s" % (n, suffix)), "wb") as f:
        f.write(data)
    return n


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def raw(self, head, body=b""):
        self.wfile.write(head.encode("latin-1") + b"\r\n" + body)
        self.wfile.flush()

    def do_GET(self):
        spool("req", (self.requestline + "\r\n" + str(self.headers)).encode("latin-1"))
        self.close_connection = True
        path = self.path
        m = re.fullmatch(r"/(file|lower|more|stall|drip)/(\d+)", path)
        if m:
            kind, n = m.group(1), int(m.group(2))
            data = pattern(n)
            rng = self.headers.get("Range")
            status = "200 OK"
            extra = ""
            r = re.fullmatch(r"bytes=(\d+)-(\d*)", rng or "")
            if kind == "file" and r:
                a = int(r.group(1))
                b = int(r.group(2)) if r.group(2) else n - 1
                extra = "Content-Range: bytes %d-%d/%d\r\n" % (a, b, n)
                data = data[a:b + 1]
                status = "206 Partial Content"
            if kind == "lower":
                self.raw("HTTP/1.1 200 OK\r\ncontent-length:%d\r\n" % len(data), data)
            elif kind == "more":
                self.raw("HTTP/1.1 200 OK\r\nContent-Length: %d\r\n" % n, data + b"x" * 50)
            elif kind == "drip":
                self.raw("HTTP/1.1 200 OK\r\nContent-Length: %d\r\n" % n)
                for at in range(0, n, 1024):
                    self.wfile.write(data[at:at + 1024])
                    self.wfile.flush()
                    time.sleep(0.05)
            elif kind == "stall":
                self.raw("HTTP/1.1 200 OK\r\nContent-Length: %d\r\n" % n, data[: n // 2])
                time.sleep(20)
            else:
                self.raw("HTTP/1.1 %s\r\nContent-Length: %d\r\n%s" % (status, len(data), extra), data)
        elif path == "/short":
            self.raw("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n", b"123456789")
        elif path == "/nolength":
            self.raw("HTTP/1.1 200 OK\r\nConnection: close\r\n", pattern(500))
        elif path == "/huge":
            self.raw("HTTP/1.1 200 OK\r\nContent-Length: 999999999999\r\n", pattern(100))
        elif path == "/overflow":
            self.raw("HTTP/1.1 200 OK\r\nContent-Length: %s\r\n" % ("9" * 30), pattern(100))
        elif path == "/longheader":
            self.raw("HTTP/1.1 200 OK\r\nX-Pad: %s\r\nContent-Length: 100\r\n" % ("p" * 5000), pattern(100))
        elif path == "/silent":
            time.sleep(20)
        elif path == "/headtrickle":
            self.wfile.write(b"HTTP/1.1 200 OK\r\nX-Pad: ")
            self.drip(b"p", 0.9)
        elif path.startswith("/bodytrickle/"):
            self.raw("HTTP/1.1 200 OK\r\nContent-Length: %d\r\n" % int(path.split("/")[2]))
            self.drip(b"b", 0.9)
        elif path.startswith("/raw/"):
            self.wfile.write(bytes.fromhex(path[5:]) + pattern(20))
        else:
            self.raw("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n")

    def drip(self, byte, pause, until=120):
        """One byte per pause until the client leaves."""
        end = time.monotonic() + until
        try:
            while time.monotonic() < end:
                self.wfile.write(byte)
                self.wfile.flush()
                time.sleep(pause)
        except OSError:
            pass

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        head = (self.requestline + "\r\n" + str(self.headers)).encode("latin-1")
        n = spool("req", head)
        with open(os.path.join(ARGS.spool, "%d.body" % n), "wb") as f:
            f.write(body)
        ctype = self.headers.get("Content-Type", "")
        msg = email.parser.BytesParser(policy=email.policy.compat32).parsebytes(
            b"Content-Type: " + ctype.encode("latin-1") + b"\r\n\r\n" + body)
        lines = []
        if msg.is_multipart():
            for part in msg.get_payload():
                disposition = part.get("Content-Disposition", "")
                raw = disposition.encode("ascii", "surrogateescape") if isinstance(disposition, str) else b""
                if not isinstance(disposition, str):
                    raw = b"".join(x if isinstance(x, bytes) else x.encode() for x, _ in
                                   email.header.decode_header(disposition))
                name = re.search(rb'name="([^"]*)"', raw)
                filename = re.search(rb'filename="([^"]*)"', raw)
                data = part.get_payload(decode=True) or b""
                if filename:
                    lines.append("file %s %s %s %s %d" % (name.group(1).hex(), filename.group(1).hex(),
                                                          part.get_content_type(), hashlib.md5(data).hexdigest(),
                                                          len(data)))
                else:
                    lines.append("field %s %s" % (name.group(1).hex(), data.hex()))
        lines.append("defects %d" % sum(len(x.defects) for x in msg.walk()))
        with open(os.path.join(ARGS.spool, "%d.form" % n), "w") as f:
            f.write("\n".join(lines) + "\n")
        self.close_connection = True
        if self.path.endswith("/endless"):
            self.raw("HTTP/1.1 200 OK\r\nConnection: close\r\n")
            try:
                while True:
                    self.wfile.write(b"x" * 65536)
            except OSError:
                return
        if self.path.endswith("/trickle"):
            self.raw("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n")
            self.drip(b"tt", 1.0)
            return
        if self.path.endswith("/silent"):
            time.sleep(60)
            return
        reply = bytes.fromhex(ARGS.reply)
        status = "500 Internal Server Error" if "error" in self.path else "200 OK"
        m = re.search(r"/status/(\d{3})$", self.path)
        if m:
            status = m.group(1) + " Status"
        self.raw("HTTP/1.1 " + status + "\r\nContent-Length: %d\r\nConnection: close\r\n" % len(reply), reply)
        self.close_connection = True


import email.header  # noqa: E402

loopback_http.serve(Handler, ARGS.lifetime)
