"""CPU time per intro frame of the whole program, as a terminal sees it.

Runs each given zyrapp binary on a pseudo-terminal of 80x25 cells (614x384
pixels for sixel, as a terminal with 7.68x15.36-pixel cells reports them)
that answers the frames' queries (bench/pty_terminal.py) in each graphics
mode, reads its output as fast as it comes, and takes the
CPU time the process used (all its threads, user and kernel) between one
second and six seconds into the intro, divided by the frames it sent in that
time. Several rounds; the binaries take turns within each round so that they
share the machine's load. Prints the medians side by side.

  python3 bench/intro_cpu.py [--rounds N] [--seconds S] [--modes M,...] BINARY...
"""
import argparse
import os
import re
import statistics
import sys
import time

import pty_terminal
import readme_table

MODES = ["kitty", "sixel", "braille"]
FPS = 35


def cpu_ns(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except OSError:
            pass
    return total


def frame_count(mode, data):
    if mode == "kitty":
        return data.count(b"\x1b_Ga=T")
    if mode == "sixel":
        # The introducer with or without its parameters.
        return len(re.findall(rb"\x1bP[0-9;]*q", data))
    return None


def spawn(binary, mode):
    """Starts `binary` in graphics mode `mode` on the answering
    pseudo-terminal of 80x25 cells; returns its pid, the terminal's side and
    the reader that answers."""
    return pty_terminal.spawn([binary, f"--graphics={mode}", "--colors=256", "--seed=1996",
                               "--date=07-04-1996"])


def run(binary, mode, warmup, seconds):
    pid, fd, terminal = spawn(binary, mode)
    start = time.monotonic()
    chunks = []
    marks = {}
    while True:
        now = time.monotonic() - start
        if "from" not in marks and now >= warmup:
            marks["from"] = (cpu_ns(pid), sum(map(len, chunks)), now)
        if now >= warmup + seconds:
            marks["to"] = (cpu_ns(pid), sum(map(len, chunks)), now)
            break
        data = terminal.read(fd, 0.01)
        if data is None:
            break
        chunks.append(data)
    os.kill(pid, 9)
    os.waitpid(pid, 0)
    os.close(fd)
    data = b"".join(chunks)
    (cpu0, at0, t0), (cpu1, at1, t1) = marks["from"], marks["to"]
    window = data[at0:at1]
    frames = frame_count(mode, window)
    if frames is None:
        frames = round((t1 - t0) * FPS)
    return (cpu1 - cpu0) / 1e6 / max(frames, 1), len(window) / max(frames, 1)


def taking_turns(binaries, modes, rounds, measure):
    """measure(binary, mode) for every pair, `rounds` times, the binaries
    taking turns so that they share the machine's load alike; the results
    by (binary, mode)."""
    results = {(b, m): [] for b in binaries for m in modes}
    for _ in range(rounds):
        for mode in modes:
            for binary in binaries:
                results[(binary, mode)].append(measure(binary, mode))
    return results


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--seconds", type=float, default=5.0)
    parser.add_argument("--modes", default=",".join(MODES))
    parser.add_argument("--readme", help="write the last binary's table into this README")
    parser.add_argument("binaries", nargs="+")
    args = parser.parse_args()
    modes = args.modes.split(",")
    results = taking_turns(args.binaries, modes, args.rounds,
                           lambda binary, mode: run(binary, mode, 1.0, args.seconds))
    table = ["| mode | bytes a frame | CPU a frame | target |", "|---|---|---|---|"]
    for mode in modes:
        line = [f"intro {mode:8s}"]
        for binary in args.binaries:
            ms = statistics.median(r[0] for r in results[(binary, mode)])
            size = statistics.median(r[1] for r in results[(binary, mode)])
            line.append(f"{binary}: {ms:.3f} ms CPU, {size / 1024:.1f} KB a frame")
        print("; ".join(line))
        name = "braille, 256 colours" if mode == "braille" else mode
        table.append(f"| {name} | {size / 1024:.1f} KB | {ms:.3f} ms | 0.3 ms |")
    table += readme_table.measured(f"{args.rounds} rounds of {args.seconds:g} s")
    if args.readme:
        readme_table.write(args.readme, "intro_cpu", table)


if __name__ == "__main__":
    sys.exit(main())
