"""Lists the zip archives a delivered mail carries (net/tests/mail_check.py
reads its headers and text).

usage: received_zip.py MESSAGE.eml
Output, one item a line, per zip attachment: its entries as
"entry <name hex> <size> <md5>", then "testzip ok" or "testzip bad <name>".
"""
import email
import email.policy
import hashlib
import io
import sys
import zipfile

with open(sys.argv[1], "rb") as f:
    msg = email.message_from_binary_file(f, policy=email.policy.compat32)
for part in msg.walk():
    if part.is_multipart() or part.get("Content-Disposition") is None:
        continue
    with zipfile.ZipFile(io.BytesIO(part.get_payload(decode=True))) as z:
        for info in z.infolist():
            body = z.read(info)
            # Names without the UTF-8 flag are GBK bytes, which zipfile read as cp437.
            name = info.filename.encode() if info.flag_bits & 0x800 else info.filename.encode("cp437")
            print("entry", name.hex(), len(body), hashlib.md5(body).hexdigest())
        bad = z.testzip()
        print("testzip ok" if bad is None else "testzip bad " + bad)
