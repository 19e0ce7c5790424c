#!/usr/bin/env python3
"""Writes a synthetic board for timing trelk: its configuration, selection
file, conference table, directory list files and listings.

The board lies in one host directory and names every file by a relative DOS
path, so trelk runs in that directory without drive mappings:

  TRELK.CNF              214-byte configuration record (all outputs on)
  CONF.TKL               one selection byte per conference (X, Y, or N)
  CNAMES.TKL             129-byte conference records
  DIRS\\C001.DIR          96-byte directory list records, one per directory
  L\\C001\\DIR0001 ...     the listings of conference 1
  L\\C001\\UPLOADS         its recent uploads, L\\C001\\PRIVATE its private ones
  LISTS\\C001.TXT         (written by the run) the conference's DirectoryListFile
  DISPLAY\\               include files named by the generated boxes
  ALLFILES.TKL/.END      head and end of the MasterListing
  AREA004.TKL/.END ...   head and end of each "Y" conference's listing
  MANIFEST               what a run does to each listing, its conference's flag and
                         number (for the baseline and the floor)

Every listing has realistic lines: a heading before the first file line
(box lines, colour lines, an old include line, column heads), file lines with
sizes and dates, DELETED and OFF-LINE lines, description continuation lines,
blank lines and "@X" colour lines among them; some listings end with a Ctrl-Z
or without a last line end. Later conferences name some listings of the
conference before them (shared listings), and a conference or two is passed
over by the selection file.

The output depends only on the options: the same options give the same bytes.
"""

import argparse
import os
import random
import struct
import sys

CONFIG_SIZE = 214
CONF_RECORD = 129
DIR_RECORD = 96

# Every SHARE_EVERY-th directory of a conference after the first names the
# listing of the same directory number in the conference before it.
SHARE_EVERY = 7
# Every Y_EVERY-th conference gets a listing of its own ("Y"); the others go
# into the MasterListing ("X"). Every SKIP_EVERY-th is passed over.
Y_EVERY = 4
SKIP_EVERY = 9

NAMES = ("GAME", "UTIL", "ARC", "PKZ", "EDIT", "DOOM", "WOLF", "QMODEM", "TELIX", "BBS",
         "FONT", "GIF", "MOD", "SND", "VGA", "DRV", "TSR", "ASM", "PAS", "BAS", "C",
         "DISK", "FAX", "HAM", "MATH", "CHESS", "STAR", "TREK", "FRACT", "PCB", "WILD",
         "RA", "DOOR", "LORD", "TW2002", "ZIP", "LHA", "ARJ", "SCAN", "VIR", "TAX")
EXTS = ("ZIP", "ARJ", "LZH", "EXE", "COM", "TXT", "GIF", "ZOO", "ARC", "PAK", "MOD", "DOC")
WORDS = ("the", "best", "shareware", "game", "utility", "for", "DOS", "with", "source",
         "code", "Windows", "3.1", "new", "version", "of", "popular", "file", "manager",
         "registered", "fixes", "bugs", "in", "VGA", "EGA", "CGA", "Hercules", "support",
         "Sound", "Blaster", "AdLib", "modem", "terminal", "program", "door", "BBS", "RIP",
         "ANSI", "graphics", "editor", "fast", "small", "TSR", "mouse", "driver", "pop-up",
         "calculator", "database", "spreadsheet", "word", "processor", "Turbo", "Pascal",
         "units", "C++", "library", "demo", "freeware", "by", "Soft", "Inc.", "1992")


def field(text, width):
    """text as width bytes: cut, then filled with blanks."""
    data = text.encode("cp437") if isinstance(text, str) else text
    return data[:width].ljust(width, b" ")


