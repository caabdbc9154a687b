#!/usr/bin/env python3
"""Turns a level map (as Tiled saves it, levels/maps/N.tmj or N.tmx) into the level's scene
(assets/scenes/N.json).

The map:
  - a tile layer "ground": 1 ground, 2 thin platform, 3 wall; each tile is half a unit square.
    Runs of equal tiles are merged into as few boxes as possible.
  - object layers ("Pieces", "Coins", "Hazards", "Platforms", ...): each object's type (Tiled's
    "type" or "class") names a piece: a prefab of assets/prefabs, or "Respawn" (the cat's start
    and respawn point). Objects are points at the piece's origin; "rotation" is Tiled's (clockwise).
  - object properties set component fields: "Component.field" on the piece's root object,
    "Child/Path:Component.field" on a child, "Child/Path:position" moves a child; a value that
    is a JSON array in text ("[1.5, 0]") is a vector. "flipX" (bool) mirrors the piece.
  - map properties: "world" (1 to 3), "maxTime" (seconds of the level clock), "originX" and
    "originY" (the game position of the map's bottom-left corner).
  - an "ExitDoor" with "locked" true waits for the level's one "DoorSwitch"; without "locked"
    it stands open and the map may hold no switch.

Usage: convert.py MAP... [--out DIR]     write DIR/N.json (default assets/scenes)
       convert.py --check MAP... [--out DIR]  fail when a scene differs from its map's conversion
Errors name the map, the object and what is wrong, and the exit code is 1 (2 for a wrong
command line). A map that converts but could not be played (no ground, the start, exit, switch
or a coin outside the map, an enum value the game does not know, nothing under the start) is an
error too, as are two maps of one level (N.tmj beside N.tmx). Numbers the game would refuse
(beyond what its scene loader takes) are errors here. A scene is written to a temporary file and
renamed over the old one.
"""
import difflib
import json
import math
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tiled  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PX_PER_UNIT = 64
TILE_UNITS = 0.5
KINDS = {1: "ground", 2: "platform", 3: "wall"}
SPRITES = {"ground": "ground_top", "platform": "platform", "wall": "wall", "fill": "ground_fill"}
FILL = 4  # ground below the top unit of earth: drawn as fill, not grass
# Pieces placed at the top of the scene, because the game finds them there by name.
TOP_LEVEL = {"DoorSwitch", "ExitDoor"}
# Pieces a map may not hold: the level's fixed furniture and home-scene objects.
NOT_PIECES = {"Singletons", "LevelHUD", "PlayerCanvas", "Player", "Controls", "HintSystem", "HomeCat",
              "MainMenuScreen", "LevelSelectScreen", "WorldSelectScreen", "DeveloperWindow", "CatHat",
              "BloodParticle", "BloodSplat", "HintOwl", "LifeLost"}


# How each world looks behind and around the play field: the backdrop's two scrolling layers
# (far and near, with their parallax) over its sky, and the details that drift through its air.
WORLD_LOOKS = {
    1: {"sprites": ["fx/petal", "fx/petal", "fx/butterfly"], "count": 9, "velocity": [0.35, -0.25],
        "sway": 0.45, "spin": 90},
    2: {"sprites": ["fx/dust"], "count": 16, "velocity": [-1.1, -0.05], "sway": 0.2, "spin": 0,
        "sizeRange": [1.0, 2.2], "alpha": 0.7},
    3: {"sprites": ["fx/snowflake"], "count": 26, "velocity": [-0.15, -0.7], "sway": 0.25, "spin": 45},
}
PARALLAX = [0.15, 0.4]


def backdrop(world):
    """The camera's backdrop fields and the level's ambience object for a world."""
    camera = {"backgroundSprite": f"bg/world{world}",
              "backgroundLayers": [f"bg/world{world}_far", f"bg/world{world}_near"],
              "backgroundParallax": PARALLAX}
    ambience = {"name": "Ambience", "components": [{"type": "AmbientDetails", "fields": WORLD_LOOKS[world]}]}
    return camera, ambience


class MapError(Exception):
    pass


