#!/usr/bin/env python3
"""Writes the Tiled fixtures of the level reader's tests: one level (levels/maps/135.tmj) in every
shape Tiled saves, each written by Tiled itself.

  QT_QPA_PLATFORM=offscreen python3 tests/levels/make_fixtures.py [NAME ...]   (needs the tiled package;
                                                                    NAME: write only that fixture)

For each variant this script lays out a draft in that shape (the encoding, the chunks, the groups,
the templates, the tilesets) and Tiled re-saves it with `tiled --export-map`, so the fixtures are
Tiled's own writing. Each must convert to the same scene as the plain map.
"""
import base64
import copy
import gzip
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tools", "levels"))
import tiled  # noqa: E402

SOURCE = os.path.join(ROOT, "levels", "maps", "135.tmj")
OUT = os.path.join(HERE, "tiled")
TILESET = "../../../levels/terrain.tsj"  # from OUT


def zstd(raw):
    try:
        import zstandard
        return zstandard.ZstdCompressor().compress(raw)
    except ImportError:
        return subprocess.run(["zstd", "-c", "-q"], input=raw, capture_output=True, check=True).stdout


def packed(gids, compression):
    raw = b"".join(g.to_bytes(4, "little") for g in gids)
    raw = {"": lambda r: r, "zlib": zlib.compress, "gzip": gzip.compress, "zstd": zstd}[compression](raw)
    return base64.b64encode(raw).decode()


def base():
    m = json.load(open(SOURCE))
    m["tilesets"] = [{"firstgid": 1, "source": TILESET}]
    return m


def ground(m):
    return next(layer for layer in m["layers"] if layer["type"] == "tilelayer")


def encoded(compression):
    m = base()
    g = ground(m)
    g["encoding"] = "base64"
    if compression:
        g["compression"] = compression
    g["data"] = packed(g["data"], compression)
    return m


def infinite():
    m = base()
    m["infinite"] = True
    g = ground(m)
    w, h = m["width"], m["height"]
    chunks = []
    for cy in range(0, h, 16):
        for cx in range(0, w, 16):
            data = [g["data"][(cy + r) * w + cx + c] if cy + r < h and cx + c < w else 0
                    for r in range(16) for c in range(16)]
            if any(data):
                chunks.append({"x": cx, "y": cy, "width": 16, "height": 16, "data": data})
    del g["data"]
    g.update(chunks=chunks, startx=0, starty=0)
    return m


def grouped():
    """The ground in a group inside a group, the pieces in a group; offsets that cancel out."""
    m = base()
    g = ground(m)
    g.update(offsetx=-64, offsety=-32)
    objects = [layer for layer in m["layers"] if layer["type"] == "objectgroup"]
    for layer in objects:
        for o in layer["objects"]:
            o["x"] -= 96
            o["y"] += 16
    inner = {"id": 90, "name": "Solid", "type": "group", "x": 0, "y": 0, "offsetx": 64, "offsety": 32,
             "opacity": 1, "visible": True, "layers": [g]}
    outer = {"id": 91, "name": "Terrain", "type": "group", "x": 0, "y": 0, "opacity": 1, "visible": True,
             "layers": [inner]}
    things = {"id": 92, "name": "Things", "type": "group", "x": 0, "y": 0, "offsetx": 96, "offsety": -16,
              "opacity": 1, "visible": True, "layers": objects}
    m["layers"] = [outer, things]
    m["nextlayerid"] = 93
    return m


def templated():
    """Every piece placed from its template; a tile picture sits where its pivot puts the origin."""
    m = base()
    for layer in m["layers"]:
        for o in layer.get("objects", []):
            path = os.path.join(ROOT, "levels", "templates", f"{o['type']}.tj")
            t = json.load(open(path))
            inst = {"id": o["id"], "template": os.path.relpath(path, OUT), "x": o["x"], "y": o["y"]}
            if o.get("rotation"):
                inst["rotation"] = o["rotation"]
            if o.get("name"):
                inst["name"] = o["name"]
            if o.get("properties"):
                inst["properties"] = o["properties"]
            if "gid" in t["object"]:
                ts = json.load(open(os.path.join(ROOT, "levels", "pieces.tsj")))
                tile = ts["tiles"][t["object"]["gid"] - 1]
                props = {p["name"]: p["value"] for p in tile["properties"]}
                w, h = t["object"]["width"], t["object"]["height"]
                vx, vy = props["pivotX"] * w, -props["pivotY"] * h
                a = math.radians(o.get("rotation", 0))
                inst["x"] = round(o["x"] - (vx * math.cos(a) - vy * math.sin(a)), 4)
                inst["y"] = round(o["y"] - (vx * math.sin(a) + vy * math.cos(a)), 4)
            o.clear()
            o.update(inst)
    return m


