"""Writes a benchmark's table into the README, between its two marker lines
("<!-- NAME -->" and "<!-- /NAME -->"), so that figures are never typed by
hand."""
import datetime
import sys
from pathlib import Path


def write(readme, name, lines):
    path = Path(readme)
    text = path.read_text()
    begin, end = f"<!-- {name} -->\n", f"<!-- /{name} -->\n"
    if begin not in text or end not in text:
        sys.exit(f"{path} has no {begin.strip()} ... {end.strip()} lines")
    head, rest = text.split(begin, 1)
    _, tail = rest.split(end, 1)
    path.write_text(head + begin + "\n".join(lines) + "\n" + end + tail)


def measured(what):
    """The line under a table: when, by what and of how many rounds."""
    return ["", f"Measured {datetime.date.today().isoformat()} by `bench/run` (medians of {what})."]
