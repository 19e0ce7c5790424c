#!/usr/bin/env python3
"""Runs a command with its standard streams on a pseudo-terminal of a given
size, reads everything it shows, and prints one line on stdout:

  <exit status> <seconds from start to exit> <bytes shown> <screen>

<screen> is "status" when the command switched to the alternate screen (the
status screen was up), else "plain". The size is set on the terminal before
the command starts, so the command sees it at once. With --drain RATE the
terminal takes at most RATE bytes a second, like a slow link (an SSH session
over a modem line); the time is still the command's, from start to exit.

usage: pty_run.py [--rows N] [--cols N] [--cwd DIR] [--drain RATE] -- command [args...]
"""

import argparse
import fcntl
import os
import select
import struct
import subprocess
import sys
import termios
import time

ALTERNATE_SCREEN = b"\x1b[?1049h"


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--rows", type=int, default=25)
    p.add_argument("--cols", type=int, default=80)
    p.add_argument("--cwd", default=None)
    p.add_argument("--drain", type=int, default=0, help="bytes a second the terminal takes (0: all)")
    p.add_argument("command", nargs=argparse.REMAINDER)
    a = p.parse_args(argv)
    command = a.command[1:] if a.command and a.command[0] == "--" else a.command
    if not command:
        p.error("no command")

    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", a.rows, a.cols, 0, 0))
    start = time.monotonic()
    child = subprocess.Popen(command, cwd=a.cwd, stdin=slave, stdout=slave, stderr=slave,
                             start_new_session=True, close_fds=True)
    os.close(slave)

    shown = 0
    status_screen = False
    tail = b""
    ended = None
    chunk = 1 << 16 if a.drain <= 0 else max(64, min(4096, a.drain // 100))
    while True:
        if a.drain > 0 and ended is None:
            # Not ahead of the rate: shown bytes take shown / rate seconds.
            ahead = start + shown / a.drain - time.monotonic()
            if ahead > 0:
                time.sleep(ahead)
        if ended is None and child.poll() is not None:
            ended = time.monotonic()
        try:
            ready, _, _ = select.select([master], [], [], 1.0)
        except InterruptedError:
            continue
        if not ready:
            if child.poll() is not None:
                break
            continue
        try:
            data = os.read(master, chunk)
        except OSError:  # EIO: every slave end is closed
            break
        if not data:
            break
        shown += len(data)
        if not status_screen:
            status_screen = ALTERNATE_SCREEN in tail + data
            tail = data[-len(ALTERNATE_SCREEN):]
    status = child.wait()
    elapsed = (ended if ended is not None else time.monotonic()) - start
    os.close(master)
    print("%d %.6f %d %s" % (status, elapsed, shown, "status" if status_screen else "plain"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