# What the game's scene loader takes: numbers within 1e9, positions and vectors within 1e6.
MAX_NUMBER = 1e9
MAX_COORDINATE = 1e6
MAX_TILES = 1 << 20  # width x height; the largest level is a few thousand tiles
MAX_DEPTH = 64  # nesting of lists and objects in a map or in a property's vector


def is_number(v):
    return isinstance(v, (int, float)) and not isinstance(v, bool)


def finite(v, limit=MAX_NUMBER):
    return is_number(v) and math.isfinite(v) and abs(v) <= limit


def depth(v):
    """Nesting of lists and objects, without recursion (a hostile map may nest thousands deep)."""
    deepest, todo = 0, [(v, 1)]
    while todo:
        x, d = todo.pop()
        if isinstance(x, (list, dict)):
            deepest = max(deepest, d)
            todo.extend((y, d + 1) for y in (x.values() if isinstance(x, dict) else x))
    return deepest


def load_json(text, what):
    """JSON text into Python values; NaN, Infinity and nesting beyond MAX_DEPTH are refused."""
    def constant(name):
        raise ValueError(f"{name} is not a number JSON allows")
    if text.count("[") + text.count("{") > MAX_DEPTH and _nesting(text) > MAX_DEPTH:
        raise ValueError(f"{what} nests lists and objects more than {MAX_DEPTH} deep")
    return json.loads(text, parse_constant=constant)


def _nesting(text):
    d = deepest = 0
    in_string = escaped = False
    for ch in text:
        if in_string:
            if escaped:
                escaped = False
            elif ch == "\\":
                escaped = True
            elif ch == '"':
                in_string = False
        elif ch == '"':
            in_string = True
        elif ch in "[{":
            d += 1
            deepest = max(deepest, d)
        elif ch in "]}":
            d -= 1
    return deepest


def object_where(mapname, obj):
    label = obj.get("name") or obj.get("type") or obj.get("class") or "?"
    return f"{mapname}: object \"{label}\" (id {obj.get('id')})"


def check_map(mapname, m):
    """Checks the shape and the numbers of a loaded map before anything reads it, so that a
    broken map is one clear error, never a crash of the converter or a scene the game refuses."""
    if not isinstance(m, dict):
        raise MapError(f"{mapname}: not a readable map: it holds no JSON object")
    props = m.get("properties", [])
    if not isinstance(props, list) or not all(isinstance(p, dict) and isinstance(p.get("name"), str)
                                              for p in props):
        raise MapError(f"{mapname}: \"properties\" must be a list of named properties")
    values = {p["name"]: p.get("value") for p in props}
    for name in ("originX", "originY", "maxTime"):
        if name in values and not finite(values[name], MAX_COORDINATE):
            raise MapError(f"{mapname}: map property \"{name}\" must be a number within \u00b11e6, "
                           f"not {values[name]!r}")
    for name in ("width", "height", "tilewidth", "tileheight"):
        v = m.get(name, 0)
        if not isinstance(v, int) or isinstance(v, bool) or v < 0:
            raise MapError(f"{mapname}: \"{name}\" must be a whole number of tiles or pixels, not {v!r}")
    if m.get("width", 0) * m.get("height", 0) > MAX_TILES:
        raise MapError(f"{mapname}: {m.get('width')}x{m.get('height')} tiles is more than a level holds")
    layers = m.get("layers", [])
    if not isinstance(layers, list) or not all(isinstance(layer, dict) for layer in layers):
        raise MapError(f"{mapname}: \"layers\" must be a list of layers")
    for layer in layers:
        lname = layer.get("name")
        if lname is not None and not isinstance(lname, str):
            raise MapError(f"{mapname}: a layer's name must be text, not {lname!r}")
        if layer.get("type") == "tilelayer":
            data = layer.get("data")
            if isinstance(data, list) and not all(isinstance(t, int) and not isinstance(t, bool) and t >= 0
                                                  for t in data):
                raise MapError(f"{mapname}: tile layer \"{lname}\" must hold tile numbers (whole, not negative)")
        if layer.get("type") != "objectgroup":
            continue
        objects = layer.get("objects", [])
        if not isinstance(objects, list) or not all(isinstance(o, dict) for o in objects):
            raise MapError(f"{mapname}: object layer \"{lname}\" must hold a list of objects")
        for obj in objects:
            check_object(mapname, m, values, obj)


