"""Checks an archive against the folder it was made from, with Python's zipfile.

usage: zip_check.py ARCHIVE FOLDER
Every regular file of FOLDER except the archive must be in it under its GBK
name, with the right CRC and bytes; nothing else may be. Prints OK and the
count, or the first fault, and exits 1 on a fault.
"""
import os
import sys
import zipfile
import zlib


def main():
    archive, folder = sys.argv[1], sys.argv[2]
    expected = {}
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        if os.path.isfile(path) and not os.path.samefile(path, archive):
            with open(path, "rb") as f:
                expected[name] = f.read()
    with zipfile.ZipFile(archive) as z:
        bad = z.testzip()
        if bad is not None:
            sys.exit("bad CRC in " + bad)
        seen = {}
        for info in z.infolist():
            if info.flag_bits & 0x800:
                sys.exit("UTF-8 flag set on " + info.filename)
            # Without the UTF-8 flag zipfile decodes names as CP437; undo that.
            name = info.filename.encode("cp437").decode("gbk")
            data = z.read(info)
            if zlib.crc32(data) != info.CRC:
                sys.exit("CRC differs for " + name)
            seen[name] = data
    if set(seen) != set(expected):
        sys.exit("names differ: %s vs %s" % (sorted(seen), sorted(expected)))
    for name, data in expected.items():
        if seen[name] != data:
            sys.exit("content differs for " + name)
    print("OK", len(seen))


if __name__ == "__main__":
    main()
