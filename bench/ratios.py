"""Prints the ratios between benchmarks measured side by side in one run.

Pairs are named in PAIRS as (ours, theirs, what is compared); the medians of
the repeated runs are compared.
"""
import json
import sys

PAIRS = [
    ("RendererOnCorpus/OneBuffer", "LibvtermOnCorpus/OneBuffer",
     "ANSI renderer vs libvterm, real-art corpus, the whole corpus in one buffer"),
    ("RendererOnCorpus/WholeFile", "LibvtermOnCorpus/WholeFile",
     "ANSI renderer vs libvterm, real-art corpus, whole file per call"),
    ("RendererOnCorpus/OneByte", "LibvtermOnCorpus/OneByte",
     "ANSI renderer vs libvterm, real-art corpus, one byte per call"),
    ("RendererOnCorpus/Viewer", "LibvtermOnCorpus/Viewer",
     "ANSI renderer vs libvterm, real-art corpus, the viewer's path (each file read once, drawn whole)"),
]


def medians(path):
    with open(path) as f:
        data = json.load(f)
    out = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name") == "median":
            out[b["run_name"]] = b
    return out


def main():
    m = medians(sys.argv[1])
    for ours, theirs, label in PAIRS:
        if ours in m and theirs in m:
            a, b = m[ours], m[theirs]
            ratio = b["cpu_time"] / a["cpu_time"]
            print(f"{label}: ours {a['cpu_time']:.2f} {a['time_unit']}, "
                  f"theirs {b['cpu_time']:.2f} {b['time_unit']} (median CPU time), "
                  f"ours is {ratio:.2f}x as fast")
    if "FileReadingOnCorpus" in m:
        b = m["FileReadingOnCorpus"]
        print(f"the files read alone, as the viewer loads the corpus: "
              f"{b['cpu_time']:.2f} {b['time_unit']} (median CPU time)")
    for name, b in sorted(m.items()):
        if "bytes_per_frame" in b:
            print(f"{name}: {b['bytes_per_frame']:.0f} bytes a frame, "
                  f"{b['cpu_time']:.3f} {b['time_unit']} CPU")
        for colours in ("16", "256"):
            ours, theirs = b.get("bytes_" + colours), b.get("ncurses_" + colours)
            if ours is not None and theirs:
                print(f"{name}, {colours} colours: ours {ours:.0f} bytes, ncurses {theirs:.0f} "
                      f"bytes, {ours / theirs:.2f}x the size")


if __name__ == "__main__":
    main()
