"""A loopback SMTP server for the mail client's tests (aiosmtpd).

usage: smtp_peer.py --mode plain|starttls|tls --auth MECH[,MECH...] --user U
       --password P [--realm R] [--cert C --key K] --spool DIR [--lifetime S]

Prints "PORT <n>" once it listens on 127.0.0.1. Each delivered message is
written to DIR/<n>.eml and its envelope to DIR/<n>.env (sender, then one
recipient a line). The EHLO reply offers exactly the mechanisms given, in that
order; each successful login appends its mechanism to DIR/auth.log. With
--drop-in-data the connection is dropped right after the DATA reply. LOGIN, PLAIN, CRAM-MD5 (RFC 2195) and DIGEST-MD5 (RFC 2831) check the
client's answers against the one account. The server stops after --lifetime
seconds or when its standard input closes.
"""
import argparse
import asyncio
import base64
import hashlib
import hmac
import os
import re
import secrets
import socket
import ssl
import sys
import time

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword, auth_mechanism


def parse_args():
    p = argparse.ArgumentParser()
    p.add_argument("--mode", default="plain")
    p.add_argument("--auth", default="LOGIN")
    p.add_argument("--user", default="")
    p.add_argument("--password", default="")
    p.add_argument("--realm", default="")
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--spool", required=True)
    p.add_argument("--lifetime", type=float, default=60)
    p.add_argument("--drop-in-data", action="store_true")
    return p.parse_args()


ARGS = parse_args()
USER = ARGS.user.encode()
PASSWORD = ARGS.password.encode()


def md5(data):
    return hashlib.md5(data).digest()


def md5hex(data):
    return hashlib.md5(data).hexdigest()


def digest_fields(text):
    fields = {}
    for m in re.finditer(r'([a-zA-Z-]+)=("([^"]*)"|[^,]*)', text):
        fields[m.group(1).lower()] = m.group(3) if m.group(3) is not None else m.group(2)
    return fields


class Handler:
    def __init__(self):
        self.count = 0

    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        session.host_name = hostname
        out = [r for r in responses if not r.startswith("250-AUTH")]
        if ARGS.auth and (server._tls_protocol or ARGS.mode != "starttls"):
            out.insert(len(out) - 1, "250-AUTH " + " ".join(ARGS.auth.split(",")))
        return out

    async def handle_DATA(self, server, session, envelope):
        if not session.authenticated and ARGS.auth:
            return "530 5.7.0 Authentication required"
        self.count += 1
        base = os.path.join(ARGS.spool, str(self.count))
        with open(base + ".eml.tmp", "wb") as f:
            f.write(envelope.original_content)
        with open(base + ".env", "w") as f:
            f.write(envelope.mail_from + "\n" + "\n".join(envelope.rcpt_tos) + "\n")
        os.rename(base + ".eml.tmp", base + ".eml")
        return "250 OK"

    @auth_mechanism("CRAM-MD5")
    async def auth_CRAM_MD5(self, server, args):
        challenge = ("<%s.%d@vidazo.test>" % (secrets.token_hex(8), int(time.time()))).encode()
        answer = await server.challenge_auth(challenge)
        if not isinstance(answer, bytes) or b" " not in answer:
            return AuthResult(success=False, handled=False)
        user, digest = answer.rsplit(b" ", 1)
        expected = hmac.new(PASSWORD, challenge, hashlib.md5).hexdigest().encode()
        ok = user == USER and hmac.compare_digest(digest, expected)
        if ok:
            log_auth("CRAM-MD5")
        return AuthResult(success=ok, handled=False, auth_data=LoginPassword(user, b""))

    @auth_mechanism("DIGEST-MD5")
    async def auth_DIGEST_MD5(self, server, args):
        nonce = secrets.token_hex(12)
        challenge = ""
        if ARGS.realm:
            challenge += 'realm="%s",' % ARGS.realm
        challenge += 'nonce="%s",qop="auth",charset=utf-8,algorithm=md5-sess' % nonce
        answer = await server.challenge_auth(challenge.encode())
        if not isinstance(answer, bytes):
            return AuthResult(success=False, handled=False)
        f = digest_fields(answer.decode("utf-8", "replace"))
        realm = f.get("realm", "")
        uri = f.get("digest-uri", "")
        if (f.get("username", "").encode() != USER or realm != ARGS.realm or f.get("nonce") != nonce
                or f.get("qop") != "auth" or f.get("nc") != "00000001" or not uri.startswith("smtp/")
                or not f.get("cnonce")):
            return AuthResult(success=False, handled=False)
        cnonce = f["cnonce"]
        a1 = md5(USER + b":" + realm.encode() + b":" + PASSWORD) + (":%s:%s" % (nonce, cnonce)).encode()
        ha1 = md5hex(a1)
        tail = ":%s:%s:%s:%s:" % (nonce, f["nc"], cnonce, f["qop"])
        expected = md5hex((ha1 + tail + md5hex(("AUTHENTICATE:" + uri).encode())).encode())
        if not hmac.compare_digest(f.get("response", ""), expected):
            return AuthResult(success=False, handled=False)
        rspauth = md5hex((ha1 + tail + md5hex((":" + uri).encode())).encode())
        final = await server.challenge_auth(("rspauth=" + rspauth).encode())
        if final != b"":
            return AuthResult(success=False, handled=False)
        log_auth("DIGEST-MD5")
        return AuthResult(success=True, auth_data=LoginPassword(USER, b""))


def log_auth(mechanism):
    with open(os.path.join(ARGS.spool, "auth.log"), "a") as f:
        f.write(mechanism + "\n")


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = (mechanism in ("LOGIN", "PLAIN") and isinstance(auth_data, LoginPassword)
          and auth_data.login == USER and auth_data.password == PASSWORD)
    if ok:
        log_auth(mechanism)
    return AuthResult(success=ok, handled=False)


class DroppingSMTP(SMTP):
    """Accepts DATA, then drops the connection while the client is sending."""

    async def smtp_DATA(self, arg):
        await self.push("354 End data with <CR><LF>.<CR><LF>")
        self.transport.abort()


async def main():
    context = None
    if ARGS.mode != "plain":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(ARGS.cert, ARGS.key)
    handler = Handler()

    def factory():
        # With TLS from the start the whole session is protected already.
        kwargs = dict(hostname="vidazo.test", authenticator=authenticator,
                      auth_require_tls=ARGS.mode == "starttls")
        if ARGS.mode == "starttls":
            kwargs.update(tls_context=context, require_starttls=True)
        return (DroppingSMTP if ARGS.drop_in_data else SMTP)(handler, **kwargs)

    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.bind(("127.0.0.1", 0))
    loop = asyncio.get_running_loop()
    server = await loop.create_server(factory, sock=sock,
                                      ssl=context if ARGS.mode == "tls" else None)
    print("PORT", sock.getsockname()[1], flush=True)
    stdin_closed = loop.run_in_executor(None, sys.stdin.read)
    await asyncio.wait([asyncio.ensure_future(stdin_closed)], timeout=ARGS.lifetime)
    server.close()
    os._exit(0)


asyncio.run(main())
