#!/usr/bin/env python3
"""Mutation fuzzer for the level map converter.

Takes the shipped maps (levels/maps/*.tmj), breaks them at random (a value swapped for one of
another type or an absurd number, a key dropped, an object doubled, deep nesting, bytes cut or
flipped, or one number pushed to the game's limits) and runs the converter's command line on each, in this process. Every run must end in
exit code 0 or 1, never an exception; every error line must read "level map error: MAP: ...";
a scene that is written must be strict JSON (no NaN, no Infinity) with every number as the game
takes it (within 1e9, positions within 1e6).

    fuzz_convert.py [--runs N] [--seed S]     N runs (default 2000) from seed S (default 1)

Each run draws from its own generator, seeded by the seed and the run's number, so a failure
names both and `--seed S --first K --runs 1` replays run K alone.
"""
import argparse
import contextlib
import io
import json
import math
import os
import random
import sys
import tempfile
import traceback
import warnings

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import convert  # noqa: E402

ROOT = convert.ROOT
TERRAIN = os.path.join(ROOT, "levels", "terrain.tsj")
ODD_VALUES = [None, True, False, "", "x", "12", "[1, 2]", "[1e400, 0]", "[NaN, 1]", "[[1]]", "[" * 200,
              -1, 0, 1, 7, 2 ** 31, 2 ** 63, 2 ** 64 + 1, -2 ** 63, 1e308, -1e308, 1e-320, 0.5, [], [1],
              [1, 2, 3], {}, {"name": 1}, [[[[]]]]]


def odd_value(rng):
    v = rng.choice(ODD_VALUES)
    return json.loads(json.dumps(v)) if not isinstance(v, float) or math.isfinite(v) else v


def nodes(doc):
    """Every (container, key) pair in the document."""
    out, todo = [], [doc]
    while todo:
        x = todo.pop()
        items = x.items() if isinstance(x, dict) else enumerate(x) if isinstance(x, list) else []
        for k, v in items:
            out.append((x, k))
            if isinstance(v, (dict, list)):
                todo.append(v)
    return out


def mutate_tree(rng, doc):
    for _ in range(rng.randint(1, 4)):
        spots = nodes(doc)
        if not spots:
            return doc
        parent, key = rng.choice(spots)
        roll = rng.random()
        if roll < 0.55:
            parent[key] = odd_value(rng)
        elif roll < 0.7:
            del parent[key]
        elif roll < 0.8 and isinstance(parent, list):
            parent.append(json.loads(json.dumps(parent[key])))
        elif roll < 0.9:
            # Written out as text after dumping: Python's own encoder cannot nest that deep.
            parent[key] = "@@DEEP%d@@" % rng.choice([3, 70, 2000])
        elif isinstance(parent[key], (int, float)) and not isinstance(parent[key], bool):
            parent[key] = parent[key] * rng.choice([1e6, 1e12, 1e300, -1, 0])
        else:
            parent[key] = rng.choice(["1e400", "-1e400", "Infinity", "NaN"])
    return doc


def nudge_number(rng, doc):
    """One number pushed towards the game's limits, the rest of the map left whole, so that many
    such maps still convert and their scenes are checked against what the game takes."""
    # Named numbers only (positions, sizes, property values), not the tiles of the ground.
    spots = [(p, k) for p, k in nodes(doc)
             if isinstance(p, dict) and isinstance(p[k], (int, float)) and not isinstance(p[k], bool)]
    if spots:
        parent, key = rng.choice(spots)
        parent[key] = rng.choice([parent[key] * 1000, parent[key] + 63999936, 999999, 1000001, -999999.5,
                                  1e9, 1e9 + 1, 2 ** 31, 1e-9])
    return doc


