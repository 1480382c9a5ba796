"""A loopback HTTP server for the browser window's fixture pages.

usage: page_server.py --root DIR [--log FILE] [--lifetime S]

Prints "PORT <n>" once it listens on 127.0.0.1 and stops after --lifetime
seconds or when its standard input closes. Routes:
  GET /redirect?to=URL   302 to URL
  GET /<path>            the file DIR/<path>, 404 when missing; the percent-decoded
                         path is UTF-8, or else GBK
Every request line is appended to --log (the raw path, as sent).
"""
import argparse
import os
import sys
import threading
import urllib.parse
from http.server import BaseHTTPRequestHandler

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests"))
import loopback_http  # noqa: E402

p = argparse.ArgumentParser()
p.add_argument("--root", required=True)
p.add_argument("--log")
p.add_argument("--lifetime", type=float, default=240)
ARGS = p.parse_args()
LOCK = threading.Lock()
TYPES = {".html": "text/html; charset=utf-8", ".js": "text/javascript", ".css": "text/css"}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def send(self, status, body=b"", ctype="application/octet-stream", extra=()):
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        for k, v in extra:
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if ARGS.log:
            with LOCK, open(ARGS.log, "a", encoding="latin-1") as f:
                f.write(self.path + "\n")
        url = urllib.parse.urlsplit(self.path)
        if url.path == "/redirect":
            target = urllib.parse.parse_qs(url.query).get("to", ["/"])[0]
            self.send(302, extra=[("Location", target)])
            return
        raw = urllib.parse.unquote_to_bytes(url.path)
        try:
            rel = raw.decode("utf-8")
        except UnicodeDecodeError:
            rel = raw.decode("gbk", "replace")  # what the program sends for a download
        rel = rel.lstrip("/")
        path = os.path.realpath(os.path.join(ARGS.root, rel))
        root = os.path.realpath(ARGS.root)
        if not path.startswith(root + os.sep) or not os.path.isfile(path):
            self.send(404, b"not found", "text/plain")
            return
        with open(path, "rb") as f:
            body = f.read()
        self.send(200, body, TYPES.get(os.path.splitext(path)[1], "application/octet-stream"))


loopback_http.serve(Handler, ARGS.lifetime)