def config_record():
    r = bytearray(CONFIG_SIZE)
    r[0:40] = field("The Bench Board", 40)
    r[40:46] = b" " * 6
    r[46:86] = field("DISPLAY\\", 40)
    r[86:106] = b" " * 20
    r[106] = ord("Y")                      # MakeBulletin
    r[107:147] = field("BULLETIN.TXT", 40)
    r[147] = ord("Y")                      # MakeDirList
    r[148] = ord("Y")                      # TitleInclude
    r[149] = ord("Y")                      # RecentUploads
    r[150] = ord("Y")                      # PrivateUploads
    r[151] = ord(" ")
    r[152] = ord("Y")                      # MakeAllFiles
    r[153] = ord("Y")                      # KeepBackups
    fore = {1: 15, 2: 14, 3: 11, 4: 10, 5: 12, 6: 13, 7: 7, 8: 9,
            13: 15, 14: 14, 15: 11, 16: 10, 17: 12, 18: 13, 19: 7}
    for k, f in fore.items():
        at = 154 + 4 * (k - 1) if k <= 8 else 186 + 4 * (k - 13)
        struct.pack_into("<hh", r, at, f, 1)
    return bytes(r)


def conference_name(c):
    return "AREA%03d FILES" % c  # 13 characters; ListingBaseName AREA%03d


def conference_flag(c):
    if c > 1 and c % SKIP_EVERY == 0:
        return "N"
    if c > 1 and c % Y_EVERY == 0:
        return "Y"
    return "X"


def listing_path(c, d):
    return "L\\C%03d\\DIR%04d" % (c, d)


def own_listing(c, d):
    """The conference and directory whose listing directory d of c names:
    a shared directory names the listing that the conference before it uses,
    which may itself be shared from further back."""
    if c > 1 and d % SHARE_EVERY == 0 and conference_flag(c - 1) != "N":
        return own_listing(c - 1, d)
    return c, d


POOL = 4096