def check_object(mapname, m, values, obj):
    for key in ("name", "type", "class"):
        if obj.get(key) is not None and not isinstance(obj.get(key), str):
            raise MapError(f"{mapname}: object (id {obj.get('id')}): \"{key}\" must be text, not {obj.get(key)!r}")
    where = object_where(mapname, obj)
    for key in ("x", "y", "rotation"):
        if key in obj and not finite(obj[key]):
            raise MapError(f"{where}: \"{key}\" must be a number within \u00b11e9, not {obj[key]!r}")
    ox, oy = values.get("originX", 0), values.get("originY", 0)
    x = ox + obj.get("x", 0) / PX_PER_UNIT
    y = oy + (m.get("height", 0) * 32 - obj.get("y", 0)) / PX_PER_UNIT
    if not (abs(x) <= MAX_COORDINATE and abs(y) <= MAX_COORDINATE):
        raise MapError(f"{where}: its position ({x:g}, {y:g}) lies beyond \u00b11e6, where the game refuses it")
    props = obj.get("properties", [])
    if not isinstance(props, list) or not all(isinstance(p, dict) and isinstance(p.get("name"), str)
                                              for p in props):
        raise MapError(f"{where}: \"properties\" must be a list of named properties")
    for prop in props:
        value = prop.get("value")
        if is_number(value) and not finite(value):
            raise MapError(f"{where}: property \"{prop['name']}\" is {value!r}; the game takes numbers "
                           f"within \u00b11e9")
        # A class-typed property holds its members; the map reader checks those one by one.
        if prop.get("type") == "class" and isinstance(value, dict):
            continue
        if value is not None and not isinstance(value, (bool, int, float, str)):
            raise MapError(f"{where}: property \"{prop['name']}\" must be a bool, a number or text, "
                           f"not {value!r}")


def fmt(v):
    """Rounds away float noise so scenes diff cleanly."""
    r = round(v, 4)
    return int(r) if r == int(r) else r


def listed_components():
    """The game's own list of components and their fields (levels/components.json, written by
    tools/levels/project.py from `ninelives --list-components`)."""
    with open(os.path.join(ROOT, "levels", "components.json"), encoding="utf-8") as f:
        return json.load(f)["components"]


def reflected_fields():
    """Component name -> reflected field names."""
    return {name: {f["name"] for f in c["fields"]} for name, c in listed_components().items()}


def enum_values():
    """(component, field) -> the values the game's scene loader takes for an enum field."""
    return {(name, f["name"]): list(f["values"]) for name, c in listed_components().items()
            for f in c["fields"] if f.get("type") == "enum" and isinstance(f.get("values"), list)}


