"""Lists an archive with Python's zipfile: "OK" when every entry's CRC checks,
then each entry name (GBK, as the archive stores it) with its size.

usage: zip_names.py ARCHIVE
"""
import sys
import zipfile

with zipfile.ZipFile(sys.argv[1]) as z:
    bad = z.testzip()
    print("OK" if bad is None else "BAD " + bad)
    for info in z.infolist():
        name = info.filename.encode("cp437").decode("gbk") if not info.flag_bits & 0x800 else info.filename
        print("%s %d" % (name, info.file_size))
