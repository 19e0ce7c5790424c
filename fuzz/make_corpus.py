#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets into fuzz/corpus/<target>/.

The seeds are small inputs in each target's input format (see the head of
fuzz/<target>_fuzz.cc) that reach the main paths: the fuzzer grows its own
corpus from them in a scratch copy. Run it again after changing a format.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def field(text, width):
    data = text.encode("latin-1")[:width]
    return data + b" " * (width - len(data))


def crlf(lines):
    return b"".join(line + b"\r\n" for line in lines)


def listing_line(name, size, date, description):
    size_field = size.rjust(7)[:7]
    return field(name, 14) + size_field.encode() + b"  " + field(date, 9) + description.encode()


def listing(heading, first, count):
    lines = [b"  " + heading.encode(), b"  =========================", b""]
    for i in range(first, first + count):
        date = "DELETED" if i % 11 == 0 else "OFF-LINE" if i % 13 == 0 else "03-01-94"
        lines.append(listing_line("FILE%d.ZIP" % i, str(1000 + 37 * i), date, "File %d" % i))
        if i % 7 == 0:
            lines.append(b" " * 33 + b"continued description")
    return crlf(lines)


def config_record(title="The Fuzz Board", display="C:\\DISPLAY\\", bulletin="BULLETIN.TXT",
                  options=b"YYYYY YY"):
    # options: MakeBulletin, MakeDirList, TitleInclude, RecentUploads,
    # PrivateUploads, unused, MakeAllFiles, KeepBackups.
    r = bytearray(214)
    r[0:40] = field(title, 40)
    r[40:46] = b" " * 6
    r[46:86] = field(display, 40)
    r[86:106] = b" " * 20
    r[106] = options[0]
    r[107:147] = field(bulletin, 40)
    r[147:154] = options[1:8]
    pairs = [(15, 1), (14, 1), (11, 1), (10, 1), (12, 1), (13, 1), (7, 1), (9, 1)]
    for k, (fore, back) in enumerate(pairs):
        struct.pack_into("<hh", r, 154 + 4 * k, fore, back)
    for k in range(7):
        struct.pack_into("<hh", r, 186 + 4 * k, *pairs[k])
    return bytes(r)


def conference(name, upload, private, out, dir_list):
    return field(name, 13) + field(upload, 28) + field(private, 28) + field(out, 28) + field(dir_list, 32)


def dir_record(path, description):
    return field(path, 30) + b" " * 30 + field(description, 34) + b"  "


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


def text_reader_seeds():
    seeds = {
        "crlf": b"\x00ab\r\ncd\r\n",
        "ctrl-z": b"\x01ab\r\ncd\r\n\x1amore\r\n",
        "lf-only": b"\x00a\nb\r\n",
        "lf-cr": b"\x00a\n\rb\r\r\n",
        "cr-cr": b"\x01a\r\rb",
        "nul": b"\x00a\x00b\r\x00\nc",
        "empty-last": b"\x00x\r\n\r\n",
        "first-ctrl-z": b"\x00\x1aab\r\n",
        "listing": b"\x00" + listing("Files", 1, 5),
        # Repeated past 70,000 bytes: lines across blocks, a line over the limit.
        "blocks": b"\xf8" + listing("Blocks", 1, 3),
        "long-line": b"\xf9" + b"x" * 200,
        "cr-at-block-end": b"\xf8" + b"a" * 1023 + b"\r",
    }
    for name, data in seeds.items():
        write("text_reader", name, data)


def listing_copy_seeds():
    # Control byte: bit 0 lines listed, bits 1 to 6 the page's line count,
    # bit 7 repeat past 300,000 bytes.
    plain = listing("Files", 1, 80)
    seeds = {
        "plain": b"\x01" + plain,
        "page-full": bytes([1 | (57 << 1)]) + plain,
        "not-listed": b"\x00" + plain,
        "many-blocks": b"\x81" + plain,
        "ctrl-z": b"\x01" + plain + b"\x1atail\r\n",
        "no-last-end": b"\x01" + plain + b"last",
        "odd-lines": b"\x01" + plain + b"a\nb\r\nc\rd\r\n\x00e\r\nf\n\r\ng\r\n" + plain,
        "long-line": b"\x81" + plain + b"x" * 40000 + b"\r\n",
    }
    for name, data in seeds.items():
        write("listing_copy", name, data)


def listing_line_seeds():
    lines = [
        listing_line("FILE1.ZIP", "12345", "03-01-94", "A file"),
        listing_line("OLD.ZIP", "512", "DELETED", "Gone"),
        listing_line("AWAY.ZIP", "1 234", "OFF-LINE", "Away"),
        listing_line("ZERO.ZIP", "1,234", "00-00-00", "Zero date"),
        b"%C:\\FILES\\TRELK\\DIR1.TXT.TKL",
        b"@X1FTITLE" + b" " * 14 + b"03-01-94",
        b"  12.5E+3",
        b"&H1F",
        b"&O17",
        b"&17",
        b"-.5d-2",
        b"1e400",
        b"1e-400",
        b"z" + b" " * 22 + b"07-04-91",
    ]
    for i, line in enumerate(lines):
        write("listing_line", "line-%02d" % i, bytes([i * 37 % 256]) + line)


