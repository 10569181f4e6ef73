"""CPU time per intro frame of the whole door, as a BBS caller's terminal sees it.

Runs each given zyrapp binary as a stdio door (`zyrapp --door`) on a
pseudo-terminal of 80x25 cells whose side answers every cursor-position
query as an 80x25 ANSI terminal would, so that frames are never held back.
The door sends the intro in code page 437 half blocks, one query after each
frame. Takes the CPU time of the process (all its threads, user and kernel)
between one second and six seconds into the intro, divided by the frames
(queries) sent in that time. Several rounds; the binaries take turns within
each round. Prints the medians side by side.

  python3 bench/door_intro_cpu.py [--rounds N] [--seconds S] BINARY...
"""
import argparse
import os
import pty
import select
import statistics
import struct
import sys
import tempfile
import termios
import time
import fcntl

QUERY = b"\x1b[6n"
ANSWER = b"\x1b[25;80R"


def cpu_ns(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except OSError:
            pass
    return total


def run(binary, spool, warmup, seconds):
    pid, fd = pty.fork()
    if pid == 0:
        os.execv(binary, [binary, "--door", "--spool", spool])
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    start = time.monotonic()
    queries = 0
    tail = b""
    marks = {}
    while True:
        now = time.monotonic() - start
        if "from" not in marks and now >= warmup:
            marks["from"] = (cpu_ns(pid), queries)
        if now >= warmup + seconds:
            marks["to"] = (cpu_ns(pid), queries)
            break
        ready, _, _ = select.select([fd], [], [], 0.01)
        if not ready:
            continue
        try:
            data = tail + os.read(fd, 1 << 16)
        except OSError:
            break
        count = data.count(QUERY)
        queries += count
        tail = data[-(len(QUERY) - 1):]
        if tail.count(QUERY[:1]) == 0:
            tail = b""
        for _ in range(count):
            os.write(fd, ANSWER)
    os.kill(pid, 9)
    os.waitpid(pid, 0)
    os.close(fd)
    (cpu0, q0), (cpu1, q1) = marks["from"], marks["to"]
    return (cpu1 - cpu0) / 1e6 / max(q1 - q0, 1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--seconds", type=float, default=5.0)
    parser.add_argument("binaries", nargs="+")
    args = parser.parse_args()
    results = {b: [] for b in args.binaries}
    with tempfile.TemporaryDirectory(prefix="zyr-door-intro-") as spool:
        for _ in range(args.rounds):
            for binary in args.binaries:
                results[binary].append(run(binary, spool, 1.0, args.seconds))
    line = ["door intro, half blocks"]
    for binary in args.binaries:
        line.append(f"{binary}: {statistics.median(results[binary]):.3f} ms CPU a frame")
    print("; ".join(line))


if __name__ == "__main__":
    sys.exit(main())
