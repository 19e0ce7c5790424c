#!/usr/bin/env python3
"""Builds the sample board examples/board/ from readable sources.

The board's text files (listings, head and end files, include files) are kept
in examples/board-src/ as UTF-8 with plain line ends; they are written to the
board in code page 437 with CR LF line ends. The record files are made from
the tables below:

  BBS/TRELK.CNF           the 214-byte configuration record
  BBS/CONF.TKL            the selection file: one code byte per conference
  BBS/CNAMES.TKL          the conference table: 129-byte records
  BBS/DIRS/*.DIR          the directory list files: 96-byte records

Every path in the records has the drive letter C:, which stands for the top of
the board (examples/board itself): run trelk in the board's BBS directory with
--drive C:=<the board's top directory>. Change a table or a source file and
run this script again to rebuild the board:

  python3 examples/make_board.py [OUTPUT_DIR]
"""

import os
import shutil
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.join(HERE, "board-src")
DEFAULT_OUTPUT = os.path.join(HERE, "board")

# --- The configuration (TRELK.CNF) ---

CONFIG = {
    "board_title": "THE TRELK SAMPLE BOARD",
    "display_path": "C:\\BBS\\DISPLAY\\",
    "bulletin_path": "C:\\BBS\\BULLETIN.TXT",
    # Options: MakeBulletin, MakeDirList, TitleInclude and MakeAllFiles are on
    # only when "Y"; RecentUploads, PrivateUploads and KeepBackups unless "N".
    "make_bulletin": "Y",
    "make_dir_list": "Y",
    "title_include": "Y",
    "recent_uploads": "Y",
    "private_uploads": "Y",
    "spare_option": " ",
    "make_all_files": "Y",
    "keep_backups": "Y",
}

# Colour entries: (foreground, background), DOS colour numbers 0 to 15.
COLOURS = {
    # Header files in the TRELK subdirectories.
    1: (11, 1),   # frame: light cyan on blue
    2: (14, 1),   # board title: yellow on blue
    3: (15, 1),   # directory description: white on blue
    4: (10, 1),   # "Last Updated on:" line: light green on blue
    5: (13, 1),   # ONLINE / OFF-LINE / DELETED heads: light magenta on blue
    6: (11, 1),   # "Total Files:" and "Total Bytes:" labels
    7: (15, 1),   # the six numbers: white on blue
    8: (14, 1),   # column heads and the version text: yellow on blue
    # The Bulletin and the directory list files.
    13: (9, 0),   # frame: light blue on black
    14: (14, 0),  # board title: yellow
    15: (11, 0),  # conference line: light cyan
    16: (10, 0),  # "Last Updated on:" line: light green
    17: (15, 0),  # column head: white
    18: (11, 0),  # summary numbers, descriptions and total labels: light cyan
    19: (14, 0),  # summary figures and the Bulletin's column head: yellow
}

# --- The conferences (CONF.TKL, CNAMES.TKL) and their directories ---

# flag: "X" into the list of all files, "Y" a listing of its own, anything
# else passes the conference over.
CONFERENCES = [
    {
        "flag": "X",
        "name": "MAIN BOARD",
        "uploads": "C:\\FILES\\UPLOADS\\MAIN.UPL",
        "private": "C:\\FILES\\UPLOADS\\MAIN.PRV",
        "dir_list_out": "C:\\BBS\\MAINDIRS.TXT",
        "dir_list_file": "C:\\BBS\\DIRS\\MAIN.DIR",
        "directories": [
            ("C:\\FILES\\GAMES\\FILES.LST", "Games and demos"),
            ("C:\\FILES\\UTILS\\FILES.LST", "Utilities"),
            ("C:\\FILES\\ARCHIVE\\FILES.LST", "Old files"),
        ],
    },
    {
        "flag": "Y",
        "name": "SUPPORT",
        "uploads": "C:\\FILES\\UPLOADS\\SUPPORT.UPL",
        # An empty file: this conference has no private uploads yet.
        "private": "C:\\FILES\\UPLOADS\\SUPPORT.PRV",
        "dir_list_out": "C:\\BBS\\SUPDIRS.TXT",
        "dir_list_file": "C:\\BBS\\DIRS\\SUPPORT.DIR",
        "directories": [
            ("C:\\FILES\\SUPPORT\\FILES.LST", "Help for callers"),
            # The same listing as the main board's second directory.
            ("C:\\FILES\\UTILS\\FILES.LST", "Utilities"),
        ],
    },
    {
        "flag": "-",
        "name": "NIGHT OWLS",
        "uploads": "C:\\FILES\\UPLOADS\\NIGHT.UPL",
        "private": "C:\\FILES\\UPLOADS\\NIGHT.PRV",
        "dir_list_out": "C:\\BBS\\NIGHTDIR.TXT",
        "dir_list_file": "C:\\BBS\\DIRS\\NIGHT.DIR",
        "directories": [
            ("C:\\FILES\\NIGHT\\FILES.LST", "Night owls only"),
        ],
    },
]

