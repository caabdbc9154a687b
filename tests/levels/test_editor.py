"""The level editor's files: the terrain of each world, the ground rules Tiled runs on them, the
world files, the pieces' pictures and enums, and the extension that shows the check in Tiled.

  python3 -m unittest discover -s tests/levels
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tools", "levels"))
import convert  # noqa: E402
import editor  # noqa: E402
import project  # noqa: E402

LEVELS = os.path.join(ROOT, "levels")
# Level 50 (world 2) as Tiled saved it after its ground rules ran (Map > AutoMap).
EDGED = os.path.join(HERE, "editor", "50.tmj")


def load(*parts):
    with open(os.path.join(*parts), encoding="utf-8") as f:
        return json.load(f)


def apply_rules(rules_tmx, grid):
    """The rules of a rule map over a grid of gids, as Tiled runs them: inside each rule's region,
    a cell must hold one of the tiles its input layers hold there and none its inputnot layers
    hold; outside the map counts as empty; the last rule that matches places its output."""
    root = ET.parse(rules_tmx).getroot()
    w = int(root.get("width"))
    layers = {}
    for layer in root.findall("layer"):
        cells = [int(v) for v in layer.find("data").text.replace("\n", "").split(",")]
        layers.setdefault(layer.get("name"), []).append(cells)
    region, out = layers["regions"][0], layers["output_ground"][0]
    rules, cells = [], [i for i, r in enumerate(region) if r]
    for start in sorted({i % w // editor.RULE_W for i in cells}):
        mine = [i for i in cells if i % w // editor.RULE_W == start]
        x0 = start * editor.RULE_W
        want = [((i % w) - x0, i // w, {g[i] for g in layers["input_ground"]} - {0},
                 {g[i] for g in layers["inputnot_ground"]} - {0}) for i in mine]
        placed = [((i % w) - x0, i // w, out[i]) for i in range(len(out)) if out[i] and i % w // editor.RULE_W == start]
        rules.append((want, placed))
    h, wd = len(grid), len(grid[0])
    result = [row[:] for row in grid]
    for r in range(h):
        for c in range(wd):
            for want, placed in rules:
                ok = True
                for dx, dy, yes, no in want:
                    y, x = r + dy - 1, c + dx - 1
                    g = grid[y][x] if 0 <= y < h and 0 <= x < wd else 0
                    if (yes and g not in yes) or g in no:
                        ok = False
                        break
                if ok:
                    for dx, dy, gid in placed:
                        result[r + dy - 1][c + dx - 1] = gid
    return result


class Terrain(unittest.TestCase):
    def test_every_world_has_the_same_tiles_typed_alike_with_its_own_picture(self):
        kinds = None
        for world in editor.WORLDS:
            with self.subTest(world=world):
                ts = load(LEVELS, editor.tileset_file(world))
                types = [t["type"] for t in ts["tiles"]]
                self.assertEqual(types[:3], ["ground", "platform", "wall"], "gids 1 to 3 keep their ground")
                self.assertTrue(kinds is None or types == kinds)
                kinds = types
                with open(os.path.join(LEVELS, ts["image"]), "rb") as f:
                    w, h, _ = editor.read_png(f.name)
                self.assertEqual((w, h), (ts["imagewidth"], ts["imageheight"]))
                self.assertEqual(ts["tilecount"], len(ts["tiles"]))

    def test_the_editor_files_are_what_the_maps_and_world_tiles_say(self):
        done = subprocess.run([sys.executable, os.path.join(ROOT, "tools", "levels", "editor.py"), "--check"],
                              capture_output=True, text=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)

    def test_every_map_is_in_its_worlds_file_once_and_none_overlap(self):
        placed = {}
        for world in editor.WORLDS:
            spans = []
            for entry in load(LEVELS, f"world{world}.world")["maps"]:
                info = editor.map_world(os.path.join(LEVELS, entry["fileName"]))
                self.assertEqual(info, (world, entry["width"], entry["height"]), entry["fileName"])
                self.assertNotIn(entry["fileName"], placed)
                placed[entry["fileName"]] = world
                spans.append((entry["y"], entry["y"] + entry["height"]))
            spans.sort()
            self.assertTrue(all(a[1] <= b[0] for a, b in zip(spans, spans[1:])), f"world {world} overlaps")
        maps = {f"maps/{f}" for f in os.listdir(os.path.join(LEVELS, "maps")) if f.endswith((".tmj", ".tmx"))}
        self.assertEqual(set(placed), maps)

    def test_world_files_take_maps_in_either_format_in_level_order_and_skip_unreadable_ones(self):
        with tempfile.TemporaryDirectory() as d:
            os.makedirs(os.path.join(d, "maps"))
            shutil.copy(os.path.join(LEVELS, "maps", "12.tmj"), os.path.join(d, "maps", "12.tmj"))
            shutil.copy(os.path.join(HERE, "tiled", "csv.tmx"), os.path.join(d, "maps", "140.tmx"))
            shutil.copy(os.path.join(LEVELS, "maps", "135.tmj"), os.path.join(d, "maps", "9.tmj"))
            with open(os.path.join(d, "maps", "8.tmj"), "w", encoding="utf-8") as f:
                f.write("{ not a map")
            old = editor.LEVELS
            editor.LEVELS = d
            try:
                files = editor.build()
            finally:
                editor.LEVELS = old
        worlds = {w: [e["fileName"] for e in json.loads(files[os.path.join(d, f"world{w}.world")])["maps"]]
                  for w in editor.WORLDS}
        self.assertEqual(worlds, {1: ["maps/12.tmj"], 2: [], 3: ["maps/9.tmj", "maps/140.tmx"]})

    def test_the_ground_rules_draw_what_tiled_drew_and_the_level_plays_the_same(self):
        m = load(EDGED)
        self.assertIn("1.8.2", m["tiledversion"])
        layer = next(layer for layer in m["layers"] if layer["name"] == "ground")
        w = layer["width"]
        drawn = [layer["data"][r * w:(r + 1) * w] for r in range(layer["height"])]
        ground = {g + 1 for g in editor.GROUND}
        self.assertTrue({editor.LEFT + 1, editor.RIGHT + 1, editor.FILL + 1, editor.FILL_LEFT + 1,
                         editor.FILL_RIGHT + 1} <= {g for row in drawn for g in row}, "edges were drawn")
        painted = [[1 if g in ground else g for g in row] for row in drawn]
        rules = os.path.join(LEVELS, "automap", "world2", "ground.tmx")
        self.assertEqual(apply_rules(rules, painted), drawn)
        scene = convert.Converter().convert(EDGED)
        self.assertTrue(convert.same_scene(os.path.join(ROOT, "assets", "scenes", "50.json"), scene))

    def test_the_rules_only_ever_place_ground_the_converter_reads_as_ground(self):
        for world in editor.WORLDS:
            root = ET.parse(os.path.join(LEVELS, "automap", f"world{world}", "ground.tmx")).getroot()
            self.assertEqual(root.find("tileset").get("source"), f"../../{editor.tileset_file(world)}")
            out = next(layer for layer in root.findall("layer") if layer.get("name") == "output_ground")
            gids = {int(v) for v in out.find("data").text.replace("\n", "").split(",")} - {0}
            kinds = {t["id"] + 1: t["type"] for t in load(LEVELS, editor.tileset_file(world))["tiles"]}
            self.assertEqual({kinds[g] for g in gids}, {"ground"})


class CommandLine(unittest.TestCase):
    def test_the_editor_tools_answer_help_and_refuse_what_they_do_not_know(self):
        tools = os.path.join(ROOT, "tools", "levels")
        cases = [("editor.py", ["--help"], 0, "editor.py --check"), ("project.py", ["--help"], 0, "project.py --check"),
                 ("editor.py", ["--frobnicate"], 2, "unknown argument --frobnicate")]
        for tool, args, code, said in cases:
            with self.subTest(tool=tool, args=args):
                done = subprocess.run([sys.executable, os.path.join(tools, tool), *args], capture_output=True,
                                      text=True, timeout=60)
                self.assertEqual(done.returncode, code, done.stderr)
                self.assertIn(said, done.stdout + done.stderr)
                self.assertNotIn("Traceback", done.stderr)


class Pieces(unittest.TestCase):
    def test_enum_fields_pick_from_the_games_values(self):
        listed = load(LEVELS, "components.json")["components"]
        enums = {t["name"]: t for t in load(LEVELS, "ninelives.tiled-project")["propertyTypes"]}
        typed = 0
        for t in load(LEVELS, "objecttypes.json"):
            for p in t["properties"]:
                comp, _, field = p["name"].partition(".")
                info = next((f for f in listed.get(comp, {}).get("fields", []) if f["name"] == field), None)
                if not info or info["type"] != "enum":
                    self.assertNotIn("propertytype", p, p["name"])
                    continue
                typed += 1
                enum = enums[p["propertytype"]]
                self.assertEqual((enum["type"], enum["storageType"]), ("enum", "string"))
                self.assertEqual(enum["values"], info["values"])
                self.assertIn(p["value"], enum["values"], f"{t['name']} {p['name']}")
        self.assertGreater(typed, 0)

    def test_developer_only_prefabs_are_not_offered(self):
        names = {t["name"] for t in load(LEVELS, "objecttypes.json")}
        for name in project.DEVELOPER_ONLY:
            self.assertTrue(os.path.exists(os.path.join(ROOT, "assets", "prefabs", name + ".json")))
            self.assertNotIn(name, names)
            self.assertFalse(os.path.exists(os.path.join(LEVELS, "templates", name + ".tj")))

    def test_the_start_and_a_hint_have_pictures_and_stand_where_their_points_did(self):
        tiles = {t["type"]: t for t in load(LEVELS, "pieces.tsj")["tiles"]}
        with tempfile.TemporaryDirectory() as d:
            m = load(ROOT, "levels", "maps", "50.tmj")
            m["tilesets"] = [{"firstgid": 1, "source": os.path.join(LEVELS, "terrain2.tsj")}]
            points = os.path.join(d, "points.tmj")
            with open(points, "w", encoding="utf-8") as f:
                json.dump(m, f)
            for layer in m["layers"]:
                for o in layer.get("objects", []):
                    if o["type"] in ("Respawn", "PieceHint"):
                        tpl = load(LEVELS, "templates", o["type"] + ".tj")
                        self.assertEqual(tiles[o["type"]]["id"] + 1, tpl["object"]["gid"], o["type"])
                        self.assertTrue(os.path.exists(os.path.join(LEVELS, tiles[o["type"]]["image"])))
                        for key in ("point", "width", "height"):
                            o.pop(key, None)
                        o["type"] = ""
                        o["template"] = os.path.join(LEVELS, "templates", tpl["object"]["type"] + ".tj")
            pictures = os.path.join(d, "pictures.tmj")
            with open(pictures, "w", encoding="utf-8") as f:
                json.dump(m, f)
            conv = convert.Converter()
            self.assertEqual(conv.convert(pictures), conv.convert(points))


@unittest.skipUnless(shutil.which("node"), "node runs the extension outside Tiled")
class Extension(unittest.TestCase):
    def test_the_checks_findings_become_issues_that_show_their_object(self):
        done = subprocess.run(["node", os.path.join(HERE, "extension_test.js")], capture_output=True, text=True,
                              timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr + done.stdout)


if __name__ == "__main__":
    unittest.main()
