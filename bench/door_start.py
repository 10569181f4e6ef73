#!/usr/bin/env python3
"""How soon a telnet caller of the door sees its first screen, and what the
key that ends the intro costs until the menu is complete.

Starts the door (--door --telnet) on one end of a socket pair for each run;
the caller at the other end says its size and type at once and answers
every cursor-position query at once ("answers everything"), or answers
nothing. Prints the medians of RUNS runs: milliseconds from the start of
the door to the first intro frame, and the bytes from the key to the menu
screen (all that comes after the key until the line is quiet for half a
second: the logo and the menu, and any intro frame still under way).

    bench/door_start.py [BINARY] [RUNS]
"""
import os
import select
import socket
import statistics
import sys
import tempfile
import time

BINARY = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/release/zyrapp")
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 5


def run(answering):
    with tempfile.TemporaryDirectory() as spool:
        ours, theirs = socket.socketpair()
        started = time.monotonic()
        pid = os.fork()
        if pid == 0:
            os.dup2(theirs.fileno(), 0)
            os.dup2(theirs.fileno(), 1)
            null = os.open("/dev/null", os.O_WRONLY)
            os.dup2(null, 2)
            os.execv(BINARY, [BINARY, "--door", "--telnet", "--spool", spool])
        theirs.close()
        # WILL NAWS, 80x25, WILL TTYPE.
        ours.sendall(b"\xff\xfb\x1f\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0\xff\xfb\x18")
        seen = b""
        first_ms = None
        key_at = None
        menu_bytes = None
        deadline = started + 20
        quiet_since = time.monotonic()
        while time.monotonic() < deadline and menu_bytes is None:
            ready, _, _ = select.select([ours], [], [], 0.05)
            if not ready:
                if key_at is not None and time.monotonic() - quiet_since > 0.5:
                    menu_bytes = len(seen) - key_at
                continue
            quiet_since = time.monotonic()
            chunk = ours.recv(65536)
            if not chunk:
                break
            if answering:
                if b"\xff\xfa\x18\x01" in chunk:
                    ours.sendall(b"\xff\xfa\x18\x00ANSI\xff\xf0")
                ours.sendall(b"\x1b[25;80R" * chunk.count(b"\x1b[6n"))
            seen += chunk
            if first_ms is None and (b"\xdf" in seen or b"\xdc" in seen):
                first_ms = 1000 * (time.monotonic() - started)
                time.sleep(0.5)  # some intro
                ours.sendall(b"x")
                key_at = len(seen)
                continue
        ours.close()
        os.waitpid(pid, 0)
        return first_ms, menu_bytes


def main():
    print(f"{'caller':<28} {'first screen ms':>16} {'key to menu bytes':>18}")
    for answering in (True, False):
        results = [run(answering) for _ in range(RUNS)]
        first = statistics.median(r[0] for r in results if r[0] is not None)
        menu = statistics.median(r[1] for r in results if r[1] is not None)
        name = "answers everything at once" if answering else "answers nothing"
        print(f"{name:<28} {first:>16.0f} {menu:>18.0f}")


if __name__ == "__main__":
    main()
