"""The start-up goals, whole processes side by side with a bare exec.

Round by round, the binaries taking turns so that they share the machine's
load, each on the answering pseudo-terminal of 80x25 cells
(bench/pty_terminal.py):

- start to the first intro frame (braille, 256 colours given, so that no
  detection waits), against a bare exec's start to its first byte;
- the peak resident memory (ru_maxrss) of a whole terminal run: the intro,
  the role menu, every question answered with Enter, the closing screen;
- the memory of its own (PSS) of a door caller while 50 callers are in the
  intro at once, each on a socket of its own, against 50 waiting bare
  execs;
- the CPU time (user and kernel) of `zyrapp --view` of a 10 KB file of the
  real-art corpus, against libvterm's viewer of the same file.

Prints the goals with their floors and medians; --readme FILE rewrites the
table between FILE's "<!-- goals -->" and "<!-- /goals -->" lines, with
the date it was measured.

  python3 bench/goals.py [--rounds N] [--readme FILE] ZYRAPP BARE_EXEC VTERM_VIEW
"""
import argparse
import os
import re
import select
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import pty_terminal
import readme_table
from view_cpu import build_file, cpu_of

BRAILLE = re.compile(rb"\xe2[\xa0-\xa3]")
CALLERS = 50
VIEWS = 5  # views a round


def first_output(argv, seen):
    """Seconds from the fork to the output seen(data) waits for."""
    start = time.monotonic()
    pid, fd, terminal = pty_terminal.spawn(argv)
    data = b""
    while not seen(data) and time.monotonic() - start < 10:
        more = terminal.read(fd, 1)
        if more is None:
            break
        data += more
    took = time.monotonic() - start
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    os.close(fd)
    return took


def peak_kb(pid, before=0):
    """VmHWM of a running process (at least `before`); its rusage would also
    count the benchmark's own pages from before the exec."""
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return max(before, int(line.split()[1]))
    except OSError:
        pass
    return before


def whole_run_peak_kb(zyrapp, folder):
    """The peak resident memory of a whole run: a key ends the intro, Enter
    takes the first role and answers every question, and the closing
    screen. Read while it runs, every 30 ms to its end."""
    os.chdir(folder)
    pid, fd, terminal = pty_terminal.spawn(
        [zyrapp, "--graphics=braille", "--colors=256", "--seed=1996", "--date=07-04-1996"],
        cwd=folder)
    start = time.monotonic()
    while time.monotonic() - start < 1.0:
        if terminal.read(fd, 0.05) is None:
            break
    keys = b" "
    ended = None
    peak = 0
    while ended is None and time.monotonic() - start < 30:
        try:
            os.write(fd, keys)
        except OSError:
            pass
        keys = b"\r"
        until = time.monotonic() + 0.03
        while time.monotonic() < until:
            if terminal.read(fd, 0.01) is None:
                break
        peak = peak_kb(pid, peak)
        got, status, _ = os.wait4(pid, os.WNOHANG)
        if got == pid:
            ended = status
    if ended is None:
        os.kill(pid, signal.SIGKILL)
        sys.exit("goals: the whole run did not end within 30 s")
    os.close(fd)
    if os.waitstatus_to_exitcode(ended) != 0 or not Path("zyr1996.app").exists():
        sys.exit(f"goals: the whole run ended with {os.waitstatus_to_exitcode(ended)}")
    os.remove("zyr1996.app")
    return peak


def bare_peak_kb(bare):
    proc = subprocess.Popen([bare, "wait"], stdout=subprocess.PIPE)
    proc.stdout.read(1)
    peak = peak_kb(proc.pid)
    proc.kill()
    proc.wait()
    return peak


def pss_kb(pid):
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            if line.startswith("Pss:"):
                return int(line.split()[1])
    return 0


