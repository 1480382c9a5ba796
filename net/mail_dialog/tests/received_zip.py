"""Prints what a delivered mail carries: its headers and its zip attachment.

usage: received_zip.py MESSAGE.eml
Output, one item a line: "subject <hex>", "from <hex>", "to <hex>" (the raw
header bytes), "text <hex of the decoded text, LF line ends>", then per
attachment "attachment <filename hex> <size>", its zip entries as
"entry <name hex> <size> <md5>" and "testzip ok" or "testzip bad <name>".
"""
import email
import email.header
import email.policy
import hashlib
import io
import re
import sys
import zipfile


def raw(value):
    if isinstance(value, str):
        return value.encode("ascii", "surrogateescape")
    return b"".join(part if isinstance(part, bytes) else part.encode("ascii")
                    for part, _ in email.header.decode_header(value))


with open(sys.argv[1], "rb") as f:
    msg = email.message_from_binary_file(f, policy=email.policy.compat32)
for key in ("Subject", "From", "To"):
    print(key.lower(), raw(msg[key]).hex())
for part in msg.walk():
    if part.is_multipart():
        continue
    if part.get_filename() is None:
        text = part.get_payload(decode=True).replace(b"\r\n", b"\n")
        print("text", text.decode(part.get_content_charset()).encode("utf-8").hex())
        continue
    data = part.get_payload(decode=True)
    disposition = raw(part["Content-Disposition"])
    name = re.search(rb'filename="([^"]*)"', disposition).group(1)
    print("attachment", name.hex(), len(data))
    with zipfile.ZipFile(io.BytesIO(data)) as z:
        for info in z.infolist():
            body = z.read(info)
            name = info.filename.encode("cp437") if not info.flag_bits & 0x800 else info.filename.encode()
            print("entry", name.hex(), len(body), hashlib.md5(body).hexdigest())
        bad = z.testzip()
        print("testzip ok" if bad is None else "testzip bad " + bad)