CONFIG_SIZE = 214
CONFERENCE_RECORD = 129
DIR_RECORD = 96


def field(text, width, what):
    data = text.encode("cp437")
    if len(data) > width:
        sys.exit(f"make_board: {what} {text!r} is longer than {width} characters")
    return data + b" " * (width - len(data))


def option(value, what):
    data = value.encode("cp437")
    if len(data) != 1:
        sys.exit(f"make_board: {what} must be one character")
    return data


def config_record():
    # offset width field: 0 40 title, 40 6 reserved, 46 40 display path,
    # 86 20 reserved, 106 1 bulletin option, 107 40 bulletin path, 147 to 153
    # the other options, 154 colour pairs 1 to 8, 186 colour pairs 13 to 19.
    c = CONFIG
    record = bytearray()
    record += field(c["board_title"], 40, "board title")
    record += b" " * 6
    record += field(c["display_path"], 40, "display path")
    record += b" " * 20
    record += option(c["make_bulletin"], "make_bulletin")
    record += field(c["bulletin_path"], 40, "bulletin path")
    for name in ("make_dir_list", "title_include", "recent_uploads", "private_uploads",
                 "spare_option", "make_all_files", "keep_backups"):
        record += option(c[name], name)
    for k in list(range(1, 9)) + list(range(13, 20)):
        fore, back = COLOURS[k]
        record += struct.pack("<hh", fore, back)
    assert len(record) == CONFIG_SIZE
    return bytes(record)


def conference_record(conf):
    # 0 13 name, 13 28 upload listing, 41 28 private upload listing,
    # 69 28 directory list file to write, 97 32 directory list file to read.
    record = (field(conf["name"], 13, "conference name")
              + field(conf["uploads"], 28, "upload listing path")
              + field(conf["private"], 28, "private upload listing path")
              + field(conf["dir_list_out"], 28, "directory list output path")
              + field(conf["dir_list_file"], 32, "directory list file path"))
    assert len(record) == CONFERENCE_RECORD
    return record


def dir_list_record(listing, description):
    # 0 30 listing path, 30 30 not read, 60 34 description, 94 2 not read.
    record = (field(listing, 30, "listing path") + b" " * 30
              + field(description, 34, "directory description") + b" " * 2)
    assert len(record) == DIR_RECORD
    return record


def host_path(output, dos_path):
    """The file in the board for a C: path."""
    assert dos_path.upper().startswith("C:\\"), dos_path
    return os.path.join(output, *dos_path[3:].split("\\"))


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def copy_text_files(output):
    for top, _, names in os.walk(SOURCE_DIR):
        for name in sorted(names):
            source = os.path.join(top, name)
            with open(source, encoding="utf-8") as f:
                text = f.read()
            data = text.replace("\r\n", "\n").replace("\n", "\r\n").encode("cp437")
            write(os.path.join(output, os.path.relpath(source, SOURCE_DIR)), data)


def main():
    output = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else DEFAULT_OUTPUT
    if os.path.exists(output):
        # Only a board made by this script (or an empty folder) is replaced.
        if os.listdir(output) and not os.path.exists(os.path.join(output, "BBS", "TRELK.CNF")):
            sys.exit(f"make_board: {output} is not a sample board; not replacing it")
        shutil.rmtree(output)
    os.makedirs(output)
    copy_text_files(output)
    bbs = os.path.join(output, "BBS")
    write(os.path.join(bbs, "TRELK.CNF"), config_record())
    write(os.path.join(bbs, "CONF.TKL"), "".join(c["flag"] for c in CONFERENCES).encode("ascii"))
    write(os.path.join(bbs, "CNAMES.TKL"), b"".join(conference_record(c) for c in CONFERENCES))
    for conf in CONFERENCES:
        records = b"".join(dir_list_record(*d) for d in conf["directories"])
        write(host_path(output, conf["dir_list_file"]), records)
    print(f"make_board: wrote {output}")


if __name__ == "__main__":
    main()
