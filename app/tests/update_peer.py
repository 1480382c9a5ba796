"""A loopback web server for the version check (http.server, TLS with --cert).

usage: update_peer.py --root DIR --log FILE [--cert C --key K]
       [--status PATH=CODE]... [--nolength PATH]... [--short PATH]... [--lifetime S]

Prints "PORT <n>" once it listens on 127.0.0.1. GET PATH answers the file
DIR/PATH with its Content-Length (404 when there is none); --status answers
PATH with that code and the file's bytes, --nolength sends the file without a
Content-Length and closes, --short announces 100 bytes more than it sends and
closes. Every request line is appended to FILE. Stops after --lifetime seconds
or when its standard input closes.
"""
import argparse
import os
import socket
import ssl
import sys
import threading
from http.server import BaseHTTPRequestHandler

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "net", "tests"))
import loopback_http  # noqa: E402

p = argparse.ArgumentParser()
p.add_argument("--root", required=True)
p.add_argument("--log", required=True)
p.add_argument("--cert")
p.add_argument("--key")
p.add_argument("--status", action="append", default=[])
p.add_argument("--nolength", action="append", default=[])
p.add_argument("--short", action="append", default=[])
p.add_argument("--lifetime", type=float, default=60)
ARGS = p.parse_args()
STATUS = dict((s.split("=", 1)[0], int(s.split("=", 1)[1])) for s in ARGS.status)
LOCK = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        with LOCK, open(ARGS.log, "a") as log:
            log.write(self.requestline + "\n")
        self.close_connection = True
        path = self.path
        file = os.path.join(ARGS.root, path.lstrip("/"))
        if not os.path.isfile(file):
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        with open(file, "rb") as f:
            data = f.read()
        self.send_response(STATUS.get(path, 200))
        if path in ARGS.short:
            self.send_header("Content-Length", str(len(data) + 100))
        elif path not in ARGS.nolength:
            self.send_header("Content-Length", str(len(data)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(data)
        self.wfile.flush()


def main():
    wrap = None
    if ARGS.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(ARGS.cert, ARGS.key)
        wrap = lambda sock: context.wrap_socket(sock, server_side=True)  # noqa: E731
    loopback_http.serve(Handler, ARGS.lifetime, wrap)


main()
