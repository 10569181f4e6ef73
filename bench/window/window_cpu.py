#!/usr/bin/env python3
"""The window's cost as a desktop sees it: the whole zyrapp process (every
thread, SDL's and the libraries' included) on an X server of its own (Xvfb,
with openbox as the window manager where it is installed).

  bench/window/window_cpu.py [ZYRAPP] [--rounds N]

Prints, for the way of drawing the program picks by itself and, side by
side, for SDL's OpenGL renderer (Mesa's llvmpipe on a machine without a
graphics card, what SDL would pick):
  - CPU per intro frame (target: at most 1 ms at 720x400; 1440x800 too),
  - CPU idle at the menu, as a share of one core (target: at most 1 %),
  - CPU with the window minimised during the intro (target: under 0.5 %),
  - the process's threads and its wake-ups a second at the menu.
CPU is the whole process's, from /proc/<pid> (every thread's schedstat); wake-ups are the voluntary and
involuntary context switches of every thread (/proc/<pid>/task/*/status).
Medians over the rounds.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

TICK = os.sysconf("SC_CLK_TCK")
FPS = 35


def cpu_seconds(pid):
    # Every thread's time on a CPU in nanoseconds (schedstat), finer than
    # the clock ticks of /proc/<pid>/stat; the ticks of the whole process,
    # threads that ended included, where they say more.
    ns = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                ns += int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = (int(fields[11]) + int(fields[12])) / TICK
    return max(ns / 1e9, ticks)


def switches(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/status") as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
        except FileNotFoundError:
            pass
    return total


def threads(pid):
    names = []
    for task in sorted(os.listdir(f"/proc/{pid}/task")):
        try:
            with open(f"/proc/{pid}/task/{task}/comm") as f:
                names.append(f.read().strip())
        except FileNotFoundError:
            pass
    return names


def measure(pid, seconds):
    """CPU share of one core and wake-ups a second over `seconds`."""
    c0, s0, t0 = cpu_seconds(pid), switches(pid), time.monotonic()
    time.sleep(seconds)
    c1, s1, t1 = cpu_seconds(pid), switches(pid), time.monotonic()
    return (c1 - c0) / (t1 - t0), (s1 - s0) / (t1 - t0)


class XServer:
    def __init__(self, size):
        r, w = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", size + "x24", "-nolisten", "tcp"],
            pass_fds=[w], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        number = b""
        while not number.endswith(b"\n"):
            c = os.read(r, 1)
            if not c:
                break
            number += c
        os.close(r)
        self.display = ":" + number.decode().strip()
        self.wm = None
        if shutil.which("openbox"):
            self.wm = subprocess.Popen(["openbox"], env=dict(os.environ, DISPLAY=self.display),
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(0.5)

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=self.display),
                              capture_output=True, text=True, timeout=30).stdout.strip()

    def stop(self):
        for p in (self.wm, self.proc):
            if p is not None:
                p.terminate()
                p.wait()


def one_round(binary, server, renderer):
    folder = tempfile.mkdtemp(prefix="zyrwindowcpu.")
    env = dict(os.environ, DISPLAY=server.display, SDL_AUDIODRIVER="dummy")
    env.pop("WAYLAND_DISPLAY", None)
    env.pop("SDL_VIDEODRIVER", None)
    env.pop("SDL_RENDER_DRIVER", None)
    if renderer:
        env["SDL_RENDER_DRIVER"] = renderer
    app = subprocess.Popen([binary, "--window"], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wid = server.xdotool("search", "--sync", "--pid", str(app.pid), "--name", "^zyrapp").split()[0]
        time.sleep(1.0)  # past the start
        intro, _ = measure(app.pid, 4.0)
        names = threads(app.pid)
        server.xdotool("windowminimize", "--sync", wid)
        time.sleep(0.5)
        hidden, _ = measure(app.pid, 5.0)
        server.xdotool("windowactivate", "--sync", wid)
        server.xdotool("key", "--window", wid, "x")
        time.sleep(1.0)
        menu, wakeups = measure(app.pid, 6.0)
        return intro * 1000 / FPS, menu * 100, hidden * 100, wakeups, names
    finally:
        app.kill()
        app.wait()
        shutil.rmtree(folder, ignore_errors=True)


def main():
    args = sys.argv[1:]
    rounds = 3
    if "--rounds" in args:
        i = args.index("--rounds")
        rounds = int(args[i + 1])
        del args[i:i + 2]
    binary = os.path.abspath(args[0] if args else "build/bench/zyrapp")
    # The first window takes the largest whole scale that fits: 720x400 on
    # the smaller screen, 1440x800 on the larger.
    for size, frame in (("1280x1024", "720x400"), ("1920x1080", "1440x800")):
        report(binary, rounds, size, frame)


def report(binary, rounds, size, frame):
    server = XServer(size)
    ways = [("as picked", None), ("SDL opengl", "opengl")]
    results = {name: [] for name, _ in ways}
    try:
        # Rounds taken in turn, so that both ways share the machine's load.
        for _ in range(rounds):
            for name, renderer in ways:
                results[name].append(one_round(binary, server, renderer))
    finally:
        server.stop()
    print(f"window {frame}, whole process, Xvfb {size}"
          f"{' + openbox' if shutil.which('openbox') else ''}, median of {rounds}")
    print(f"{'':12} {'ms CPU/intro frame':>19} {'% core at menu':>15} {'% core minimised':>17} "
          f"{'wake-ups/s menu':>16} {'threads':>8}")
    for name, _ in ways:
        rows = results[name]
        med = [statistics.median(r[i] for r in rows) for i in range(4)]
        print(f"{name:12} {med[0]:19.3f} {med[1]:15.2f} {med[2]:17.3f} {med[3]:16.0f} "
              f"{len(rows[-1][4]):8}")
    picked, gl = (statistics.median(r[0] for r in results[n]) for n, _ in ways)
    print(f"intro frame: {picked:.3f} ms as picked, {gl / picked:.1f}x less than opengl")
    print("threads as picked:", " ".join(results[ways[0][0]][-1][4]))
    print()


if __name__ == "__main__":
    main()