def config_seeds():
    write("config", "full", config_record())
    write("config", "short", config_record()[:150])
    write("config", "options-off", config_record(options=b"nnnnnnnn"))
    write("config", "negative-colours", config_record()[:154] + b"\xff\xff" * 30)
    write("config", "long", config_record() + b"trailing bytes")


def records_seeds():
    def numbers(*ns):
        return b"".join(struct.pack("<h", n) for n in ns)

    table = conference("Main Board", "C:\\FILES\\UPLOAD.TXT", "", "C:\\BBS\\DIRS1.TXT",
                       "C:\\BBS\\DIRS1.LST") * 3
    dirs = dir_record("C:\\FILES\\A.TXT", "First") + dir_record("FILES\\B.TXT", "Second")
    write("records", "selection", bytes([0, 0, 6]) + numbers(1, 2, 3, 9, 0, -1) + b"XY X")
    write("records", "table", bytes([1, 0, 5]) + numbers(2, 1, 3, 4, 32767) + table)
    write("records", "dirs", bytes([2, 0, 5]) + numbers(1, 2, 3, 32765, 32766) + dirs + b"tail")
    write("records", "odd-size", bytes([3, 6, 6]) + numbers(1, 5, 2, 100, -32768, 3) + b"x" * 50)
    write("records", "blocks", bytes([0x1D, 0, 6]) + numbers(1, 600, 599, 2, 700, 1) + table)


def board_seeds():
    sep = b"\xfe\xff\xfe"
    listings = [
        listing("Files of A", 1, 12),
        listing("Files of B", 100, 4),
        b"%C:\\FILES\\SUB\\TRELK\\C.TXT.TKL\r\n" + crlf([listing_line("KEEP.ZIP", "5000", "02-01-94", "Kept")]),
        listing("Files of D", 200, 3),
        listing("Uploads", 500, 3),
    ]
    table = (conference("Main Board", "C:\\FILES\\UPLOAD.TXT", "D:\\B.TXT", "C:\\BBS\\DIRS1.TXT",
                        "C:\\BBS\\DIRS1.LST")
             + conference("Games", "", "", "C:\\BBS\\DIRS2.TXT", "DIRS2.LST"))
    dirs1 = dir_record("C:\\FILES\\A.TXT", "First directory") + dir_record("..\\FILES\\SUB\\C.TXT", "Sub")
    dirs2 = dir_record("D.TXT", "Main directory") + dir_record("d:\\b.txt", "B again")

    def board(config, selection, tail=b"", head=b"All files\r\n", lists=listings, t=table):
        return sep.join([config, selection, t, dirs1, dirs2] + lists + [head, tail])

    write("board_run", "all-on", board(config_record(), b"XY"))
    write("board_run", "no-backups", board(config_record(options=b"YYYYY YN"), b"YX"))
    write("board_run", "options-off", board(config_record(options=b"NNNNN NN"), b"X"))
    write("board_run", "tail", board(config_record(), b"X", tail=b"west"))
    write("board_run", "odd-records", board(config_record()[:100], b"XYx ", t=table[:200],
                                            lists=[b"\x1a", b"\xff", b"a\nb\r\n", b"", b"x" * 300]))
    write("board_run", "no-config", sep.join([b"", b"XY", table]))
    # Pages that fill up, a listing that already carries its include line.
    paged = [listing("Many files", 1, 150), listings[1],
             b"%C:\\FILES\\SUB\\TRELK\\C.TXT.TKL\r\n" + listing("Sub", 300, 2),
             b"%TRELK\\D.TXT.TKL\r\n" + listing("Included", 400, 70), listings[4]]
    dirs1_direct = dir_record("C:\\FILES\\A.TXT", "Many") + dir_record("C:\\FILES\\SUB\\C.TXT", "Sub")
    write("board_run", "pages", sep.join([config_record(), b"XYX", table, dirs1_direct, dirs2]
                                         + paged + [b"All files\r\n", b""]))
    # A line over 32,766 characters in a listing.
    long_line = [listings[0] + b"LONG.ZIP" + b"x" * 33000 + b"\r\n"] + listings[1:]
    write("board_run", "long-line", board(config_record(), b"X", lists=long_line))


if __name__ == "__main__":
    text_reader_seeds()
    listing_copy_seeds()
    listing_line_seeds()
    config_seeds()
    records_seeds()
    board_seeds()
