"""A scripted SMTP peer on loopback: answers each line the client sends with the
next reply of a script, and records everything it received.

usage: smtp_script_peer.py --spool DIR [--byte-delay SECONDS] [--cert C --key K]
       --greeting HEX REPLY_HEX...
Prints "PORT <n>", serves one connection, sends the greeting, then for every
line received sends the next reply (hex-encoded bytes, used as they are). After
a reply starting with "354" it reads the message up to the line "." before
sending the next reply. With --byte-delay every byte of a reply is sent alone,
that long after the one before (a trickling server). With --cert and --key the
reply to a line "STARTTLS" is followed by a TLS handshake, and the rest of the
session runs inside it. Every received byte goes to DIR/received (the clear
text, inside TLS too). Ends when the
script is used up and the client closes, when standard input closes, or after
30 seconds.
"""
import argparse
import os
import socket
import ssl
import sys
import threading
import time

p = argparse.ArgumentParser()
p.add_argument("--spool", required=True)
p.add_argument("--greeting", required=True)
p.add_argument("--byte-delay", type=float, default=0)
p.add_argument("--cert")
p.add_argument("--key")
p.add_argument("replies", nargs="*")
ARGS = p.parse_args()

# When the test closes our input the client has finished: give the main loop a moment
# to log what is still in the socket before leaving.
finished = threading.Event()
threading.Thread(target=lambda: (sys.stdin.read(), finished.wait(2), os._exit(0)), daemon=True).start()
threading.Timer(30, lambda: os._exit(0)).start()

server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
server.bind(("127.0.0.1", 0))
server.listen(1)
print("PORT", server.getsockname()[1], flush=True)
conn, _ = server.accept()


def send(data):
    try:
        if not ARGS.byte_delay:
            conn.sendall(data)
            return
        for i in range(len(data)):
            time.sleep(ARGS.byte_delay)
            conn.sendall(data[i:i + 1])
    except OSError:  # the client gave up
        finished.set()
        os._exit(0)


log = open(os.path.join(ARGS.spool, "received"), "wb", buffering=0)
reader = conn.makefile("rb")
send(bytes.fromhex(ARGS.greeting))
replies = [bytes.fromhex(r) for r in ARGS.replies]
in_data = False
for data in replies:
    line = b""
    if in_data:
        # The message runs up to the line "."; its reply follows at once.
        while True:
            body = reader.readline()
            log.write(body)
            if body in (b".\r\n", b""):
                break
    else:
        line = reader.readline()
        log.write(line)
        if not line:
            break
    send(data)
    in_data = data.startswith(b"354")
    if ARGS.cert and line.strip().upper() == b"STARTTLS":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(ARGS.cert, ARGS.key)
        try:
            conn = context.wrap_socket(conn, server_side=True)
        except (OSError, ssl.SSLError):
            break
        reader = conn.makefile("rb")
try:
    log.write(reader.read())
except OSError:  # the client hung up without reading the last reply
    pass
finished.set()
os._exit(0)
