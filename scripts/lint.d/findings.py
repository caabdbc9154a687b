#!/usr/bin/env python3
"""Helpers for scripts/lint: findings against a committed baseline, and the include layers.

    findings.py baseline NAME BASELINE_FILE < findings   # fails on a finding not in the baseline
    findings.py layers ROOT LAYERS_FILE                  # fails on a new upward include

A finding is one line without its line number ("file<TAB>check<TAB>message"), so a baseline
survives edits that only move code about. The baseline is a multiset: a file listed with two
findings of one kind fails on the third.
"""
import collections
import os
import re
import sys


def read_lines(path):
    """The meaningful lines of a list file: no blank lines, no # comments."""
    with open(path, encoding="utf-8") as f:
        return [ln.rstrip("\n") for ln in f if ln.strip() and not ln.startswith("#")]


def compare(name, found, listed, listed_in, stale_fails):
    """Prints what is new and what is gone; returns whether the check passes."""
    found, listed = collections.Counter(found), collections.Counter(listed)
    new = found - listed
    gone = listed - found
    for line, n in sorted(new.items()):
        for _ in range(n):
            print(f"{name}: new: {line}")
    for line, n in sorted(gone.items()):
        for _ in range(n):
            print(f"{name}: gone (remove it from {listed_in}): {line}")
    if new:
        print(f"{name}: {sum(new.values())} new finding(s); fix them (the baseline only lists "
              f"findings that were there before the check)")
    return not new and not (gone and stale_fails)


def baseline(name, path):
    found = [ln.rstrip("\n") for ln in sys.stdin if ln.strip()]
    ok = compare(name, found, read_lines(path), path, stale_fails=False)
    print(f"{name}: {len(found)} finding(s), all in the baseline" if ok else f"{name}: FAILED")
    return ok


INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]((engine|game)/([A-Za-z0-9_]+)/[^>"]+)[>"]', re.M)


def includes(root, top):
    """(file, included header, room of the file, room included) for every engine/ or game/
    include in the files under root/top."""
    for folder, dirs, files in os.walk(os.path.join(root, top)):
        dirs.sort()
        for f in sorted(files):
            path = os.path.join(folder, f)
            rel = os.path.relpath(path, root)
            parts = rel.split(os.sep)
            room = parts[1] if len(parts) > 2 else ""
            try:
                with open(path, encoding="utf-8") as fh:
                    text = fh.read()
            except (OSError, UnicodeDecodeError):
                continue
            for m in INCLUDE.finditer(text):
                yield rel, m.group(1), room, m.group(2), m.group(3)


def layers(root, path):
    """The game/ rooms in reading order, bottom first: a room may include rooms below it.
    Today's upward includes are listed as "file -> header" and may only go away."""
    order, listed = [], []
    for line in read_lines(path):
        key, _, value = line.partition(":")
        if key.strip() == "order":
            order = value.split()
        else:
            listed.append(line.strip())
    ok = True
    for rel, header, _, top, _ in includes(root, "engine"):
        if top == "game":
            print(f"layers: engine/ includes game/: {rel} -> {header}")
            ok = False
    rooms = sorted(d for d in os.listdir(os.path.join(root, "game"))
                   if os.path.isdir(os.path.join(root, "game", d)))
    unplaced = [r for r in rooms if r not in order]
    if unplaced:
        print(f"layers: game/ room(s) not in the order in {path}: {' '.join(unplaced)}")
        ok = False
    pos = {r: i for i, r in enumerate(order)}
    upward = []
    for rel, header, room, top, to in includes(root, "game"):
        if top == "game" and room in pos and to in pos and pos[to] > pos[room]:
            upward.append(f"{rel} -> {header}")
    if not compare("layers", upward, listed, path, stale_fails=True):
        ok = False
    print(f"layers: order {' < '.join(order)}; {len(upward)} upward include(s), all listed"
          if ok else "layers: FAILED (a room includes only rooms below it in the order)")
    return ok


def main(argv):
    if len(argv) == 4 and argv[1] == "baseline":
        return baseline(argv[2], argv[3])
    if len(argv) == 4 and argv[1] == "layers":
        return layers(argv[2], argv[3])
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(0 if main(sys.argv) else 1)
