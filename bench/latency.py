"""Start to first frame and key to screen of the whole program on a pseudo-terminal.

For each binary, round by round: the time from the start of the process to
the first intro frame it writes (at 80x25 cells, in each graphics mode), and, once a
key has ended the intro and the role menu stands still, the time from
writing an arrow key to the first byte of the screen's answer, over a run of
moves up and down. Also the peak resident memory of the run (VmHWM).
Medians.

  python3 bench/latency.py [--rounds N] BINARY...
"""
import argparse
import os
import re
import signal
import statistics
import sys
import time

import readme_table
from intro_cpu import spawn, taking_turns


def read_until(terminal, fd, done, timeout):
    """Reads (answering) until done(data) or the timeout; returns (data,
    seconds)."""
    start = time.monotonic()
    data = b""
    while time.monotonic() - start < timeout:
        more = terminal.read(fd, 0.005)
        if more is None:
            break
        data += more
        if more and done(data):
            break
    return data, time.monotonic() - start


def quiet(terminal, fd, seconds):
    """Reads (answering) until nothing has come for `seconds`."""
    while terminal.read(fd, seconds):
        pass


def peak_kb(pid):
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


FIRST_FRAME = {
    "kitty": lambda d: b"\x1b_Ga=T" in d,
    "sixel": lambda d: re.search(rb"\x1bP[0-9;]*q", d) is not None,
    "braille": lambda d: re.search(rb"\xe2[\xa0-\xa3]", d) is not None,
}


def run(binary, mode, moves):
    start = time.monotonic()
    pid, fd, terminal = spawn(binary, mode)
    _, _ = read_until(terminal, fd, FIRST_FRAME[mode], 10)
    first_frame = time.monotonic() - start
    os.write(fd, b" ")  # ends the intro
    quiet(terminal, fd, 0.3)
    answers = []
    for k in range(moves):
        os.write(fd, b"\x1b[B" if k % 2 == 0 else b"\x1b[A")
        data, seconds = read_until(terminal, fd, lambda d: len(d) > 0, 2)
        if data:
            answers.append(seconds)
        quiet(terminal, fd, 0.05)
    peak = peak_kb(pid)
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    os.close(fd)
    return first_frame, statistics.median(answers) if answers else float("nan"), peak


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--moves", type=int, default=20)
    parser.add_argument("--modes", default="kitty,sixel,braille")
    parser.add_argument("--readme", help="write the last binary's table into this README")
    parser.add_argument("binaries", nargs="+")
    args = parser.parse_args()
    modes = args.modes.split(",")
    results = taking_turns(args.binaries, modes, args.rounds,
                           lambda binary, mode: run(binary, mode, args.moves))
    table = ["| mode | start to the first intro frame | key to screen | peak RSS |",
             "|---|---|---|---|"]
    for mode in modes:
        for binary in args.binaries:
            rs = results[(binary, mode)]
            first = statistics.median(r[0] for r in rs) * 1000
            key = statistics.median(r[1] for r in rs) * 1000
            peak = statistics.median(r[2] for r in rs) / 1024
            print(f"{mode:8s}{binary}: start to first intro frame {first:.1f} ms, key to screen "
                  f"{key:.2f} ms, peak RSS {peak:.1f} MB (medians of {args.rounds})")
        table.append(f"| {mode} | {first:.1f} ms | {key:.2f} ms | {peak:.1f} MB |")
    table += readme_table.measured(f"{args.rounds} rounds")
    if args.readme:
        readme_table.write(args.readme, "latency", table)


if __name__ == "__main__":
    sys.exit(main())
