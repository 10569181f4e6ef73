"""A pseudo-terminal of 80x25 cells that answers the program's queries.

What the benchmarks start zyrapp on: the size an 80x25 terminal reports
(rows, columns, then width and height in pixels, in struct winsize's
order: 614x384 for cells of 7.68x15.36 pixels), and a reader that answers
what a terminal answers, the device-attributes query that ends every intro
frame included, so that the program paces its frames as it does for a
person.

  pid, fd, terminal = spawn(argv)
  data = terminal.read(fd, timeout)   # answers what it read
"""
import atexit
import fcntl
import os
import pty
import select
import shutil
import struct
import subprocess
import tempfile
import termios

ROWS, COLUMNS, WIDTH_PX, HEIGHT_PX = 25, 80, 614, 384

# What an xterm with sixel answers; kitty's query goes unanswered, as there.
ANSWERS = [
    (b"\x1b[c", b"\x1b[?62;4;22c"),
    (b"\x1b[16t", b"\x1b[6;15;8t"),
    (b"\x1bP$qm\x1b\\", b"\x1bP1$r48:2:1:2:3m\x1b\\"),
    (b"\x1b[6n", b"\x1b[1;1R"),
]
LONGEST = max(len(q) for q, _ in ANSWERS)


class Terminal:
    def __init__(self):
        self.tail = b""
        self.queries = 0

    def answer(self, fd, data):
        """Writes the answers to the queries in `data` (a query cut in two
        by the reads is found whole)."""
        buf = self.tail + data
        found = []
        for query, reply in ANSWERS:
            at = buf.find(query)
            while at >= 0:
                if at + len(query) > len(self.tail):
                    found.append((at, reply))
                at = buf.find(query, at + 1)
        for _, reply in sorted(found):
            self.queries += 1
            try:
                os.write(fd, reply)
            except OSError:
                pass
        self.tail = buf[-(LONGEST - 1):]

    def read(self, fd, timeout):
        """What arrives within `timeout` seconds (b"" when nothing did),
        its queries answered; None once the program has gone."""
        ready, _, _ = select.select([fd], [], [], timeout)
        if not ready:
            return b""
        try:
            data = os.read(fd, 1 << 16)
        except OSError:
            return None
        if not data:
            return None
        self.answer(fd, data)
        return data


def spawn(argv, env=None, cwd=None):
    """Starts argv on a fresh pseudo-terminal of 80x25 cells, in a session
    of its own; returns its pid, the terminal's side and the answering
    reader. Started as subprocess starts a program (vfork and exec), so
    that the start measured is the program's and not a copy of this
    interpreter's."""
    # The size is set before the program runs, so that its first look at
    # the window finds it.
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ,
                struct.pack("HHHH", ROWS, COLUMNS, WIDTH_PX, HEIGHT_PX))
    environment = dict(os.environ)
    environment["TERM"] = "xterm-256color"
    environment.pop("COLORTERM", None)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"):
        environment.pop(name, None)
    environment.update(env or {})
    # The program runs in a folder of its own (cwd, or one made here), so
    # that its logo file and application never land where the benchmark was
    # started.
    argv = list(argv)
    if "/" in argv[0]:
        argv[0] = os.path.abspath(argv[0])
    proc = subprocess.Popen(argv, stdin=slave, stdout=slave, stderr=slave, env=environment,
                            cwd=cwd or _folder(), start_new_session=True)
    os.close(slave)
    # Held, so that subprocess never reaps it: the caller waits for it by
    # its pid.
    _STARTED.append(proc)
    return proc.pid, master, Terminal()


_STARTED = []
_FOLDER = []


def _folder():
    """The folder every program started here runs in, made on first use and
    removed when the benchmark ends."""
    if not _FOLDER:
        _FOLDER.append(tempfile.mkdtemp(prefix="zyrapp-bench-"))
        atexit.register(shutil.rmtree, _FOLDER[0], True)
    return _FOLDER[0]