class Converter:
    def __init__(self):
        self.prefabs = {}
        pdir = os.path.join(ROOT, "assets", "prefabs")
        for f in os.listdir(pdir):
            if f.endswith(".json"):
                self.prefabs[f[:-5]] = json.load(open(os.path.join(pdir, f), encoding="utf-8"))
        self.fields = reflected_fields()
        self.enums = enum_values()

    # --- pieces -------------------------------------------------------------------------------

    def prefab_node(self, prefab, path):
        node = self.prefabs[prefab]
        for part in path:
            kids = [c for c in node.get("children", []) if c.get("name") == part]
            if not kids:
                return None
            node = kids[0]
        return node

    def parse_value(self, where, name, prop):
        value = prop.get("value")
        if isinstance(value, str) and value.strip().startswith("["):
            try:
                value = load_json(value, "the vector")
            except ValueError:
                raise MapError(f"{where}: property \"{name}\" is not a valid vector: {prop.get('value')!r}")
            if not isinstance(value, list) or not all(is_number(x) for x in value):
                raise MapError(f"{where}: property \"{name}\" must hold numbers: {prop.get('value')!r}")
            if not all(finite(x, MAX_COORDINATE) for x in value):
                raise MapError(f"{where}: property \"{name}\" holds a number beyond \u00b11e6, where the "
                               f"game refuses it: {prop.get('value')!r}")
        return value

    def check_type(self, where, name, value, current):
        def kind(v):
            if isinstance(v, bool):
                return "bool"
            if isinstance(v, (int, float)):
                return "number"
            if isinstance(v, list):
                return "vector%d" % len(v)
            return type(v).__name__
        if current is not None and kind(current) != kind(value):
            raise MapError(f"{where}: property \"{name}\" should be a {kind(current)}, not {value!r}")

    def piece(self, mapname, obj, pos):
        kind = obj.get("type") or obj.get("class") or ""
        label = obj.get("name") or kind or "?"
        where = f"{mapname}: object \"{label}\" (id {obj.get('id')})"
        if kind not in self.prefabs or kind in NOT_PIECES:
            raise MapError(f"{where}: unknown piece \"{kind}\"; use a level prefab of assets/prefabs or Respawn")
        out = {"prefab": kind}
        if obj.get("name"):
            out["name"] = obj["name"]
        out["position"] = [fmt(pos[0]), fmt(pos[1])]
        if obj.get("rotation"):
            out["rotation"] = fmt(-float(obj["rotation"]))
        comps, overrides = {}, {}
        for prop in obj.get("properties", []):
            name = prop.get("name", "")
            if name == "flipX":
                if not isinstance(prop.get("value"), bool):
                    raise MapError(f"{where}: property \"flipX\" must be a bool")
                if prop["value"]:
                    out["scale"] = [-1, 1]
                continue
            if name == "locked" and kind == "ExitDoor":
                if not isinstance(prop.get("value"), bool):
                    raise MapError(f"{where}: property \"locked\" must be a bool")
                continue
            value = self.parse_value(where, name, prop)
            child, _, rest = name.rpartition(":")
            path = [p for p in child.split("/") if p] if child else []
            node = self.prefab_node(kind, path)
            if node is None:
                raise MapError(f"{where}: property \"{name}\": {kind} has no child \"{child}\"")
            if rest == "position":
                if not (isinstance(value, list) and len(value) == 2):
                    raise MapError(f"{where}: property \"{name}\" should be a vector like [0, 1.5]")
                overrides.setdefault(child, {})["position"] = value
                continue
            comp, dot, field = rest.partition(".")
            if not dot or not field:
                raise MapError(f"{where}: property \"{name}\" should read Component.field or Child:Component.field")
            have = [c for c in node.get("components", []) if c.get("type") == comp]
            if not have:
                raise MapError(f"{where}: property \"{name}\": {kind}{'/' + child if child else ''} has no component {comp}")
            if field not in self.fields.get(comp, set()):
                raise MapError(f"{where}: property \"{name}\": {comp} has no field \"{field}\"")
            self.check_type(where, name, value, have[0].get("fields", {}).get(field))
            choices = self.enums.get((comp, field))
            if choices is not None and value not in choices:
                near = difflib.get_close_matches(str(value), choices, n=1)
                hint = f"use \"{near[0]}\" (one of {', '.join(choices)})" if near else \
                    f"use one of {', '.join(choices)}"
                raise MapError(f"{where}: property \"{name}\" is {value!r}, which the game does not know; {hint}")
            if child:
                target = overrides.setdefault(child, {}).setdefault("components", {})
            else:
                target = comps
            target.setdefault(comp, {})[field] = value
        if comps:
            out["components"] = [{"type": t, "fields": f} for t, f in comps.items()]
        if overrides:
            out["overrides"] = {}
            for child, o in overrides.items():
                entry = {}
                if "position" in o:
                    entry["position"] = o["position"]
                if "components" in o:
                    entry["components"] = [{"type": t, "fields": f} for t, f in o["components"].items()]
                out["overrides"][child] = entry
        return out

    # --- ground -------------------------------------------------------------------------------

    def boxes(self, mapname, layer, width, height, origin, world):
        data = layer.get("data")
        if not isinstance(data, list) or len(data) != width * height:
            raise MapError(f"{mapname}: tile layer \"{layer.get('name')}\" must hold {width}x{height} tiles")
        grid = [[data[r * width + c] & 0x1FFFFFFF for c in range(width)] for r in range(height)]
        for r in range(height):
            for c in range(width):
                if grid[r][c] and grid[r][c] not in KINDS:
                    raise MapError(f"{mapname}: tile at column {c}, row {r} is {grid[r][c]}; "
                                   f"use 1 ground, 2 platform or 3 wall")
        # The first unit of a ground column wears grass; what lies deeper is plain earth.
        for r in range(height - 1, -1, -1):
            for c in range(width):
                if grid[r][c] == 1 and r >= 2 and grid[r - 1][c] == 1 and grid[r - 2][c] == 1:
                    grid[r][c] = FILL
        used = [[False] * width for _ in range(height)]
        out = []
        for r in range(height):
            for c in range(width):
                g = grid[r][c]
                if not g or used[r][c]:
                    continue
                w = 1
                while c + w < width and grid[r][c + w] == g and not used[r][c + w]:
                    w += 1
                h = 1
                while r + h < height and all(grid[r + h][c + i] == g and not used[r + h][c + i] for i in range(w)):
                    h += 1
                for rr in range(r, r + h):
                    for cc in range(c, c + w):
                        used[rr][cc] = True
                sx, sy = w * TILE_UNITS, h * TILE_UNITS
                x = origin[0] + c * TILE_UNITS + sx / 2
                y = origin[1] + (height - r - h) * TILE_UNITS + sy / 2
                sprite = f"world{world}/{SPRITES['fill' if g == FILL else KINDS[g]]}"
                out.append({
                    "name": f"Block{len(out)}", "tag": "Platform", "position": [fmt(x), fmt(y)],
                    "components": [
                        {"type": "BoxCollider", "fields": {"size": [fmt(sx), fmt(sy)], "friction": 0.6}},
                        {"type": "SpriteRenderer", "fields": {"sprite": sprite, "size": [fmt(sx), fmt(sy)],
                                                               "tiled": True, "sortingLayer": "Platforms"}}]})
        return out

    # --- the whole map ------------------------------------------------------------------------

    def convert(self, path):
        mapname = os.path.basename(path)
        try:
            # A map in JSON is checked as written first, so a wrong type or an absurd number is
            # named as the designer wrote it rather than after the reader has flattened it.
            with open(path, encoding="utf-8") as f:
                text = f.read()
            if not text.lstrip().startswith("<"):
                check_map(mapname, load_json(text, "the map"))
            # Any map as Tiled writes it, flattened: one grid of collision kinds, pieces at their origins.
            m = tiled.load(path)
        except (OSError, UnicodeDecodeError, ValueError) as e:
            raise MapError(f"{mapname}: not a readable map: {e}")
        except tiled.TiledError as e:
            raise MapError(str(e))
        except RecursionError:
            raise MapError(f"{mapname}: not a readable map: it nests lists and objects too deep")
        check_map(mapname, m)
        props = {p.get("name"): p.get("value") for p in m.get("properties", [])}
        world = props.get("world")
        if isinstance(world, bool) or world not in (1, 2, 3):
            raise MapError(f"{mapname}: map property \"world\" must be 1, 2 or 3, not {world!r}")
        max_time = props.get("maxTime", 60)
        if not isinstance(max_time, (int, float)) or isinstance(max_time, bool) or max_time <= 0:
            raise MapError(f"{mapname}: map property \"maxTime\" must be a positive number, not {max_time!r}")
        origin = (props.get("originX", 0), props.get("originY", 0))
        if m.get("tilewidth") != 32 or m.get("tileheight") != 32:
            raise MapError(f"{mapname}: tiles must be 32x32 pixels (half a unit)")
        width, height = m.get("width", 0), m.get("height", 0)

        blocks, groups, top, respawn, musts = [], {}, [], None, []
        for layer in m.get("layers", []):
            if layer.get("type") == "tilelayer":
                blocks += self.boxes(mapname, layer, width, height, origin, world)
                continue
            if layer.get("type") != "objectgroup":
                continue
            group = layer.get("name") or "Pieces"
            for obj in layer.get("objects", []):
                pos = (origin[0] + obj.get("x", 0) / PX_PER_UNIT,
                       origin[1] + (height * 32 - obj.get("y", 0)) / PX_PER_UNIT)
                kind = obj.get("type") or obj.get("class") or ""
                if kind == "Respawn":
                    if respawn is not None:
                        raise MapError(f"{mapname}: object \"{obj.get('name') or kind}\" (id {obj.get('id')}): "
                                       f"a second Respawn; a level has one")
                    respawn = pos
                    musts.append((obj, pos, "the cat's start"))
                    continue
                if kind in MUST_REACH:
                    musts.append((obj, pos, MUST_REACH[kind]))
                piece = self.piece(mapname, obj, pos)
                locked = any(p.get("name") == "locked" and p.get("value") is True for p in obj.get("properties", []))
                if kind in TOP_LEVEL:
                    top.append((kind, obj, piece, locked))
                else:
                    groups.setdefault(group, []).append(piece)

        if respawn is None:
            raise MapError(f"{mapname}: no \"Respawn\" object; place one where the cat starts")
        exits = [t for t in top if t[0] == "ExitDoor"]
        switches = [t for t in top if t[0] == "DoorSwitch"]
        if not exits:
            raise MapError(f"{mapname}: no \"ExitDoor\"; a level needs its exit")
        if len(exits) > 1:
            raise MapError(f"{mapname}: object \"{exits[1][1].get('name') or 'ExitDoor'}\" (id {exits[1][1].get('id')}): "
                           f"a second ExitDoor; a level has one exit")
        if len(switches) > 1:
            raise MapError(f"{mapname}: object \"{switches[1][1].get('name') or 'DoorSwitch'}\" (id {switches[1][1].get('id')}): "
                           f"a second DoorSwitch; a level has at most one switch")
        door = exits[0]
        if door[3] and not switches:
            raise MapError(f"{mapname}: object \"{door[1].get('name') or 'ExitDoor'}\" (id {door[1].get('id')}): "
                           f"a locked door with no switch; add a DoorSwitch or clear \"locked\"")
        if switches and not door[3]:
            raise MapError(f"{mapname}: object \"{switches[0][1].get('name') or 'DoorSwitch'}\" (id {switches[0][1].get('id')}): "
                           f"a switch but the exit door is not \"locked\"; the door would wait for it anyway")

        check_playable(mapname, m, origin, musts, respawn)

        w_units, h_units = width * TILE_UNITS, height * TILE_UNITS
        x0, y0 = origin
        blocks.append({"name": "Pit", "tag": "TriggerKill", "position": [fmt(x0 + w_units / 2), fmt(y0 - 0.5)],
                       "components": [{"type": "BoxCollider",
                                       "fields": {"isTrigger": True, "size": [fmt(w_units + 10), 1.5]}}]})
        # The level HUD as every level carries it; only the clock's limit differs.
        hud = json.load(open(os.path.join(ROOT, "levels", "hud.json"), encoding="utf-8"))
        hud["components"][0]["fields"]["maxTime"] = max_time
        look, ambience = backdrop(world)
        objects = [
            {"prefab": "Singletons"},
            hud,
            # The touch buttons on a canvas of their own under the HUD, so the result and pause
            # panels cover them and take their taps.
            {"name": "TouchControls", "components": [{"type": "Canvas", "fields": {"sortOrder": 8}}],
             "children": [{"prefab": "Controls"}]},
            {"name": "Main Camera", "components": [{"type": "Camera", "fields": {
                "target": "Player", "viewHeight": 8, "followOffset": [0, 1.5], "useBounds": True,
                "boundsMin": [fmt(x0), fmt(y0 + 1)], "boundsMax": [fmt(x0 + w_units), fmt(y0 + h_units)],
                **look}}]},
            ambience,
            {"name": "Respawn", "position": [fmt(respawn[0]), fmt(respawn[1])]},
            {"prefab": "Player", "position": [fmt(respawn[0]), fmt(respawn[1])]},
            {"name": "Masks", "children": [{"name": "Splats"}]},
            {"name": "Level", "children": blocks},
        ]
        for name, pieces in groups.items():
            objects.append({"name": name, "children": pieces})
        for kind, _, piece, _ in sorted(top, key=lambda t: t[0]):
            objects.append(piece)
        # Touching static blocks become one body at load: fewer bodies, and no seams for the cat
        # to catch on where two blocks meet.
        return {"settings": {"mergeStatic": True}, "objects": objects}


