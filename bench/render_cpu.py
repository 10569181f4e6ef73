"""CPU time of `zyrapp --render` over the corpus's 600 art files, beside ansilove.

Round by round, each art file of the shared corpus is drawn into a PNG
picture by `zyrapp --render OUT.png FILE` and by `ansilove -q -o OUT.png
FILE` (with -i where the file's SAUCE record asks for iCE colours, which
--render honours of itself), the two one after the other for each file.
User and kernel CPU of every child, summed over the corpus; medians of the
rounds, with the pictures' total size.

  python3 bench/render_cpu.py [--rounds N] ZYRAPP
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

CORPUS = Path(__file__).resolve().parent.parent.parent / "shared" / "corpus" / "ansi" / "art"


def asks_for_ice(path):
    data = path.read_bytes()
    return len(data) >= 128 and data[-128:-121] == b"SAUCE00" and (data[-23] & 1) == 1


def cpu_of(argv):
    proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"render_cpu: {argv} ended with {os.waitstatus_to_exitcode(status)}")
    return usage.ru_utime + usage.ru_stime


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("zyrapp")
    args = parser.parse_args()
    files = sorted(f for f in CORPUS.rglob("*") if f.is_file())
    if not files:
        sys.exit(f"render_cpu: no corpus at {CORPUS}")
    ice = {f: asks_for_ice(f) for f in files}
    with tempfile.TemporaryDirectory(prefix="zyr-render-") as scratch:
        out = str(Path(scratch) / "piece.png")
        ours, theirs = [], []
        ours_bytes = theirs_bytes = 0
        for _ in range(args.rounds):
            a = b = 0.0
            ours_bytes = theirs_bytes = 0
            for f in files:
                a += cpu_of([args.zyrapp, "--render", out, str(f)])
                ours_bytes += os.path.getsize(out)
                b += cpu_of(["ansilove", "-q", "-o", out] + (["-i"] if ice[f] else []) + [str(f)])
                theirs_bytes += os.path.getsize(out)
            ours.append(a)
            theirs.append(b)
        a, b = statistics.median(ours), statistics.median(theirs)
        print(f"--render of the {len(files)} art files: ours {a:.2f} s CPU, "
              f"ansilove {b:.2f} s CPU (medians of {args.rounds}), ours is {b / a:.2f}x as fast; "
              f"pictures {ours_bytes / 1e6:.1f} MB against {theirs_bytes / 1e6:.1f} MB")


if __name__ == "__main__":
    main()