class Lines:
    """The line kinds of a listing. Names, dates and texts come from pools
    drawn once from the random stream, so that a big board is written in
    seconds; which kind of line stands where, and the sizes, are drawn per
    line."""

    def __init__(self, rnd):
        self.rnd = rnd
        self.byte_sum = 0
        self.names = [self.new_file_name() for _ in range(POOL)]
        self.dates = [self.new_date() for _ in range(POOL)]
        self.descriptions = [self.new_description() for _ in range(POOL)]
        self.continuations = [self.new_continuation() for _ in range(POOL)]
        self.colour_lines = [self.new_colour_line() for _ in range(POOL // 8)]
        self.odd_lines = [self.new_odd_line() for _ in range(POOL // 8)]

    def pick(self, pool):
        return pool[int(self.rnd.random() * len(pool))]

    def words(self, low, high):
        n = low + int(self.rnd.random() * (high - low + 1))
        return " ".join(self.rnd.choices(WORDS, k=n))

    def new_description(self):
        text = self.words(3, 9)
        return text[0].upper() + text[1:]

    def new_file_name(self):
        rnd = self.rnd
        base = rnd.choice(NAMES) + str(rnd.randint(1, 999))
        name = base[:8] + "." + rnd.choice(EXTS)
        roll = rnd.random()
        if roll < 0.03:
            name = name.lower()
        elif roll < 0.04:
            name = "z" + name[1:]  # counts nowhere, starts with "z"
        elif roll < 0.05:
            name = "_" + name[1:]
        return name

    def new_date(self):
        rnd = self.rnd
        return "%02d-%02d-%02d" % (rnd.randint(1, 12), rnd.randint(1, 28), rnd.randint(85, 99))

    def new_continuation(self):
        rnd = self.rnd
        roll = rnd.random()
        if roll < 0.6:
            return " " * 31 + "| " + self.words(3, 9)
        if roll < 0.9:
            return " " * 32 + self.words(2, 8)
        return "  " + self.words(4, 10)

    def new_colour_line(self):
        return "@X%X%X" % (self.rnd.randint(0, 7), self.rnd.randint(8, 15)) + \
            "  --- " + self.words(2, 4) + " ---"

    def new_odd_line(self):
        rnd = self.rnd
        lead = rnd.choice("-#*!~%")
        if lead == "%":
            return "%DISPLAY\\NOTE" + str(rnd.randint(1, 9))
        return lead + " " * 22 + self.new_date() + " " + self.words(2, 6)

    def size(self):
        rnd = self.rnd
        size = int(rnd.lognormvariate(11.0, 1.4))
        size = max(1, min(size, 4_000_000))
        # A directory's byte sum stays well inside 32 bits.
        if self.byte_sum + size > 1_500_000_000:
            size = 1 + int(rnd.random() * 999)
        return size

    def file_line(self):
        rnd = self.rnd
        roll = rnd.random()
        size = self.size()
        if roll < 0.03:
            status = "DELETED "
        elif roll < 0.05:
            status = "OFF-LINE"
        else:
            status = self.pick(self.dates)
            self.byte_sum += size
        name = self.pick(self.names)
        if roll > 0.995 and size >= 1_000_000:
            # An 8-digit size starting in column 14: only its last 7 digits
            # are read.
            head = name.ljust(13)[:13] + "%8d" % (size + 10_000_000)
        else:
            head = name.ljust(14)[:14] + ("%7d" % size)
        return head + "  " + status + " " + self.pick(self.descriptions)

    def body_line(self):
        roll = self.rnd.random()
        if roll < 0.62:
            return self.file_line()
        if roll < 0.90:
            return self.pick(self.continuations)
        if roll < 0.95:
            return ""
        if roll < 0.98:
            return self.pick(self.colour_lines)
        return self.pick(self.odd_lines)


BOX_TOP = b"@X1F" + bytes([201]) + bytes([205]) * 76 + bytes([187])
BOX_BOTTOM = b"@X1F" + bytes([200]) + bytes([205]) * 76 + bytes([188])


def heading(rnd, lines, title):
    """The listing's own heading, dropped by the rewrite."""
    out = []
    if rnd.random() < 0.3:
        out.append(b"%C:\\OLDBBS\\HEADERS\\" + title.encode("cp437")[:8])
    out.append(BOX_TOP)
    inner = title.center(76).encode("cp437")
    out.append(b"@X1F" + bytes([186]) + inner + bytes([186]))
    out.append(BOX_BOTTOM)
    out.append(b"")
    out.append(b"Filename        Size  Date     Description")
    out.append(b"-------------  ------- -------- " + b"-" * 40)
    if rnd.random() < 0.2:
        out.append(b"@X0E" + lines.words(3, 6).encode("cp437"))
    return out


def listing_bytes(lines, count, title):
    """A listing of count lines (at least the heading and one file line)."""
    rnd = lines.rnd
    lines.byte_sum = 0
    out = heading(rnd, lines, title)
    body = [lines.file_line()]
    for _ in range(count - len(out) - 1):
        body.append(lines.body_line())
    out.append("\r\n".join(body).encode("ascii"))
    data = b"\r\n".join(out)
    roll = rnd.random()
    if roll < 0.1:
        data += b"\r\n\x1a"  # a DOS editor's end of file
    elif roll < 0.15:
        pass                 # no line end after the last line
    else:
        data += b"\r\n"
    return data


def write(path, data):
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def host(root, dos_path):
    return os.path.join(root, *dos_path.split("\\"))


def make_board(root, conferences, dirs, lines, seed, spread):
    rnd = random.Random(seed)
    lines_of = Lines(rnd)
    os.makedirs(root, exist_ok=True)
    write(host(root, "TRELK.CNF"), config_record())
    write(host(root, "CONF.TKL"), "".join(conference_flag(c) for c in range(1, conferences + 1))
          .encode("ascii"))

    write(host(root, "DISPLAY\\TITLE"), b"@X1FThe Bench Board\r\n")
    write(host(root, "DISPLAY\\DIRHEAD"), b"@X1FDirectories of the Bench Board\r\n")
    for c in range(1, conferences + 1, 3):
        write(host(root, "DISPLAY\\%d.1" % (c - 1)), b"@X1ESee also the CD-ROM area\r\n")
    write(host(root, "ALLFILES.TKL"), b"All files of the Bench Board\r\n\r\n")
    write(host(root, "ALLFILES.END"), b"\r\n-- end of the list --\r\n\x1a")
    os.makedirs(host(root, "LISTS"), exist_ok=True)

    names = bytearray()
    manifest = []
    total_lines = 0
    done = set()  # listings handled in full earlier in the run
    for c in range(1, conferences + 1):
        flag = conference_flag(c)
        name = conference_name(c)
        upload = "L\\C%03d\\UPLOADS" % c
        private = "L\\C%03d\\PRIVATE" % c
        dir_list_out = "LISTS\\C%03d.TXT" % c
        dir_list_file = "DIRS\\C%03d.DIR" % c
        names += field(name, 13) + field(upload, 28) + field(private, 28) + \
            field(dir_list_out, 28) + field(dir_list_file, 32)
        if flag == "Y":
            base = name.split(" ")[0][:8]
            write(host(root, base + ".TKL"), ("Files of %s\r\n" % name).encode("cp437"))
            write(host(root, base + ".END"), b"-- end --\r\n")

        records = bytearray()
        for d in range(1, dirs + 1):
            oc, od = own_listing(c, d)
            path = listing_path(oc, od)
            desc = ("%s area %d" % (rnd.choice(NAMES).title(), d))[:34]
            records += field(path, 30) + b" " * 30 + field(desc, 34) + b"  "
            if (oc, od) == (c, d):
                count = max(12, int(lines * (1 + spread * (2 * rnd.random() - 1))))
                write(host(root, path), listing_bytes(lines_of, count, desc))
            else:
                count = None
            if flag != "N":
                if path in done:
                    manifest.append("TALLY %s %s %d" % (path, flag, c))
                else:
                    done.add(path)
                    manifest.append("FULL %s %s %d" % (path, flag, c))
            if count is not None and flag != "N":
                total_lines += count
        write(host(root, dir_list_file), bytes(records))
        for path in (upload, private):
            count = max(12, lines // 4)
            write(host(root, path), listing_bytes(lines_of, count, name + " uploads"))
            if flag != "N":
                total_lines += count
                manifest.append("%s %s %s %d" % ("FULL" if path == upload else "PRIVATE",
                                                 path, flag, c))
    write(host(root, "CNAMES.TKL"), bytes(names))

    header = ["# conferences=%d dirs=%d lines=%d seed=%d spread=%g" %
              (conferences, dirs, lines, seed, spread),
              "# listing_lines=%d (in the listings the run reads)" % total_lines]
    write(host(root, "MANIFEST"), ("\n".join(header + manifest) + "\n").encode("ascii"))
    return total_lines


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("output", help="directory to write the board into (created)")
    p.add_argument("--conferences", type=int, default=3)
    p.add_argument("--dirs", type=int, default=5, help="directories per conference")
    p.add_argument("--lines", type=int, default=200, help="mean lines per listing")
    p.add_argument("--spread", type=float, default=0.5,
                   help="listing lengths vary by this fraction around --lines")
    p.add_argument("--seed", type=int, default=1)
    a = p.parse_args(argv)
    if a.conferences < 1 or a.dirs < 0 or a.lines < 1 or not 0 <= a.spread < 1:
        p.error("conferences >= 1, dirs >= 0, lines >= 1, 0 <= spread < 1")
    total = make_board(a.output, a.conferences, a.dirs, a.lines, a.seed, a.spread)
    print("%s: %d conferences, %d directories each, %d listing lines"
          % (a.output, a.conferences, a.dirs, total))


if __name__ == "__main__":
    main(sys.argv[1:])
