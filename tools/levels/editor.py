#!/usr/bin/env python3
"""Writes the level editor's ground: a terrain tileset per world drawn from that world's own tiles,
the automapping rules that give painted ground its edges and corners, and a world file per world
that lays its levels out side by side in the editor.

  editor.py            write the files below
  editor.py --check    fail when one of them is not what the maps and the world tiles say

- levels/terrain.tsj, terrain2.tsj, terrain3.tsj (pictures terrain.png, terrain2.png,
  terrain3.png): world 1, 2 and 3. Every one has the same tiles in the same places, so a gid
  means the same ground whichever a map names: 1 ground, 2 thin platform, 3 wall, then ground's
  left and right ends, its fill (earth under the top) and the fill's left and right ends. Each
  is typed (ground, platform or wall), which is all the converter reads.
- levels/automap/rules.txt and worldN/ground.tmx: rules over the layer "ground" that turn any
  ground tile into the top, an end, the fill or a fill end by what lies above and beside it, in
  that world's tiles. They are the project's rules (Map > AutoMap, or AutoMap while drawing):
  a world's rules match only its own tiles, so every map gets the edges of its world.
- levels/worldN.world: the levels of world N, one below the other in level order.
Files whose content did not change are left alone.
"""
import json
import os
import re
import struct
import sys
import xml.etree.ElementTree as ET
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
LEVELS = os.path.join(ROOT, "levels")
TILE = 32
WORLDS = (1, 2, 3)
# (sprite of assets/sprites/worldN, the tile's type); the first three are the ids maps use.
TILES = [("ground_top", "ground"), ("platform", "platform"), ("wall", "wall"),
         ("ground_left", "ground"), ("ground_right", "ground"), ("ground_fill", "ground"),
         ("ground_fill_left", "ground"), ("ground_fill_right", "ground")]
GROUND = [i for i, (_, kind) in enumerate(TILES) if kind == "ground"]
TOP, LEFT, RIGHT, FILL, FILL_LEFT, FILL_RIGHT = 0, 3, 4, 5, 6, 7
GAP = 8  # tiles between two levels in a world file


def tileset_file(world):
    return "terrain.tsj" if world == 1 else f"terrain{world}.tsj"


def picture_file(world):
    return "terrain.png" if world == 1 else f"terrain{world}.png"


# --- pictures -----------------------------------------------------------------------------------

