"""A loopback stand-in for the web service: login, record upload, report
information, uploaded-file notice and remark.

usage: web_service_peer.py --spool DIR [--lifetime S]

Prints "PORT <n>" once it listens on 127.0.0.1; stops after --lifetime seconds
or when its standard input closes. Requests are POST multipart forms. The route
of a request is named by its path:
  login.asp -> login, /updangan.asp -> updangan, getDANGANRemark.asp -> remark,
  license/getReportInfo/P/R -> getReportInfo, license/uploadedFile/P/R -> uploadedFile
The reply of a route is read, at each request, from DIR/<route>.reply: a first
line "<status> [silent]" and then the body bytes as they are. "silent" reads
the request and never answers. A route without a reply file answers 404.
Each request n is spooled: DIR/<n>.path (the raw path), DIR/<n>.form (one line
per part: "field <name hex> <value hex>" or "file <name hex> <filename hex>
<content type> <length>", then "defects <count>") and DIR/<n>.file<i> (the bytes
of the i-th file part). DIR/log gets "<n> <route>" per request, written last.
"""
import argparse
import email.header
import email.parser
import email.policy
import os
import re
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests"))
import loopback_http  # noqa: E402

p = argparse.ArgumentParser()
p.add_argument("--spool", required=True)
p.add_argument("--lifetime", type=float, default=120)
ARGS = p.parse_args()
COUNT = [0]
LOCK = threading.Lock()

ROUTES = [
    (re.compile(r"/?login\.asp"), "login"),
    (re.compile(r"/?updangan\.asp"), "updangan"),
    (re.compile(r"/?getDANGANRemark\.asp"), "remark"),
    (re.compile(r"/?license/getReportInfo/[^/]*/[^/]*"), "getReportInfo"),
    (re.compile(r"/?license/uploadedFile/[^/]*/[^/]*"), "uploadedFile"),
]


def route_of(path):
    for pattern, name in ROUTES:
        if pattern.fullmatch(path):
            return name
    return "unknown"


def parse_form(ctype, body):
    msg = email.parser.BytesParser(policy=email.policy.compat32).parsebytes(
        b"Content-Type: " + ctype.encode("latin-1") + b"\r\n\r\n" + body)
    lines, files = [], []
    if msg.is_multipart():
        for part in msg.get_payload():
            disposition = part.get("Content-Disposition", "")
            if isinstance(disposition, str):
                raw = disposition.encode("latin-1", "surrogateescape")
            else:  # a header with bytes outside ASCII (GBK names)
                raw = b"".join(x if isinstance(x, bytes) else x.encode("latin-1", "surrogateescape")
                               for x, _ in email.header.decode_header(disposition))
            name = re.search(rb'name="([^"]*)"', raw)
            filename = re.search(rb'filename="([^"]*)"', raw)
            data = part.get_payload(decode=True) or b""
            if filename:
                files.append(data)
                lines.append("file %s %s %s %d" % (name.group(1).hex(), filename.group(1).hex(),
                                                   part.get_content_type(), len(data)))
            else:
                lines.append("field %s %s" % (name.group(1).hex() if name else "", data.hex()))
    lines.append("defects %d" % sum(len(x.defects) for x in msg.walk()))
    return lines, files


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = b""
        try:
            while len(body) < length:
                piece = self.rfile.read(min(65536, length - len(body)))
                if not piece:
                    break
                body += piece
        except OSError:
            pass
        self.close_connection = True
        if len(body) < length:
            return  # the client gave up in the middle
        route = route_of(self.path)
        with LOCK:
            COUNT[0] += 1
            n = COUNT[0]
        base = os.path.join(ARGS.spool, str(n))
        with open(base + ".path", "wb") as f:
            f.write(self.path.encode("latin-1", "surrogateescape"))
        lines, files = parse_form(self.headers.get("Content-Type", ""), body)
        for i, data in enumerate(files):
            with open("%s.file%d" % (base, i), "wb") as f:
                f.write(data)
        with open(base + ".form", "w") as f:
            f.write("\n".join(lines) + "\n")
        with LOCK:
            with open(os.path.join(ARGS.spool, "log"), "a") as f:
                f.write("%d %s\n" % (n, route))
        try:
            with open(os.path.join(ARGS.spool, route + ".reply"), "rb") as f:
                text = f.read()
        except OSError:
            text = b"404\n"
        head, _, reply = text.partition(b"\n")
        words = head.decode().split()
        if "silent" in words[1:]:
            time.sleep(ARGS.lifetime)
            return
        status = int(words[0])
        self.wfile.write(b"HTTP/1.1 %d X\r\nContent-Length: %d\r\nConnection: close\r\n\r\n" % (status, len(reply))
                         + reply)
        self.wfile.flush()


loopback_http.serve(Handler, ARGS.lifetime)
