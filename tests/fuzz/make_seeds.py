#!/usr/bin/env python3
"""Seed corpora for the fuzz harnesses, made from the shipped assets.

make_seeds.py ROOT OUT writes OUT/scene (whole prefabs and small scenes cut from every shipped
scene and prefab: one object each), OUT/script (the level routes), OUT/clock (saved and
command-line date-times), OUT/store (store files in the game's own layout, made here with
Python's sqlite3), OUT/run (run codes the game recorded, whole and cut short), OUT/catalogue
(the shipped level catalogue and a few of other shapes) and OUT/clip (the shipped sound clips,
whole and their first pages).
"""
import hashlib
import json
import os
import sqlite3
import sys
from pathlib import Path

MAX_SEED = 8192  # bytes; larger seeds only slow the fuzzer down


def put(folder, data):
    folder.mkdir(parents=True, exist_ok=True)
    if isinstance(data, str):
        data = data.encode()
    (folder / hashlib.sha1(data).hexdigest()[:16]).write_bytes(data)


def objects(o):
    yield o
    for c in o.get("children", []):
        yield from objects(c)


def scene_seeds(root, out):
    files = sorted((root / "assets/scenes").glob("*.json")) + sorted((root / "assets/prefabs").glob("*.json"))
    for f in files:
        text = f.read_text()
        if len(text) <= MAX_SEED:
            put(out, text)
        doc = json.loads(text)
        tops = doc.get("objects", []) if "objects" in doc else [doc]
        for top in tops:
            for o in objects(top):
                one = json.dumps({"objects": [o]}, separators=(",", ":"))
                if len(one) <= MAX_SEED:
                    put(out, one)


def script_seeds(root, out):
    for f in sorted((root / "assets/routes").glob("*.input")):
        data = f.read_bytes()
        put(out, data[:MAX_SEED])
    # No route plays by pad or by the menu keys: a seed of each line they may write.
    put(out, "0 pad connect playstation\n1 pad A down\n2 pad A up\n3 pad axis leftx -0.75\n"
             "4 pad axis lefty 1\n5 pad Start down\n6 key down Enter\n7 key up Escape\n"
             "8 pad disconnect\n")


def clock_seeds(out):
    for t in ["03/07/2021 18:45:02", "12/31/9999 23:59:59", "1/1/0001", "02/29/2024 00:00:00",
              "2026-12-22T10:00:00Z", "2026-12-22T10:00:00+00:00", "2026-12-22", "0001-01-01T00:00:00Z"]:
        put(out, t)


def run_seeds(root, out):
    # Codes of runs the game recorded on levels 1 and 5, and a few that must be refused.
    for line in (root / "tests" / "fuzz" / "run_seeds.txt").read_text().split():
        put(out, line)
        put(out, line[: len(line) // 2])
    for t in ["", "run=", "RwE", "https://example.org/#run=RwEB"]:
        put(out, t)


def clip_seeds(root, out):
    # The shipped clips (the short ones whole; each one's first pages), and a WAV header.
    for folder in ("sounds", "music"):
        for f in sorted((root / "assets" / folder).glob("*.ogg")):
            data = f.read_bytes()
            if len(data) <= 4096:
                put(out, data)
            put(out, data[:4096])
    put(out, b"RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x40\x1f\x00\x00"
             b"\x40\x1f\x00\x00\x01\x00\x08\x00data\x00\x00\x00\x00")


def store_seeds(out):
    out.mkdir(parents=True, exist_ok=True)
    for n, rows in enumerate([[], [("Coins", "int", 12), ("XP", "float", 3.5), ("ActiveChar", "string", "Beta"),
                                   ("DateTime", "string", "03/07/2021 18:45:02")]]):
        path = out / f"tmp{n}.db"
        db = sqlite3.connect(path)
        db.execute("CREATE TABLE store (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL CHECK"
                   " (type = 'int' OR type = 'float' OR type = 'string'), value) WITHOUT ROWID")
        db.executemany("INSERT INTO store VALUES (?, ?, ?)", rows)
        db.commit()
        db.close()
        data = path.read_bytes()
        path.unlink()
        put(out, data)


def catalogue_seeds(root, out):
    put(out, (root / "assets/levels.json").read_bytes())
    for text in ['{"worlds": [{"levels": [[1, 45], 136]}, {"levels": [[46, 90]]}]}',
                 '{"worlds": [{"levels": [7, 3, [10, 12]], "style": 2}]}',
                 '{"worlds": [{"levels": [1]}, {"levels": [1]}]}']:
        put(out, text)


def main():
    root, out = Path(sys.argv[1]), Path(sys.argv[2])
    scene_seeds(root, out / "scene")
    script_seeds(root, out / "script")
    clock_seeds(out / "clock")
    store_seeds(out / "store")
    run_seeds(root, out / "run")
    catalogue_seeds(root, out / "catalogue")
    clip_seeds(root, out / "clip")


if __name__ == "__main__":
    main()