def two_tilesets():
    """A decoration tileset first, so the terrain's tiles start at gid 5; some ground mirrored."""
    m = base()
    m["tilesets"] = [{"firstgid": 1, "source": "deco.tsj"}, {"firstgid": 5, "source": TILESET}]
    g = ground(m)
    g["data"] = [0 if not v else (v + 4) | (tiled.FLIP_H if i % 7 == 0 else 0) for i, v in enumerate(g["data"])]
    return m


def decoration():
    """Beside the ground: a layer of untyped decoration tiles, a hidden layer of terrain tiles and a
    layer of terrain tiles marked as not colliding. None of them is ground."""
    m = two_tilesets()
    w, h = m["width"], m["height"]
    deco = [((i * 7) % 3 + 1) if (i // w) % 5 == 2 and i % 3 else 0 for i in range(w * h)]
    sketch = [5 if (i // w) == 3 else 0 for i in range(w * h)]
    m["layers"][1:1] = [
        {"id": 80, "name": "flowers", "type": "tilelayer", "x": 0, "y": 0, "width": w, "height": h,
         "opacity": 1, "visible": True, "parallaxx": 0.5, "data": deco},
        {"id": 81, "name": "old ground", "type": "tilelayer", "x": 0, "y": 0, "width": w, "height": h,
         "opacity": 1, "visible": False, "data": sketch},
        {"id": 82, "name": "backdrop", "type": "tilelayer", "x": 0, "y": 0, "width": w, "height": h,
         "opacity": 0.5, "visible": True, "data": sketch,
         "properties": [{"name": "collision", "type": "bool", "value": False}]},
    ]
    g = ground(m)
    g["properties"] = [{"name": "collision", "type": "bool", "value": True}]
    return m


VARIANTS = {
    "plain.tmj": base,
    "csv.tmx": base,
    "base64.tmx": lambda: encoded(""),
    "zlib.tmj": lambda: encoded("zlib"),
    "gzip.tmx": lambda: encoded("gzip"),
    "zstd.tmj": lambda: encoded("zstd"),
    "zstd.tmx": lambda: encoded("zstd"),
    "infinite.tmj": infinite,
    "infinite_zlib.tmx": lambda: infinite_encoded("zlib"),
    "grouped.tmj": grouped,
    "grouped.tmx": grouped,
    "templated.tmj": templated,
    "templated.tmx": templated,
    "two_tilesets.tmj": two_tilesets,
    "decoration.tmx": decoration,
    "resolved.tmj": templated,
}
# Tiled's own options for a variant: its export with types and properties resolved copies each
# picture's pivot onto the objects placed from templates.
EXPORT_OPTIONS = {"resolved.tmj": ["--resolve-types-and-properties"]}


def infinite_encoded(compression):
    m = infinite()
    g = ground(m)
    g.update(encoding="base64", compression=compression)
    for c in g["chunks"]:
        c["data"] = packed(c["data"], compression)
    return m


def main(names):
    tiled_exe = shutil.which("tiled")
    if not tiled_exe:
        sys.exit("make_fixtures: needs Tiled (apt-get install tiled)")
    os.makedirs(OUT, exist_ok=True)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    with tempfile.TemporaryDirectory(dir=OUT) as tmp:
        for name, make in VARIANTS.items():
            if names and name not in names:
                continue
            draft = os.path.join(tmp, os.path.splitext(name)[0] + ".tmj")
            m = copy.deepcopy(make())
            # The draft lies one folder deeper than the fixture: its relative paths go up once more.
            for ts in m["tilesets"]:
                ts["source"] = os.path.relpath(os.path.join(OUT, ts["source"]), tmp)
            for layer in walk(m["layers"]):
                for o in layer.get("objects", []):
                    if "template" in o:
                        o["template"] = os.path.relpath(os.path.join(OUT, o["template"]), tmp)
            with open(draft, "w") as f:
                json.dump(m, f, indent=1)
            fmt = "tmx" if name.endswith(".tmx") else "json"
            target = os.path.join(OUT, name)
            command = [tiled_exe, *EXPORT_OPTIONS.get(name, []), "--export-map", fmt, draft, target]
            done = subprocess.run(command, env=env, capture_output=True, text=True)
            if done.returncode != 0 or not os.path.exists(target):
                sys.exit(f"make_fixtures: Tiled could not write {name}: {done.stderr}")
            print(f"wrote tests/levels/tiled/{name}")


def walk(layers):
    for layer in layers:
        yield layer
        yield from walk(layer.get("layers", []))


if __name__ == "__main__":
    if "--help" in sys.argv or "-h" in sys.argv:
        print(__doc__.strip())
        sys.exit(0)
    main(sys.argv[1:])
