#!/usr/bin/env python3
"""Writes the table of pieces in levels/README.md: each piece a designer places, the prefab it
is, and the game code that makes it behave, so a name seen in Tiled leads to its source.

  pieces_table.py            write the table between the README's markers
  pieces_table.py --check    exit 1 (and say so) when the README's table is not current

A piece is a type of levels/pieces.tsj (what Tiled offers), its prefab assets/prefabs/PIECE.json;
its game components are those of the prefab and its parts whose class is declared under game/.
"""
import argparse
import glob
import json
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
README = os.path.join(ROOT, "levels", "README.md")
BEGIN = "<!-- pieces table: written by tools/levels/pieces_table.py -->"
END = "<!-- end of pieces table -->"
CLASS = re.compile(r"^class\s+(\w+)\s*(?:final\s*)?:\s*public\s+\w+", re.M)


def game_classes(root=ROOT):
    """Component class name -> its header under game/, relative to the root."""
    found = {}
    for path in sorted(glob.glob(os.path.join(root, "game", "**", "*.hpp"), recursive=True)):
        with open(path, encoding="utf-8") as f:
            for name in CLASS.findall(f.read()):
                found.setdefault(name, os.path.relpath(path, root))
    return found


def pieces(root=ROOT):
    with open(os.path.join(root, "levels", "pieces.tsj"), encoding="utf-8") as f:
        return [t["type"] for t in json.load(f)["tiles"]]


def behaviour(prefab, classes):
    """The game components of a prefab and its parts: [(component, part or "", header)]."""
    out = []

    def walk(node, part):
        for c in node.get("components", []):
            if c.get("type") in classes:
                out.append((c["type"], part, classes[c["type"]]))
        for child in node.get("children", []):
            walk(child, child.get("name", "?") if not part else part + "/" + child.get("name", "?"))

    walk(prefab, "")
    return out


def table(root=ROOT):
    classes = game_classes(root)
    rows = ["| piece | prefab | what makes it behave |", "|---|---|---|"]
    for name in dict.fromkeys(pieces(root) + ["Respawn"]):  # Respawn may have a picture in the tileset
        path = os.path.join(root, "assets", "prefabs", name + ".json")
        if not os.path.exists(path):
            rows.append(f"| {name} | (none: the cat starts here) | the level's start point |")
            continue
        with open(path, encoding="utf-8") as f:
            parts = behaviour(json.load(f), classes)
        # One entry a component, with the parts that carry it, in the prefab's order.
        said = {}
        for comp, part, header in parts:
            entry = said.setdefault(comp, (header, []))
            if part and part not in entry[1]:
                entry[1].append(part)
            elif not part:
                entry[1].insert(0, "")
        items = []
        for comp, (header, where) in said.items():
            on = [w for w in where if w]
            place = (" on " + ", ".join(on)) if on else ""
            if on and "" in where:
                place = " on the piece and " + ", ".join(on)
            items.append(f"`{comp}`{place} ({header.removesuffix('.hpp')})")
        rows.append(f"| {name} | assets/prefabs/{name}.json | {', '.join(items) or '(engine parts only)'} |")
    return "\n".join(rows) + "\n"


def with_table(text, tbl):
    if BEGIN not in text or END not in text:
        raise SystemExit(f"pieces_table: {README} has no markers for the table ({BEGIN!r})")
    head, rest = text.split(BEGIN, 1)
    _, tail = rest.split(END, 1)
    return head + BEGIN + "\n" + tbl + END + tail


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--check", action="store_true", help="fail when the README's table is stale")
    args = ap.parse_args(argv)
    with open(README, encoding="utf-8") as f:
        text = f.read()
    wanted = with_table(text, table())
    if args.check:
        if wanted != text:
            print("pieces_table: levels/README.md's table of pieces is stale; "
                  "run python3 tools/levels/pieces_table.py", file=sys.stderr)
            return 1
        return 0
    if wanted != text:
        with open(README, "w", encoding="utf-8") as f:
            f.write(wanted)
    return 0


if __name__ == "__main__":
    sys.exit(main())
