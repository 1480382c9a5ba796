"""Parses a delivered message with Python's email package and prints what it found.

usage: mail_check.py MESSAGE.eml
Output, one item a line: "subject <hex of the raw header bytes>", "from <...>",
"to <...>", "text <hex of the decoded text part, LF line ends>", then per attachment
"attachment <filename hex> <md5 of the decoded bytes> <size>", and "defects <n>".
"""
import email
import email.header
import email.policy
import hashlib
import re
import sys


def raw(value):
    """The header's bytes as sent, whatever the parser made of them."""
    if isinstance(value, str):
        return value.encode("ascii", "surrogateescape")
    return b"".join(part if isinstance(part, bytes) else part.encode("ascii")
                    for part, _ in email.header.decode_header(value))


with open(sys.argv[1], "rb") as f:
    msg = email.message_from_binary_file(f, policy=email.policy.compat32)

print("subject", raw(msg["Subject"]).hex())
print("from", raw(msg["From"]).hex())
print("to", raw(msg["To"]).hex())
print("bcc", msg["Bcc"])
defects = len(msg.defects)
for part in msg.walk():
    defects += len(part.defects)
    if part.is_multipart():
        continue
    if part.get_content_type() == "text/plain" and part.get_filename() is None:
        text = part.get_payload(decode=True).replace(b"\r\n", b"\n")
        print("text", text.decode(part.get_content_charset()).encode("utf-8").hex())
    else:
        data = part.get_payload(decode=True)
        disposition = raw(part["Content-Disposition"])
        name = re.search(rb'filename="([^"]*)"', disposition).group(1)
        print("attachment", name.hex(), hashlib.md5(data).hexdigest(), len(data))
print("defects", defects)