# Pieces a player must reach to finish the level, and how a finding names them.
MUST_REACH = {"ExitDoor": "the exit door", "DoorSwitch": "the door's switch", "CoinBronze": "a coin",
              "CoinSilver": "a coin", "CoinGold": "a coin"}
CAT_HALF_WIDTH = 0.23  # the cat's feet, either side of its origin
EPS = 1e-6
ABOVE_TOP = 1.0  # units above the map's top edge a piece may still stand
NO_GROUND_FIX = {
    "hidden": "show the layer, or give it the bool property \"collision\" true",
    "collision false": "set its property \"collision\" to true",
    "untyped": "paint it with terrain.tsj, or give the tiles of tileset \"{ts}\" the type ground, platform or wall",
}


def check_playable(mapname, m, origin, musts, respawn):
    """Refuses a map that converts but that no player could finish: no ground to stand on, a start,
    exit, switch or coin outside the map, a start with nothing under it."""
    width, height = m.get("width", 0), m.get("height", 0)
    data = next((layer.get("data") or [] for layer in m.get("layers", []) if layer.get("type") == "tilelayer"), [])
    if not any(data):
        decoration = m.get("decoration") or []
        if decoration:
            lname, why, ts = decoration[0]
            said = {"hidden": "is hidden", "collision false": "has \"collision\" false",
                    "untyped": f"is painted with tileset \"{ts}\", whose tiles have no type"}[why]
            raise MapError(f"{mapname}: layer \"{lname}\" {said}, so the level has no ground and the cat "
                           f"falls; {NO_GROUND_FIX[why].format(ts=ts)}")
        raise MapError(f"{mapname}: no ground: the level has no collision tiles and the cat falls; paint a "
                       f"tile layer with the ground, platform and wall tiles of terrain.tsj")
    x0, y0 = origin
    x1, y1 = x0 + width * TILE_UNITS, y0 + height * TILE_UNITS
    for obj, (x, y), what in musts:
        # Above the top the cat still jumps (nothing closes the sky), so a piece may stand a little
        # over the edge, as the coins over a climb to the exit do.
        if not (x0 - EPS <= x <= x1 + EPS and y0 - EPS <= y <= y1 + ABOVE_TOP + EPS):
            raise MapError(f"{object_where(mapname, obj)}: {what} at ({x:g}, {y:g}) lies outside the map "
                           f"(x {x0:g} to {x1:g}, y {y0:g} to {y1:g}), where no player reaches it; "
                           f"move it inside the map")

    def solid(c, r):
        return 0 <= c < width and 0 <= r < height and data[r * width + c]

    x, y = respawn
    # Columns under the cat's feet, and whether a tile in them has its top at or below the start.
    c_lo = int(math.floor((x - CAT_HALF_WIDTH - x0) / TILE_UNITS + EPS))
    c_hi = int(math.ceil((x + CAT_HALF_WIDTH - x0) / TILE_UNITS - EPS)) - 1
    rows_below = [r for r in range(height) if y0 + (height - r) * TILE_UNITS <= y + EPS]
    start = next(o for o, _, what in musts if what == "the cat's start")
    if not any(solid(c, r) for c in range(c_lo, c_hi + 1) for r in rows_below):
        raise MapError(f"{object_where(mapname, start)}: the cat's start at ({x:g}, {y:g}) has no ground under "
                       f"it, so the cat falls at once; move it onto or above ground")
    # Standing in a block, not on it: the cell just above the cat's feet.
    c, r = int(math.floor((x - x0) / TILE_UNITS)), height - 1 - int(math.floor((y - y0) / TILE_UNITS + EPS))
    if solid(c, r) in (1, 3):
        raise MapError(f"{object_where(mapname, start)}: the cat's start at ({x:g}, {y:g}) is inside a "
                       f"{KINDS[data[r * width + c]]} tile; move it up onto the ground")