def mutate_text(rng, text):
    b = bytearray(text.encode())
    for _ in range(rng.randint(1, 8)):
        if not b:
            break
        i = rng.randrange(len(b))
        roll = rng.random()
        if roll < 0.4:
            b[i] = rng.randrange(256)
        elif roll < 0.7:
            del b[i:i + rng.randint(1, 64)]
        else:
            b[i:i] = rng.choice([b"1e400", b"NaN", b"Infinity", b"-", b"[", b"{", b"\"", b"\xff"])
    return bytes(b)


def numbers(v, path=()):
    todo = [(v, path)]
    while todo:
        x, p = todo.pop()
        if isinstance(x, dict):
            todo.extend((y, p + (k,)) for k, y in x.items())
        elif isinstance(x, list):
            todo.extend((y, p + (i,)) for i, y in enumerate(x))
        elif isinstance(x, (int, float)) and not isinstance(x, bool):
            yield x, p


def check_scene(text):
    def constant(name):
        raise AssertionError(f"the scene holds {name}, which is not JSON")
    scene = json.loads(text, parse_constant=constant)
    for x, p in numbers(scene):
        limit = convert.MAX_COORDINATE if any(k == "position" for k in p) else convert.MAX_NUMBER
        assert math.isfinite(x) and abs(x) <= limit, f"{x!r} at {p}: the game refuses it"


def one_run(rng, maps, work):
    src = rng.choice(maps)
    with open(src, encoding="utf-8") as f:
        # The copy lies in a scratch folder: it names the game's tileset where it is, so the
        # mutations reach past the reading of the tileset into the whole conversion.
        text = f.read().replace('"../terrain.tsj"', json.dumps(TERRAIN))
    roll = rng.random()
    if roll < 0.2:
        data = mutate_text(rng, text)
    elif roll < 0.4:
        data = json.dumps(nudge_number(rng, json.loads(text))).encode()
    else:
        data = json.dumps(mutate_tree(rng, json.loads(text)), allow_nan=True)
        for n in (3, 70, 2000):
            data = data.replace('"@@DEEP%d@@"' % n, "[" * n + "0" + "]" * n)
        data = data.encode()
    mapname = "77.tmj"
    path = os.path.join(work, mapname)
    with open(path, "wb") as f:
        f.write(data)
    target = os.path.join(work, "77.json")
    if os.path.exists(target):
        os.remove(target)
    err = io.StringIO()
    with contextlib.redirect_stderr(err), contextlib.redirect_stdout(io.StringIO()):
        code = convert.main([path, "--out", work])
    lines = err.getvalue().splitlines()
    assert code in (0, 1), f"exit code {code}"
    assert (code == 0) == (not lines), f"exit code {code} with output {lines}"
    for line in lines:
        assert line.startswith(f"level map error: {mapname}: "), f"error line {line!r}"
        assert "cannot be converted" not in line, f"a fault the checks missed: {line!r}"
    if code == 0:
        with open(target, encoding="utf-8") as f:
            check_scene(f.read())
    return code


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--runs", type=int, default=2000)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--first", type=int, default=0, help="number of the first run")
    args = ap.parse_args(argv)
    maps = sorted(os.path.join(ROOT, "levels", "maps", f) for f in os.listdir(os.path.join(ROOT, "levels", "maps"))
                  if f.endswith(".tmj"))
    # The converter's few unclosed files are no finding; under unittest they would warn on stderr.
    warnings.simplefilter("ignore", ResourceWarning)
    results = {0: 0, 1: 0}
    with tempfile.TemporaryDirectory() as work:
        for run in range(args.first, args.first + args.runs):
            try:
                results[one_run(random.Random(f"{args.seed}/{run}"), maps, work)] += 1
            except Exception:  # noqa: BLE001 - any escape is the failure being looked for
                traceback.print_exc()
                print(f"fuzz_convert: run {run} failed; replay with --seed {args.seed} --first {run} --runs 1",
                      file=sys.stderr)
                return 1
    print(f"fuzz_convert: {args.runs} runs from seed {args.seed}: {results[0]} converted, "
          f"{results[1]} refused with one line each, no tracebacks")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
