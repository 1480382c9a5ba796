"""How the tests' loopback HTTP peers start and end, as peer_process.h expects:
"PORT <n>" once listening on 127.0.0.1, then an exit when standard input closes
or after `lifetime` seconds."""

import os
import sys
import threading
from http.server import ThreadingHTTPServer


def serve(handler, lifetime, wrap_socket=None):
    server = ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.daemon_threads = True
    if wrap_socket:
        server.socket = wrap_socket(server.socket)
    print("PORT", server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    done = threading.Event()
    threading.Thread(target=lambda: (sys.stdin.read(), done.set()), daemon=True).start()
    done.wait(lifetime)
    os._exit(0)
