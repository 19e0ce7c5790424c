#!/usr/bin/env python3
"""Puts a file on disk for every online file line of a generated board's
listings (bench/make_board.py), of the listed size (sparse) and dated as
listed, so that trelk --audit has every listed file to look at. The files
of listing L\\C001\\DIR0001 go to the folder F\\C001\\DIR0001 (the generated
names repeat across a conference's listings, which share a folder), and
BOARD/FILES-IN.TXT names each listing's folder for --files-in.

  bench/audit_files.py BOARD
"""

import os
import sys
import time


def file_lines(path):
    with open(path, "rb") as f:
        text = f.read()
    text = text.split(b"\x1a", 1)[0]
    for line in text.split(b"\r\n"):
        if not line or not 48 <= line[0] <= 121:
            continue
        status = line[23:31]
        if line[23:30] == b"DELETED" or status == b"OFF-LINE":
            continue
        date = line[23:31].strip()
        try:
            month, day, year = (int(x) for x in date.split(b"-"))
        except ValueError:
            continue
        name = line[:13].split(b" ", 1)[0]
        try:
            size = int(line[14:21].strip() or b"0")
        except ValueError:
            size = 0
        yield name, size, (1900 if year >= 80 else 2000) + year, month, day


def main():
    board = sys.argv[1]
    made = 0
    files_in = []
    for root, _, names in os.walk(os.path.join(board, "L")):
        for name in sorted(names):
            relative = os.path.relpath(os.path.join(root, name), board)
            folder = os.path.join(board, "F", os.path.relpath(os.path.join(root, name), os.path.join(board, "L")))
            os.makedirs(folder, exist_ok=True)
            files_in.append("%s = %s\r\n" % (relative.replace("/", "\\"),
                                               os.path.relpath(folder, board).replace("/", "\\")))
            for file_name, size, year, month, day in file_lines(os.path.join(root, name)):
                path = os.path.join(folder.encode(), file_name)
                try:
                    stamp = time.mktime((year, month, day, 12, 0, 0, 0, 0, -1))
                except (OverflowError, ValueError):
                    continue
                with open(path, "wb") as f:
                    f.truncate(size)
                os.utime(path, (stamp, stamp))
                made += 1
    with open(os.path.join(board, "FILES-IN.TXT"), "w") as f:
        f.writelines(files_in)
    print(made)


if __name__ == "__main__":
    main()
