"""CPU time of `zyrapp --view` on a large file, beside libvterm fed the same bytes.

Builds one file of about 60 MB from the shared real-art corpus (each file cut
at its 1Ah byte, all of them one after the other, again and again; the
viewer refuses files past 64 MiB) and times, round by round, two whole
processes: `zyrapp --view FILE --snapshots DIR` without a terminal (the file
read through once before the screen is taken over, then drawn, then the
last screen written as text) and `zyr_vterm_view FILE`, which reads the same
file once, as the viewer does, into an 80x25 libvterm screen. User and
kernel CPU of each child; medians.

  python3 bench/view_cpu.py [--rounds N] [--megabytes M] ZYRAPP ZYR_VTERM_VIEW
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

CORPUS = Path(__file__).resolve().parent.parent.parent / "shared" / "corpus" / "ansi" / "art"


def build_file(path, size):
    pieces = []
    for f in sorted(CORPUS.rglob("*")):
        if f.is_file():
            data = f.read_bytes()
            cut = data.find(b"\x1a")
            pieces.append(data if cut < 0 else data[:cut])
    if not pieces:
        sys.exit(f"view_cpu: no corpus at {CORPUS}")
    with open(path, "wb") as out:
        written = 0
        while written < size:
            for piece in pieces:
                piece = piece[: size - written]
                out.write(piece)
                written += len(piece)
                if written == size:
                    break


def cpu_of(argv):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, env=env)
    _, status, usage = os.wait4(proc.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"view_cpu: {argv[0]} ended with {os.waitstatus_to_exitcode(status)}")
    return usage.ru_utime + usage.ru_stime


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--megabytes", type=int, default=60)
    parser.add_argument("zyrapp")
    parser.add_argument("vterm_view")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="zyr-view-") as scratch:
        art = Path(scratch) / "big.ans"
        build_file(art, args.megabytes * 1_000_000)
        ours, theirs = [], []
        for _ in range(args.rounds):
            snapshots = Path(scratch) / "snapshots"
            snapshots.mkdir(exist_ok=True)
            ours.append(cpu_of([args.zyrapp, "--view", str(art), "--snapshots", str(snapshots)]))
            theirs.append(cpu_of([args.vterm_view, str(art)]))
        a, b = statistics.median(ours), statistics.median(theirs)
        print(f"--view of a {args.megabytes} MB file: ours {a * 1000:.0f} ms CPU, "
              f"libvterm {b * 1000:.0f} ms CPU (medians of {args.rounds}), "
              f"ours is {b / a:.2f}x as fast")


if __name__ == "__main__":
    main()
