#!/usr/bin/env python3
"""Sets the Unix owner and group that a .zip records for each entry to 0.

A zip made on a Unix system keeps each file's owner and group in the
Info-ZIP "ux" extra field (id 0x7875) of its local header and of its
central directory entry, so that two packers give different bytes. The ids
are rewritten in place, in the same number of bytes; nothing else changes
(the checksums cover the files' data only).

    zip_owner_to_root.py ZIP
"""
import struct
import sys

END_OF_DIRECTORY = b"PK\x05\x06"
DIRECTORY_ENTRY = b"PK\x01\x02"
LOCAL_HEADER = b"PK\x03\x04"
UNIX_OWNER = 0x7875


def zero_owner(data, start, length):
    """Zeroes the ids of every ux field in the extra fields at start."""
    at, end = start, start + length
    while at + 4 <= end:
        field, size = struct.unpack_from("<HH", data, at)
        body = at + 4
        if body + size > end:
            raise ValueError("an extra field runs past its header")
        if field == UNIX_OWNER:
            # Version 1, then the size and bytes of the user id, then those
            # of the group id.
            if size < 1 or data[body] != 1:
                raise ValueError("a ux field of an unknown version")
            place = body + 1
            for _ in range(2):
                id_size = data[place]
                if place + 1 + id_size > body + size:
                    raise ValueError("a ux field's id runs past the field")
                data[place + 1:place + 1 + id_size] = bytes(id_size)
                place += 1 + id_size
        at = body + size


def main():
    path = sys.argv[1]
    with open(path, "rb") as f:
        data = bytearray(f.read())
    # The archive ends with the end-of-directory record and no comment.
    end = len(data) - 22
    if end < 0 or data[end:end + 4] != END_OF_DIRECTORY:
        raise ValueError("%s: no end of the central directory (a comment?)"
                         % path)
    entries, _, directory = struct.unpack_from("<HII", data, end + 10)
    at = directory
    for _ in range(entries):
        if data[at:at + 4] != DIRECTORY_ENTRY:
            raise ValueError("%s: a broken central directory" % path)
        name, extra, comment = struct.unpack_from("<HHH", data, at + 28)
        (local,) = struct.unpack_from("<I", data, at + 42)
        zero_owner(data, at + 46 + name, extra)
        if data[local:local + 4] != LOCAL_HEADER:
            raise ValueError("%s: a broken local header" % path)
        local_name, local_extra = struct.unpack_from("<HH", data, local + 26)
        zero_owner(data, local + 30 + local_name, local_extra)
        at += 46 + name + extra + comment
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