def same_scene(target, scene):
    """Whether the scene file says what `scene` says: numbers by value (75.0 is 75), an object's
    keys and a piece's components in any order, so a map re-saved in another layout still passes."""
    try:
        with open(target, encoding="utf-8") as f:
            old = json.load(f)
    except (OSError, ValueError):
        return False

    def norm(v):
        if isinstance(v, bool) or v is None or isinstance(v, str):
            return v
        if isinstance(v, (int, float)):
            return round(float(v), 6)
        if isinstance(v, dict):
            return {k: norm(x) for k, x in v.items()}
        items = [norm(x) for x in v]
        if items and all(isinstance(x, dict) and "type" in x for x in items):
            items.sort(key=lambda x: x["type"])
        return items
    return norm(old) == norm(scene)


USAGE = "usage: convert.py [--check] MAP... [--out DIR]"
MAP_FORMATS = (".tmj", ".tmx")


def write_whole(target, text):
    """Writes the scene beside its old one and renames it over it, so a write that fails (a full
    disk) leaves the old scene whole and no half-written file behind."""
    folder = os.path.dirname(os.path.abspath(target))
    fd, tmp = tempfile.mkstemp(dir=folder, prefix="." + os.path.basename(target) + ".", suffix=".tmp")
    try:
        with os.fdopen(fd, "w", encoding="utf-8") as f:
            f.write(text)
            f.flush()
            os.fsync(f.fileno())
        try:
            mode = os.stat(target).st_mode & 0o777
        except OSError:
            umask = os.umask(0)
            os.umask(umask)
            mode = 0o666 & ~umask
        os.chmod(tmp, mode)
        os.replace(tmp, target)
    except BaseException:
        try:
            os.unlink(tmp)
        except OSError:
            pass
        raise


