#!/usr/bin/env python3
"""Writes what the level editor needs to know about the game's pieces, from the game itself.

  project.py [--binary build/ninelives]     write the files below
  project.py --check [--binary ...]         fail when one of them is not what the game says

- levels/components.json: `ninelives --list-components`, every component with its reflected
  fields; the converter checks map properties against it.
- levels/ninelives.tiled-project and levels/objecttypes.json: the Tiled project. Every piece (a
  level prefab of assets/prefabs, and Respawn) is an object type whose properties are the fields
  of the components on the piece's root, typed and set to the prefab's values, and the positions
  of its children ("Child:position"); ExitDoor also has "locked", every piece "flipX". An enum
  field is typed by the project's enum of its values; the project carries the commands "Play
  this map" (F6) and "Check this map" (F7). Developer-only prefabs are not offered.
- levels/pieces.tsj: one picture per piece (the first sprite the prefab draws), typed with the
  piece's name, with the piece's origin as the tile properties "pivotX" and "pivotY" (fractions
  of the picture from its bottom-left); Respawn wears the cat's head, PieceHint the owl.
- levels/templates/PIECE.tj: a template per piece; a designer drops pieces from the templates
  panel and edits typed fields.
Files whose text did not change are left alone.
"""
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import convert  # noqa: E402

ROOT = convert.ROOT
LEVELS = os.path.join(ROOT, "levels")
PX = convert.PX_PER_UNIT
# Field kinds a map property can set, and how Tiled types them.
TILED_TYPE = {"bool": "bool", "int": "int", "float": "float", "string": "string", "enum": "string",
              "vec2": "string", "vec3": "string", "color": "string"}
# Prefabs a map may place that only a developer build uses: not offered to a designer.
DEVELOPER_ONLY = {"DeveloperButton"}
# Pieces whose prefab draws nothing (the cat's start, a line of advice) still get a picture in the
# editor, so they are dragged and seen like the others. The piece stands at the picture's lower
# left corner, where the point of a map placed before they had pictures stood.
EDITOR_PICTURES = {"Respawn": ("cat/Calico/Head", [1.0, 0.8]), "PieceHint": ("guide/owl", [1.0, 1.2])}
COLOURS = {"Coin": "#ffe0b030", "Spike": "#ffd04040", "Saw": "#ffd04040", "Platform": "#ff4080d0",
           "Door": "#ff40b060", "Switch": "#ff40b060", "Respawn": "#ffff80ff"}


def rounded(v):
    if isinstance(v, float):
        r = float(f"{v:.6g}")
        return int(r) if r == int(r) and abs(r) < 1e9 else r
    if isinstance(v, list):
        return [rounded(x) for x in v]
    return v


def as_property(kind, value):
    if kind in ("vec2", "vec3", "color"):
        return json.dumps(rounded(value)).replace(",", ", ").replace(",  ", ", ")
    if kind == "float":
        return float(rounded(value)) if isinstance(value, (int, float)) else 0.0
    return rounded(value)


def piece_names(conv):
    """The pieces offered in the editor."""
    return sorted(n for n in conv.prefabs if n not in convert.NOT_PIECES | DEVELOPER_ONLY) + ["Respawn"]


def enum_name(comp, field):
    return f"{comp}.{field}"


def enum_types(listed):
    """Every enum field of the game's components as a Tiled enum, so a designer picks a value
    from a list rather than typing one the game would refuse."""
    out = []
    for comp in sorted(listed):
        for f in listed[comp]["fields"]:
            if f["type"] == "enum" and f.get("values"):
                out.append({"id": len(out) + 1, "name": enum_name(comp, f["name"]), "type": "enum",
                            "storageType": "string", "values": list(f["values"]), "valuesAsFlags": False})
    return out


# The editor's commands: the game root is the project folder's parent. Tiled quotes the paths it
# puts in for the variables.
COMMANDS = [
    {"name": "Play this map", "command": "%projectpath/../scripts/play", "arguments": "--map %mapfile",
     "workingDirectory": "%projectpath/..", "shortcut": "F6", "showOutput": True, "saveBeforeExecute": True,
     "enabled": True},
    {"name": "Check this map", "command": "python3", "arguments": "%projectpath/../tools/levels/check.py %mapfile",
     "workingDirectory": "%projectpath/..", "shortcut": "F7", "showOutput": True, "saveBeforeExecute": True,
     "enabled": True},
]


def object_type(name, prefab, listed):
    props = []
    if prefab is not None:
        for comp in prefab.get("components", []):
            info = listed.get(comp.get("type"))
            if not info:
                continue
            for f in info["fields"]:
                kind = TILED_TYPE.get(f["type"])
                if not kind:
                    continue
                value = comp.get("fields", {}).get(f["name"], f.get("default"))
                if value is None:
                    continue
                pname = f"{comp['type']}.{f['name']}"
                if any(p["name"] == pname for p in props):
                    continue  # a second component of one type: the map sets the first
                prop = {"name": pname, "type": kind, "value": as_property(f["type"], value)}
                if f["type"] == "enum" and f.get("values"):
                    prop["propertytype"] = enum_name(comp["type"], f["name"])
                props.append(prop)
        for child in prefab.get("children", []):
            if child.get("name"):
                props.append({"name": f"{child['name']}:position", "type": "string",
                              "value": as_property("vec2", child.get("position", [0, 0]))})
        props.append({"name": "flipX", "type": "bool", "value": False})
    if name == "ExitDoor":
        props.append({"name": "locked", "type": "bool", "value": False})
    colour = next((c for k, c in COLOURS.items() if k in name), "#ffa0a0a4")
    return {"name": name, "color": colour, "properties": sorted(props, key=lambda p: p["name"])}