def read_png(path):
    """(width, height, rows of RGBA bytes) of an 8-bit RGBA PNG, as the art generator writes them."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    pos, idat, head = 8, b"", None
    while pos < len(data):
        size, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + size]
        if kind == b"IHDR":
            head = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + size
    w, h, depth, colour, _, _, interlace = head
    if depth != 8 or colour != 6 or interlace:
        raise ValueError(f"{path}: only 8-bit RGBA pictures without interlacing are read")
    raw, stride, rows, prev = zlib.decompress(idat), w * 4, [], bytearray(w * 4)
    for r in range(h):
        f, line = raw[r * (stride + 1)], bytearray(raw[r * (stride + 1) + 1:(r + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = prev[i]
            c = prev[i - 4] if i >= 4 else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return w, h, rows


def png(w, h, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    raw = b"".join(b"\0" + bytes(r) for r in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def shrink(w, h, rows):
    """The picture made TILE x TILE by averaging blocks of pixels, weighted by their cover."""
    out = []
    bx, by = w // TILE, h // TILE
    for ty in range(TILE):
        line = bytearray()
        y0 = ty * h // TILE
        for tx in range(TILE):
            x0 = tx * w // TILE
            px = [rows[y0 + j][(x0 + i) * 4:(x0 + i) * 4 + 4] for j in range(max(by, 1)) for i in range(max(bx, 1))]
            alpha = sum(p[3] for p in px)
            if alpha == 0:
                line += b"\0\0\0\0"
                continue
            line += bytes(round(sum(p[k] * p[3] for p in px) / alpha) for k in range(3))
            line.append(round(alpha / len(px)))
        out.append(line)
    return out


def terrain_picture(world):
    tiles = [shrink(*read_png(os.path.join(ROOT, "assets", "sprites", f"world{world}", f"{name}.png")))
             for name, _ in TILES]
    rows = [b"".join(bytes(t[r]) for t in tiles) for r in range(TILE)]
    return png(TILE * len(TILES), TILE, rows)


def tileset(world):
    return {"type": "tileset", "version": "1.8", "tiledversion": "1.8.2", "name": f"terrain{world}",
            "tilewidth": TILE, "tileheight": TILE, "tilecount": len(TILES), "columns": len(TILES),
            "image": picture_file(world), "imagewidth": TILE * len(TILES), "imageheight": TILE,
            "margin": 0, "spacing": 0,
            "tiles": [{"id": i, "type": kind} for i, (_, kind) in enumerate(TILES)]}


# --- automapping --------------------------------------------------------------------------------

# A rule looks at a ground tile, the tile above it and those beside it: "g" must be ground (any of
# the ground tiles), "-" must not be. Later rules win, so the plain cases come last.
RULES = [
    # (above, left, right) -> tile
    (("-", "-", "-"), TOP),
    (("-", "-", "g"), LEFT),
    (("-", "g", "-"), RIGHT),
    (("-", "g", "g"), TOP),
    (("g", "-", "-"), FILL),
    (("g", "-", "g"), FILL_LEFT),
    (("g", "g", "-"), FILL_RIGHT),
    (("g", "g", "g"), FILL),
]
RULE_W, RULE_H = 4, 3  # each rule in a 3 x 2 box, a free column and row between rules


def rules_map(world):
    """The rule map, in Tiled's XML. Several input layers of one name accept any of their tiles;
    several inputnot layers refuse all of theirs."""
    w, h = RULE_W * len(RULES), RULE_H
    empty = lambda: [[0] * w for _ in range(h)]  # noqa: E731
    region, output = empty(), empty()
    inputs = [empty() for _ in GROUND]
    nots = [empty() for _ in GROUND]
    for n, ((above, left, right), out) in enumerate(RULES):
        x0 = n * RULE_W
        cells = {(x0 + 1, 0): above, (x0, 1): left, (x0 + 2, 1): right, (x0 + 1, 1): "g"}
        for (x, y), want in cells.items():
            region[y][x] = 1
            for layer, gid in zip(inputs if want == "g" else nots, GROUND):
                layer[y][x] = gid + 1
        output[1][x0 + 1] = out + 1

    def layer(lid, name, grid):
        csv = ",\n".join(",".join(str(g) for g in row) for row in grid)
        return (f' <layer id="{lid}" name="{name}" width="{w}" height="{h}">\n'
                f'  <data encoding="csv">\n{csv}\n</data>\n </layer>\n')
    layers = [("regions", region)] + [("input_ground", g) for g in inputs] + \
             [("inputnot_ground", g) for g in nots] + [("output_ground", output)]
    body = "".join(layer(i + 1, name, grid) for i, (name, grid) in enumerate(layers))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            f'<map version="1.8" tiledversion="1.8.2" orientation="orthogonal" renderorder="right-down" '
            f'width="{w}" height="{h}" tilewidth="{TILE}" tileheight="{TILE}" infinite="0" '
            f'nextlayerid="{len(layers) + 1}" nextobjectid="1">\n'
            ' <properties>\n  <property name="MatchOutsideMap" type="bool" value="true"/>\n'
            '  <property name="DeleteTiles" type="bool" value="false"/>\n </properties>\n'
            f' <tileset firstgid="1" source="../../{tileset_file(world)}"/>\n{body}</map>\n')


# --- worlds -------------------------------------------------------------------------------------

def map_world(path):
    """(world, width, height in pixels) of a map in either of Tiled's formats, or None for a map
    that cannot be read (the converter says why)."""
    try:
        if path.endswith(".tmx"):
            root = ET.parse(path).getroot()
            props = {p.get("name"): p.get("value") for p in root.iterfind("properties/property")}
            world = int(props["world"]) if str(props.get("world", "")).isdigit() else None
            return world, int(root.get("width", 0)) * TILE, int(root.get("height", 0)) * TILE
        with open(path, encoding="utf-8") as f:
            m = json.load(f)
        props = {p.get("name"): p.get("value") for p in m.get("properties", [])}
        return props.get("world"), m.get("width", 0) * TILE, m.get("height", 0) * TILE
    except (OSError, ValueError, AttributeError, TypeError, ET.ParseError):
        return None


def world_file(world, maps):
    entries, y = [], 0
    for name, (_, width, height) in maps:
        entries.append({"fileName": f"maps/{name}", "x": 0, "y": y, "width": width, "height": height})
        y += height + GAP * TILE
    return {"type": "world", "maps": entries, "onlyShowAdjacentMaps": False}


def level_number(name):
    m = re.match(r"(\d+)\.", name)
    return (int(m.group(1)), name) if m else (1 << 30, name)


# --- the files ----------------------------------------------------------------------------------

def build():
    def text(v):
        return (json.dumps(v, indent=1, ensure_ascii=False) + "\n").encode("utf-8")
    mdir = os.path.join(LEVELS, "maps")
    found = {}
    for name in sorted(os.listdir(mdir), key=level_number):
        if name.endswith((".tmj", ".tmx")):
            info = map_world(os.path.join(mdir, name))
            if info and info[0] in WORLDS:
                found.setdefault(info[0], []).append((name, info))
    files = {os.path.join(LEVELS, "automap", "rules.txt"):
             "".join(f"world{w}/ground.tmx\n" for w in WORLDS).encode("utf-8")}
    for world in WORLDS:
        files[os.path.join(LEVELS, tileset_file(world))] = text(tileset(world))
        files[os.path.join(LEVELS, picture_file(world))] = terrain_picture(world)
        files[os.path.join(LEVELS, "automap", f"world{world}", "ground.tmx")] = rules_map(world).encode("utf-8")
        files[os.path.join(LEVELS, f"world{world}.world")] = text(world_file(world, found.get(world, [])))
    return files


def main(argv):
    if "--help" in argv or "-h" in argv:
        print(__doc__.strip())
        return 0
    unknown = [a for a in argv if a != "--check"]
    if unknown:
        print(f"level tools: unknown argument {unknown[0]}\nusage: editor.py [--check]", file=sys.stderr)
        return 2
    try:
        files = build()
    except (OSError, ValueError, zlib.error) as e:
        print(f"level tools: the editor's files cannot be made: {e}", file=sys.stderr)
        return 1
    stale = []
    for path, body in files.items():
        old = open(path, "rb").read() if os.path.exists(path) else None
        if old == body:
            continue
        if "--check" in argv:
            stale.append(os.path.relpath(path, ROOT))
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(body)
    if stale:
        print("level tools: not what the maps and world tiles say: " + ", ".join(stale)
              + "; run tools/levels/editor.py", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
