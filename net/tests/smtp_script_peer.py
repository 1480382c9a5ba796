"""A scripted SMTP peer on loopback: answers each line the client sends with the
next reply of a script, and records everything it received.

usage: smtp_script_peer.py --spool DIR --greeting HEX REPLY_HEX...
Prints "PORT <n>", serves one connection, sends the greeting, then for every
line received sends the next reply (hex-encoded bytes, used as they are). After
a reply starting with "354" it reads the message up to the line "." before
sending the next reply. Every received byte goes to DIR/received. Ends when the
script is used up and the client closes, when standard input closes, or after
30 seconds.
"""
import argparse
import os
import socket
import sys
import threading

p = argparse.ArgumentParser()
p.add_argument("--spool", required=True)
p.add_argument("--greeting", required=True)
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
log = open(os.path.join(ARGS.spool, "received"), "wb", buffering=0)
reader = conn.makefile("rb")
conn.sendall(bytes.fromhex(ARGS.greeting))
replies = [bytes.fromhex(r) for r in ARGS.replies]
in_data = False
for data in replies:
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
    conn.sendall(data)
    in_data = data.startswith(b"354")
rest = reader.read()
log.write(rest)
finished.set()
os._exit(0)