def twin(path):
    """The other map of the same level beside this one (12.tmx beside 12.tmj), or None: a level is
    one map, and with two the scene would follow whichever was converted last."""
    stem, ext = os.path.splitext(path)
    if ext not in MAP_FORMATS:
        return None
    for other in MAP_FORMATS:
        if other != ext and os.path.exists(stem + other):
            return stem + other
    return None


def main(argv):
    if "--help" in argv or "-h" in argv:
        print(__doc__.strip())
        return 0
    check = "--check" in argv
    args = [a for a in argv if a != "--check"]
    out = os.path.join(ROOT, "assets", "scenes")
    if "--out" in args:
        i = args.index("--out")
        if i + 1 >= len(args):
            print(f"level map error: --out needs a folder\n{USAGE}", file=sys.stderr)
            return 2
        out = args[i + 1]
        del args[i:i + 2]
    unknown = [a for a in args if a.startswith("-")]
    if unknown or not args:
        what = f"unknown option {unknown[0]}" if unknown else "no map given"
        print(f"level map error: {what}\n{USAGE}", file=sys.stderr)
        return 2
    if not os.path.isdir(out):
        print(f"level map error: the --out folder {out} does not exist", file=sys.stderr)
        return 2
    conv = Converter()
    failed = False
    for path in args:
        mapname = os.path.basename(path)
        other = twin(path)
        if other:
            print(f"level map error: {mapname}: its folder also holds {os.path.basename(other)}, another map of "
                  f"the same level; keep the one you edit and delete the other", file=sys.stderr)
            failed = True
            continue
        try:
            scene = conv.convert(path)
            # No NaN or Infinity: they are not JSON, and the game would refuse the scene.
            text = json.dumps(scene, indent=1, ensure_ascii=False, allow_nan=False) + "\n"
        except MapError as e:
            print(f"level map error: {e}", file=sys.stderr)
            failed = True
            continue
        except (ValueError, TypeError, KeyError, AttributeError, IndexError, RecursionError) as e:
            # The checks above should leave nothing for this; if one is missed, the map still
            # gets its one line rather than a traceback.
            print(f"level map error: {mapname}: the map cannot be converted ({type(e).__name__}: {e})",
                  file=sys.stderr)
            failed = True
            continue
        target = os.path.join(out, os.path.splitext(mapname)[0] + ".json")
        try:
            if check:
                if not same_scene(target, scene):
                    print(f"level map error: {mapname}: {target} is not its conversion; "
                          f"run tools/levels/convert.py {path}", file=sys.stderr)
                    failed = True
            else:
                write_whole(target, text)
        except (OSError, ValueError) as e:
            print(f"level map error: {mapname}: {target} cannot be {'read' if check else 'written'}: {e}",
                  file=sys.stderr)
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
