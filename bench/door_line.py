#!/usr/bin/env python3
"""The door on a slow line: from the key that ends the intro to the finished
menu, through a relay that passes the door's bytes at 2,400 or 9,600 bps
(ten bits a byte, as a modem line with 8N1), with the caller answering every
cursor-position query or none.

The door (--door --raw --socket 3) writes to a socket whose far end, the
relay, holds a small receive buffer and reads no faster than the line's
speed, so the door's unsent queue is the line's, as on a modem. The caller
lets the intro run for 5 s, presses a key, and waits for the menu's last
byte (the cursor put behind the highlighted row). Prints the medians of
RUNS runs, side by side with the time the menu screen's bytes alone take
at that speed (the floor), and the ratio.

    bench/door_line.py [BINARY] [RUNS]
"""
import os
import select
import socket
import statistics
import sys
import tempfile
import time

BINARY = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/release/zyrapp")
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 3
MENU_END = b"\x1b[8;21H"  # the cursor behind Courier: the menu is complete


def menu_bytes():
    """The menu screen's bytes on a fast line (the floor's size)."""
    with tempfile.TemporaryDirectory() as spool:
        ours, theirs = socket.socketpair()
        pid = spawn(theirs, spool)
        seen, key_at, start = b"", None, time.monotonic()
        while time.monotonic() - start < 10:
            ready, _, _ = select.select([ours], [], [], 0.05)
            if not ready:
                continue
            chunk = ours.recv(65536)
            if not chunk:
                break
            ours.sendall(b"\x1b[25;80R" * chunk.count(b"\x1b[6n"))
            seen += chunk
            if key_at is None and time.monotonic() - start > 1:
                ours.sendall(b"x")
                key_at = len(seen)
            elif key_at is not None and MENU_END in seen[key_at:]:
                break
        ours.close()
        os.waitpid(pid, 0)
        return len(seen) - key_at


def spawn(sock, spool):
    pid = os.fork()
    if pid == 0:
        if sock.fileno() == 3:
            os.set_inheritable(3, True)
        else:
            os.dup2(sock.fileno(), 3)
        null = os.open("/dev/null", os.O_RDWR)
        for fd in (0, 1, 2):
            os.dup2(null, fd)
        os.execv(BINARY, [BINARY, "--door", "--raw", "--socket", "3", "--spool", spool])
    sock.close()
    return pid


def run(bps, answering):
    rate = bps / 10  # bytes a second
    with tempfile.TemporaryDirectory() as spool:
        door_side, relay_in = socket.socketpair()
        relay_in.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1024)
        door_side.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 1024)
        pid = spawn(door_side, spool)
        seen, key_at, key_time = b"", None, None
        start = time.monotonic()
        sent_at = start  # the line's clock: when its last byte went
        result = None
        while time.monotonic() - start < 300:
            ready, _, _ = select.select([relay_in], [], [], 0.01)
            if not ready:
                pass
            else:
                # One small piece at the line's pace.
                now = time.monotonic()
                if now < sent_at:
                    time.sleep(sent_at - now)
                chunk = relay_in.recv(16)
                if not chunk:
                    break
                sent_at = max(sent_at, time.monotonic()) + len(chunk) / rate
                if answering and b"\x1b[6n" in (seen[-3:] + chunk):
                    relay_in.sendall(b"\x1b[25;80R")
                seen += chunk
            if key_at is None and time.monotonic() - start > 5:
                relay_in.sendall(b"x")
                key_at, key_time = len(seen), time.monotonic()
            elif key_at is not None and MENU_END in seen[key_at:]:
                result = max(sent_at, time.monotonic()) - key_time
                break
        relay_in.close()
        os.waitpid(pid, 0)
        return result


def main():
    floor_bytes = menu_bytes()
    print(f"menu screen: {floor_bytes} bytes")
    print(f"{'line':<10} {'caller':<16} {'key to menu s':>14} {'floor s':>8} {'ratio':>6}")
    for bps in (9600, 2400):
        floor = floor_bytes / (bps / 10)
        for answering in (True, False):
            times = [t for t in (run(bps, answering) for _ in range(RUNS)) if t is not None]
            name = "answers" if answering else "answers nothing"
            if not times:
                print(f"{bps:<10} {name:<16} {'no menu':>14} {floor:>8.1f}")
                continue
            t = statistics.median(times)
            print(f"{bps:<10} {name:<16} {t:>14.1f} {floor:>8.1f} {t / floor:>6.2f}")


if __name__ == "__main__":
    main()