def callers_pss_kb(argv_of, folder, waiting_for):
    """The median PSS of 50 processes at once, each on a socket of its own
    that is read and answered; argv_of(n) starts the n-th with its socket as
    descriptor 3. Measured once every one has written what waiting_for(data)
    looks for, and two seconds more."""
    procs, ends, terminals, data = [], [], [], []
    try:
        for n in range(CALLERS):
            ours, theirs = socket.socketpair()
            procs.append(subprocess.Popen(
                argv_of(n), cwd=folder, stdin=subprocess.DEVNULL, stdout=theirs.fileno(),
                stderr=subprocess.DEVNULL, pass_fds=(3,),
                preexec_fn=lambda fd=theirs.fileno(): os.dup2(fd, 3)))
            theirs.close()
            ends.append(ours)
            terminals.append(pty_terminal.Terminal())
            data.append(b"")
        start = time.monotonic()
        ready_at = None
        while time.monotonic() - start < 20:
            if ready_at is None and all(waiting_for(d) for d in data):
                ready_at = time.monotonic()
            if ready_at is not None and time.monotonic() - ready_at >= 2:
                break
            readable, _, _ = select.select(ends, [], [], 0.01)
            for s in readable:
                n = ends.index(s)
                more = terminals[n].read(s.fileno(), 0)
                if more:
                    data[n] = (data[n] + more)[-4096:]
        if ready_at is None:
            sys.exit("goals: not every caller started within 20 s")
        return statistics.median(pss_kb(p.pid) for p in procs)
    finally:
        for p in procs:
            p.kill()
            p.wait()
        for s in ends:
            s.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=11)
    parser.add_argument("--readme")
    parser.add_argument("zyrapp")
    parser.add_argument("bare")
    parser.add_argument("vterm_view")
    args = parser.parse_args()
    zyrapp, bare, vterm_view = (str(Path(p).resolve()) for p in
                                (args.zyrapp, args.bare, args.vterm_view))
    results = {k: [] for k in ("start", "bare_start", "peak", "bare_peak", "pss", "bare_pss",
                               "view", "vterm", "bare_cpu")}
    here = os.getcwd()
    load = os.getloadavg()[0]  # a busy machine stretches the starts most
    with tempfile.TemporaryDirectory(prefix="zyr-goals-") as scratch:
        art = Path(scratch) / "art.ans"
        build_file(art, 10_000)
        runs = Path(scratch) / "runs"
        runs.mkdir()
        snapshots = Path(scratch) / "snapshots"
        snapshots.mkdir()
        for r in range(args.rounds):
            results["bare_start"].append(first_output([bare], lambda d: len(d) > 0))
            results["start"].append(first_output(
                [zyrapp, "--graphics=braille", "--colors=256", "--seed=1996",
                 "--date=07-04-1996"], lambda d: BRAILLE.search(d) is not None))
            results["peak"].append(whole_run_peak_kb(zyrapp, runs))
            os.chdir(here)
            results["bare_peak"].append(bare_peak_kb(bare))
            for _ in range(VIEWS):  # a few milliseconds each: more of them
                results["view"].append(cpu_of([zyrapp, "--view", str(art), "--snapshots",
                                              str(snapshots)]))
                results["vterm"].append(cpu_of([vterm_view, str(art)]))
                results["bare_cpu"].append(cpu_of([bare]))
            if r < 3:  # 50 callers at once are slow to start; three rounds
                results["pss"].append(callers_pss_kb(
                    lambda n: [zyrapp, "--door", "--raw", "--socket", "3", "--node", str(n + 1),
                               "--spool", str(runs), "--seed=1996", "--date=07-04-1996"],
                    runs, lambda d: b"\xdf" in d or b"\xdc" in d))
                results["bare_pss"].append(callers_pss_kb(lambda n: [bare, "wait"], runs,
                                                          lambda d: len(d) > 0))
    m = {k: statistics.median(v) for k, v in results.items()}
    rows = [
        ("start to the first intro frame", f"{m['start'] * 1000:.2f} ms",
         f"bare exec {m['bare_start'] * 1000:.2f} ms", f"{m['start'] / m['bare_start']:.2f}×",
         "≤ 1.5× the bare exec", m["start"] <= 1.5 * m["bare_start"]),
        ("peak RSS of a whole terminal run", f"{m['peak'] / 1024:.2f} MB",
         f"bare exec {m['bare_peak'] / 1024:.2f} MB", "", "≤ 4 MB", m["peak"] <= 4096),
        (f"a door caller's PSS, {CALLERS} at once", f"{m['pss'] / 1024:.2f} MB",
         f"bare exec {m['bare_pss'] / 1024:.2f} MB", "", "≤ 0.6 MB", m["pss"] <= 0.6 * 1024),
        ("CPU of `--view` of a 10 KB file", f"{m['view'] * 1000:.2f} ms",
         f"libvterm's viewer {m['vterm'] * 1000:.2f} ms; bare exec {m['bare_cpu'] * 1000:.2f} ms",
         f"{m['view'] / m['vterm']:.2f}×", "≤ libvterm's viewer", m["view"] <= m["vterm"]),
    ]
    table = ["| goal | zyrapp | floor, same rounds | ratio | target | met |",
             "|---|---|---|---|---|---|"]
    for what, ours, floor, ratio, target, met in rows:
        table.append(f"| {what} | {ours} | {floor} | {ratio} | {target} | {'yes' if met else 'no'} |")
    table += readme_table.measured(f"{args.rounds} rounds, {len(results['pss'])} for the callers, "
                                   f"{len(results['view'])} views; the machine's load average "
                                   f"{load:.0f} at the start on {os.cpu_count()} cores")
    print("\n".join(table))
    if args.readme:
        readme_table.write(args.readme, "goals", table)


if __name__ == "__main__":
    sys.exit(main())