def picture(prefab, sprites):
    """(sprite, size in units, the piece origin in fractions of the picture) of a prefab's first sprite."""
    def walk(node, at):
        for comp in node.get("components", []):
            if comp.get("type") == "SpriteRenderer" and comp.get("fields", {}).get("sprite") in sprites:
                return comp["fields"], at
        for child in node.get("children", []):
            p = child.get("position", [0, 0])
            found = walk(child, (at[0] + p[0], at[1] + p[1]))
            if found:
                return found
        return None
    found = walk(prefab, (0.0, 0.0))
    if not found:
        return None
    fields, at = found
    s = sprites[fields["sprite"]]
    size = fields.get("size") or [s["w"] / PX, s["h"] / PX]
    pivot = s.get("pivot", [0.5, 0.5])
    # The sprite's pivot sits `at` from the piece's origin: the origin lies that far back.
    return fields["sprite"], s, size, [rounded(pivot[0] - at[0] / size[0]), rounded(pivot[1] - at[1] / size[1])]


def build(binary):
    listed_text = subprocess.run([binary, "--list-components"], capture_output=True, check=True,
                                 text=True, timeout=60).stdout
    listed = json.loads(listed_text)["components"]
    conv = convert.Converter.__new__(convert.Converter)
    conv.prefabs = {}
    pdir = os.path.join(ROOT, "assets", "prefabs")
    for f in sorted(os.listdir(pdir)):
        if f.endswith(".json"):
            conv.prefabs[f[:-5]] = json.load(open(os.path.join(pdir, f), encoding="utf-8"))
    sprites = json.load(open(os.path.join(ROOT, "assets", "sprites", "sprites.json"), encoding="utf-8"))["sprites"]

    files = {os.path.join(LEVELS, "components.json"): listed_text}
    types, templates, own, extra = [], {}, [], []
    for name in piece_names(conv):
        prefab = conv.prefabs.get(name)
        types.append(object_type(name, prefab, listed))
        pic = picture(prefab, sprites) if prefab else None
        if pic is None and name in EDITOR_PICTURES:
            sprite, size = EDITOR_PICTURES[name]
            extra.append((name, (sprite, sprites[sprite], size, [0, 0])))
            continue
        if pic is None:
            templates[name] = {"type": "template", "object": {"name": "", "type": name, "point": True,
                                                              "width": 0, "height": 0, "rotation": 0,
                                                              "visible": True}}
            continue
        own.append((name, pic))
    # Pictures given for the editor come after the prefabs' own, so the prefabs' tiles keep the ids
    # they had before (a map's gid keeps meaning its piece).
    tiles = []
    for name, (sprite, s, size, pivot) in own + extra:
        tid = len(tiles)
        tiles.append({"id": tid, "type": name, "image": f"../assets/sprites/{s['file']}",
                      "imagewidth": s["w"], "imageheight": s["h"],
                      "properties": [{"name": "pivotX", "type": "float", "value": float(pivot[0])},
                                     {"name": "pivotY", "type": "float", "value": float(pivot[1])}]})
        templates[name] = {"type": "template", "tileset": {"firstgid": 1, "source": "../pieces.tsj"},
                           "object": {"gid": tid + 1, "name": "", "type": name,
                                      "width": rounded(size[0] * PX), "height": rounded(size[1] * PX),
                                      "rotation": 0, "visible": True}}
    templates = dict(sorted(templates.items()))
    tileset = {"type": "tileset", "version": "1.8", "tiledversion": "1.8.2", "name": "pieces",
               "tilewidth": max(t["imagewidth"] for t in tiles), "tileheight": max(t["imageheight"] for t in tiles),
               "tilecount": len(tiles), "columns": 0, "margin": 0, "spacing": 0,
               "objectalignment": "bottomleft", "grid": {"orientation": "orthogonal", "width": 1, "height": 1},
               "tiles": tiles}
    project = {"automappingRulesFile": "automap/rules.txt", "commands": COMMANDS, "extensionsPath": "extensions",
               "folders": ["."], "objectTypesFile": "objecttypes.json", "propertyTypes": enum_types(listed)}

    def text(v):
        return json.dumps(v, indent=1, ensure_ascii=False) + "\n"
    files[os.path.join(LEVELS, "objecttypes.json")] = text(types)
    files[os.path.join(LEVELS, "ninelives.tiled-project")] = text(project)
    files[os.path.join(LEVELS, "pieces.tsj")] = text(tileset)
    for name, t in templates.items():
        files[os.path.join(LEVELS, "templates", f"{name}.tj")] = text(t)
    return files


def main(argv):
    if "--help" in argv or "-h" in argv:
        print(__doc__.strip())
        return 0
    binary = os.path.join(ROOT, "build", "ninelives")
    if "--binary" in argv:
        binary = argv[argv.index("--binary") + 1]
    files = build(binary)
    stale = []
    for path, text in files.items():
        old = open(path, encoding="utf-8").read() if os.path.exists(path) else None
        if old == text:
            continue
        if "--check" in argv:
            stale.append(os.path.relpath(path, ROOT))
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
    tdir = os.path.join(LEVELS, "templates")
    extra = [f for f in os.listdir(tdir) if os.path.join(tdir, f) not in files] if os.path.isdir(tdir) else []
    for f in extra:
        if "--check" in argv:
            stale.append(f"levels/templates/{f}")
        else:
            os.remove(os.path.join(tdir, f))
    if stale:
        print("level tools: not what the game says: " + ", ".join(stale) + "; run tools/levels/project.py",
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    import cli  # noqa: E402
    cli.answer_help(__doc__)
    sys.exit(main(sys.argv[1:]))
