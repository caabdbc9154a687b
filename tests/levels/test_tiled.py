"""The level reader against maps written by Tiled (tests/levels/tiled, made by make_fixtures.py):
every shape converts to the plain map's scene, a map Tiled re-saved passes the build's check, and
what the game cannot place is refused with the map, the layer or object, and the reason.

  python3 -m unittest discover -s tests/levels        (NL_BINARY=build/ninelives also checks that
                                                       the editor files are what the game says)
"""
import base64
import copy
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tools", "levels"))
import convert  # noqa: E402
import project  # noqa: E402
import tiled  # noqa: E402

FIXTURES = os.path.join(HERE, "tiled")
PLAIN = os.path.join(ROOT, "levels", "maps", "135.tmj")
TOOL = os.path.join(ROOT, "tools", "levels", "convert.py")
TERRAIN = os.path.join(ROOT, "levels", "terrain.tsj")


def write(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def run(*args):
    done = subprocess.run([sys.executable, TOOL, *args], capture_output=True, text=True, timeout=120)
    return done.returncode, done.stderr


class Fixtures(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.conv = convert.Converter()
        cls.plain = cls.conv.convert(PLAIN)

    def test_every_shape_tiled_writes_converts_to_the_plain_maps_scene(self):
        names = sorted(f for f in os.listdir(FIXTURES) if f.endswith((".tmj", ".tmx")))
        for want in ("csv", "base64", "zlib", "gzip", "zstd", "infinite", "grouped", "templated",
                     "two_tilesets", "decoration", "resolved"):
            self.assertTrue(any(n.startswith(want) for n in names), want)
        for name in names:
            with self.subTest(name):
                self.assertEqual(self.conv.convert(os.path.join(FIXTURES, name)), self.plain)

    def test_an_export_resolving_the_projects_object_types_too_converts(self):
        # Tiled run with the project open also copies each object type's fields, at the prefab's
        # values, onto every object.
        with open(os.path.join(ROOT, "levels", "objecttypes.json"), encoding="utf-8") as f:
            types = {t["name"]: t["properties"] for t in json.load(f)}
        with open(os.path.join(FIXTURES, "resolved.tmj"), encoding="utf-8") as f:
            m = json.load(f)
        for layer in m["layers"]:
            for o in layer.get("objects", []):
                with open(os.path.join(FIXTURES, o["template"]), encoding="utf-8") as f:
                    kind = json.load(f)["object"]["type"]
                have = {p["name"] for p in o.get("properties", [])}
                o.setdefault("properties", []).extend(
                    {k: p[k] for k in ("name", "type", "value")} for p in types[kind] if p["name"] not in have)
        with tempfile.TemporaryDirectory(dir=FIXTURES) as d:
            path = os.path.join(d, "resolved.tmj")
            write(path, json.dumps(m).replace('"../../../levels/', '"../../../../levels/'))
            scene = self.conv.convert(path)
        exits = [o for o in scene["objects"] if o.get("prefab") == "ExitDoor"]
        self.assertEqual(len(exits), 1)

    def test_the_fixtures_are_in_the_shape_their_names_say(self):
        text = {}
        for f in os.listdir(FIXTURES):
            with open(os.path.join(FIXTURES, f), encoding="utf-8") as src:
                text[f] = src.read()
        self.assertIn('compression="zstd"', text["zstd.tmx"])
        self.assertIn('"compression":"zstd"', text["zstd.tmj"].replace(" ", ""))
        self.assertIn('compression="gzip"', text["gzip.tmx"])
        self.assertIn("<chunk", text["infinite_zlib.tmx"])
        self.assertIn('"chunks"', text["infinite.tmj"])
        self.assertIn("<group", text["grouped.tmx"])
        self.assertIn("template=", text["templated.tmx"])
        self.assertIn('visible="0"', text["decoration.tmx"])
        self.assertIn('"pivotX"', text["resolved.tmj"])
        for f in text:
            if f.endswith((".tmj", ".tmx")):
                self.assertIn("1.8.2", text[f], f"{f} is written by Tiled")

    def test_a_map_tiled_saved_passes_the_check_and_a_changed_scene_fails_it(self):
        with tempfile.TemporaryDirectory() as out:
            shutil.copy(os.path.join(ROOT, "assets", "scenes", "135.json"), os.path.join(out, "plain.json"))
            code, err = run("--check", os.path.join(FIXTURES, "plain.tmj"), "--out", out)
            self.assertEqual(code, 0, err)
            with open(os.path.join(out, "plain.json"), encoding="utf-8") as f:
                scene = json.load(f)
            scene["objects"][2]["components"][0]["fields"]["viewHeight"] = 9
            write(os.path.join(out, "plain.json"), json.dumps(scene))
            code, err = run("--check", os.path.join(FIXTURES, "plain.tmj"), "--out", out)
            self.assertEqual(code, 1)
            self.assertIn("plain.tmj: ", err)
            self.assertIn("is not its conversion", err)

    def test_tiled_json_and_xml_saves_pass_the_check_and_two_maps_of_one_level_fail_it(self):
        scene = os.path.join(ROOT, "assets", "scenes", "135.json")
        with tempfile.TemporaryDirectory() as out:
            for name in ("plain", "csv"):
                shutil.copy(scene, os.path.join(out, name + ".json"))
            code, err = run("--check", os.path.join(FIXTURES, "plain.tmj"), os.path.join(FIXTURES, "csv.tmx"),
                            "--out", out)
            self.assertEqual(code, 0, err)
        with open(os.path.join(FIXTURES, "csv.tmx"), encoding="utf-8") as f:
            tmx = f.read().replace("../../../levels/terrain.tsj", TERRAIN)
        with open(PLAIN, encoding="utf-8") as f:
            tmj = f.read().replace('"../terrain.tsj"', json.dumps(TERRAIN))
        with tempfile.TemporaryDirectory() as d:
            maps, scenes = os.path.join(d, "maps"), os.path.join(d, "scenes")
            os.mkdir(maps)
            os.mkdir(scenes)
            shutil.copy(scene, os.path.join(scenes, "135.json"))
            tmx_path, tmj_path = os.path.join(maps, "135.tmx"), os.path.join(maps, "135.tmj")
            write(tmj_path, tmj)
            # The designer saved the level as .tmx and moved the exit; the old .tmj is still there.
            write(tmx_path, tmx.replace('type="ExitDoor" x="19840"', 'type="ExitDoor" x="19776"'))
            for args in (["--check", tmx_path], ["--check", tmj_path], [tmx_path]):
                with self.subTest(args=args[:-1]):
                    code, err = run(*args, "--out", scenes)
                    self.assertEqual(code, 1)
                    self.assertEqual(len(err.splitlines()), 1, err)
                    self.assertIn("also holds 135.tm", err)
                    self.assertIn("another map of the same level; keep the one you edit and delete the other", err)
            with open(os.path.join(scenes, "135.json"), encoding="utf-8") as f:
                self.assertEqual(f.read(), open(scene, encoding="utf-8").read())
            # With the old map gone, the check advises the command that writes the scene from the
            # edited one, and that command keeps the edit.
            os.remove(tmj_path)
            code, err = run("--check", tmx_path, "--out", scenes)
            self.assertEqual(code, 1)
            self.assertIn(f"run tools/levels/convert.py {tmx_path}", err)
            self.assertEqual(run(tmx_path, "--out", scenes), (0, ""))
            self.assertEqual(run("--check", tmx_path, "--out", scenes), (0, ""))
            with open(os.path.join(scenes, "135.json"), encoding="utf-8") as f:
                exit_door = next(o for o in json.load(f)["objects"] if o.get("prefab") == "ExitDoor")
            self.assertEqual(exit_door["position"][0], self.plain_exit_x() - 1)

    def plain_exit_x(self):
        return next(o for o in self.plain["objects"] if o.get("prefab") == "ExitDoor")["position"][0]

    def test_the_check_reads_numbers_by_value_and_ignores_order(self):
        scene = self.conv.convert(PLAIN)
        with tempfile.TemporaryDirectory() as out:
            path = os.path.join(out, "s.json")
            shuffled = copy.deepcopy(scene)
            for o in shuffled["objects"]:
                for piece in o.get("children", []):
                    types = [c["type"] for c in piece.get("components", [])]
                    if types and len(set(types)) == len(types):  # two of one type keep their order
                        piece["components"] = list(reversed(piece.get("components", [])))
            text = json.dumps(shuffled, sort_keys=True)
            clock = re.search(r'"maxTime": (\d+)\.0,', text).group(1)  # the level's clock, a whole number
            text = text.replace(f'"maxTime": {clock}.0,', f'"maxTime": {clock},')
            self.assertIn(f'"maxTime": {clock},', text)
            write(path, text)
            self.assertTrue(convert.same_scene(path, scene))
            placed = next(o for o in shuffled["objects"] if "position" in o)
            placed["position"][0] += 0.5
            write(path, json.dumps(shuffled))
            self.assertFalse(convert.same_scene(path, scene))


def small_map(**extra):
    """A small level map in Tiled's JSON: ground along the bottom, the cat's start and the exit."""
    w, h = 12, 6
    data = [1 if r >= h - 2 else 0 for r in range(h) for c in range(w)]
    m = {"type": "map", "orientation": "orthogonal", "width": w, "height": h, "tilewidth": 32, "tileheight": 32,
         "infinite": False, "tilesets": [{"firstgid": 1, "source": TERRAIN}],
         "properties": [{"name": "world", "type": "int", "value": 1}],
         "layers": [{"id": 1, "name": "ground", "type": "tilelayer", "width": w, "height": h, "data": data},
                    {"id": 2, "name": "Pieces", "type": "objectgroup", "objects": [
                        {"id": 1, "name": "", "type": "Respawn", "point": True, "x": 64, "y": 128},
                        {"id": 2, "name": "", "type": "ExitDoor", "point": True, "x": 320, "y": 128},
                        {"id": 3, "name": "", "type": "Spikes", "point": True, "x": 200, "y": 128}]}]}
    m.update(extra)
    return m


def spikes(m):
    return m["layers"][1]["objects"][2]


class Refusals(unittest.TestCase):
    def convert(self, m, name="9.tmj", files=None):
        with tempfile.TemporaryDirectory() as d:
            for fname, text in (files or {}).items():
                write(os.path.join(d, fname), text)
            path = os.path.join(d, name)
            write(path, m if isinstance(m, str) else json.dumps(m))
            return convert.Converter().convert(path)

    def test_what_the_game_cannot_place_is_refused_with_where_and_why(self):
        deco = json.dumps({"type": "tileset", "name": "deco", "tilewidth": 32, "tileheight": 32, "tilecount": 4})
        tpl_ellipse = json.dumps({"type": "template", "object": {"type": "Spikes", "ellipse": True,
                                                                 "width": 10, "height": 10}})

        def set_(path, value):
            def f(m):
                node = m
                for k in path[:-1]:
                    node = node[k]
                node[path[-1]] = value
            return f

        def ground(m):
            return m["layers"][0]

        def two_sets(m):
            m["tilesets"] = [{"firstgid": 1, "source": TERRAIN}, {"firstgid": 4, "source": "deco.tsj"}]

        def packed(gids, comp):
            raw = b"".join(g.to_bytes(4, "little") for g in gids)
            return base64.b64encode(zlib.compress(raw) if comp == "zlib" else raw).decode()

        cases = [
            ("isometric map", set_(["orientation"], "isometric"), "9.tmj: a isometric map"),
            ("ellipse", lambda m: spikes(m).update(ellipse=True, point=False, width=20, height=20),
             "object \"Spikes\" (id 3): a ellipse"),
            ("polygon", lambda m: spikes(m).update(polygon=[{"x": 0, "y": 0}], point=False),
             "(id 3): a polygon"),
            ("text", lambda m: spikes(m).update(text={"text": "hi"}, point=False), "(id 3): a text"),
            ("rectangle", lambda m: spikes(m).update(point=False, width=40, height=20),
             "(id 3): a rectangle of 40 x 20"),
            ("template that is an ellipse", lambda m: spikes(m).update(template="e.tj", type=""),
             "(id 3): a ellipse"),
            ("template missing", lambda m: spikes(m).update(template="none.tj"), "cannot read none.tj"),
            ("template outside", lambda m: spikes(m).update(template="/etc/passwd"),
             "lies outside the map's folder, its Tiled project's and the game's"),
            ("image layer", lambda m: m["layers"].append({"name": "sky", "type": "imagelayer", "image": "x.png"}),
             "layer \"sky\": an image layer"),
            ("parallax on the ground", lambda m: ground(m).update(parallaxx=0.5),
             "layer \"ground\": parallax on a collision layer"),
            ("parallax on pieces", lambda m: m["layers"][1].update(parallaxy=2),
             "layer \"Pieces\": parallax"),
            ("ground offset by half a tile", lambda m: ground(m).update(offsetx=16),
             "layer \"ground\": offset of 16, 0 pixels"),
            ("ground in a group offset by half a tile",
             lambda m: m.update(layers=[{"name": "G", "type": "group", "offsety": 8, "layers": [ground(m)]},
                                        m["layers"][1]]),
             "layer \"G/ground\": offset of 0, 8 pixels"),
            ("tile no tileset holds", lambda m: ground(m)["data"].__setitem__(70, 9),
             "layer \"ground\": tile at column 10, row 5 is 9, which no tileset holds"),
            ("untyped tile on a collision layer",
             lambda m: (two_sets(m), ground(m)["data"].__setitem__(70, 5),
                        ground(m).update(properties=[{"name": "collision", "type": "bool", "value": True}])),
             "tile at column 10, row 5 (tile 1 of tileset \"deco\") has no type"),
            ("untyped tile among ground", lambda m: (two_sets(m), ground(m)["data"].__setitem__(70, 5)),
             "(tile 1 of tileset \"deco\") has no type"),
            ("collision that is not a bool",
             lambda m: ground(m).update(properties=[{"name": "collision", "type": "string", "value": "yes"}]),
             "layer \"ground\": property \"collision\" must be a bool"),
            ("tile past the layer's end", lambda m: ground(m).update(width=14),
             "data holds 72 tiles, not 84"),
            ("tile beyond the map", lambda m: ground(m).update(width=13, data=[1] * 78),
             "a tile at column 12, row 0 lies outside the map's 12x6 tiles"),
            ("broken base64", lambda m: ground(m).update(encoding="base64", compression="zlib", data="AAAA"),
             "layer \"ground\": zlib data does not decompress"),
            ("short base64", lambda m: ground(m).update(encoding="base64", data=packed([1] * 70, "")),
             "layer \"ground\": data holds 70 tiles, not 72"),
            ("unknown compression", lambda m: ground(m).update(encoding="base64", compression="lz4", data="AAAA"),
             "unknown compression \"lz4\""),
            ("picture flipped upside down",
             lambda m: spikes(m).update(gid=1 | tiled.FLIP_V, point=False, width=32, height=32),
             "(id 3): its picture is flipped upside down"),
            ("mirrored twice", lambda m: spikes(m).update(
                gid=1 | tiled.FLIP_H, point=False, width=32, height=32,
                properties=[{"name": "flipX", "type": "bool", "value": True}]),
             "mirrored both by its picture and by the property \"flipX\""),
            ("a template's picture resized", lambda m: spikes(m).update(
                template=os.path.join(ROOT, "levels", "templates", "Spikes.tj"), width=128, type=""),
             "(id 3): its picture is resized to 128 x 32; a piece keeps its size (64 x 32)"),
            ("a reference to another object", lambda m: spikes(m).update(
                properties=[{"name": "TrapStats.damage", "type": "object", "value": 2}]),
             "property \"TrapStats.damage\" refers to another object"),
            ("a class inside a class", lambda m: spikes(m).update(properties=[
                {"name": "TrapStats", "type": "class", "value": {"damage": {"x": 1}}}]),
             "property \"TrapStats.damage\": a class inside a class"),
            ("a class member the component lacks", lambda m: spikes(m).update(properties=[
                {"name": "TrapStats", "type": "class", "value": {"harm": 1}}]),
             "property \"TrapStats.harm\": TrapStats has no field \"harm\""),
            ("a place that is not finite", lambda m: spikes(m).update(x=1e300), "\"x\" must be a number within ±1e9"),
            ("a layer of no known type", lambda m: m["layers"].append({"name": "odd", "type": "weird"}),
             "layer \"odd\": a layer of unknown type 'weird'"),
            ("a huge map", lambda m: m.update(width=100000, height=100000), "tiles is more than a level holds"),
        ]
        files = {"deco.tsj": deco, "e.tj": tpl_ellipse}
        for what, change, message in cases:
            with self.subTest(what):
                m = small_map()
                change(m)
                with self.assertRaises(convert.MapError) as caught:
                    self.convert(m, files=files)
                self.assertIn(message, str(caught.exception))
                self.assertTrue(str(caught.exception).startswith("9.tmj: "), str(caught.exception))

    def test_not_a_map_is_refused(self):
        for text in ("{oops", "[1, 2]", "<tileset/>"):
            with self.subTest(text), self.assertRaises(convert.MapError) as caught:
                self.convert(text)
            self.assertIn("9.tmj: not a readable map", str(caught.exception))

    def test_layers_not_marked_or_typed_as_collision_are_decoration(self):
        base = Refusals.convert(self, small_map())
        deco = json.dumps({"type": "tileset", "name": "deco", "tilewidth": 32, "tileheight": 32, "tilecount": 4})
        w, h = 12, 6
        wall = [3 if c == 6 and r < h - 2 else 0 for r in range(h) for c in range(w)]
        flowers = [5 if r == 2 else 0 for r in range(h) for c in range(w)]
        layers = {
            "hidden": {"name": "hidden", "type": "tilelayer", "width": w, "height": h, "visible": False,
                       "data": wall},
            "marked off": {"name": "off", "type": "tilelayer", "width": w, "height": h, "data": wall,
                           "properties": [{"name": "collision", "type": "bool", "value": False}]},
            "untyped": {"name": "flowers", "type": "tilelayer", "width": w, "height": h, "data": flowers},
            "in a group marked off": {"name": "G", "type": "group", "layers": [
                {"name": "inner", "type": "tilelayer", "width": w, "height": h, "data": wall}],
                "properties": [{"name": "collision", "type": "bool", "value": False}]},
        }
        for what, layer in layers.items():
            with self.subTest(what):
                m = small_map()
                m["tilesets"].append({"firstgid": 4, "source": "deco.tsj"})
                m["layers"].insert(1, layer)
                self.assertEqual(self.convert(m, files={"deco.tsj": deco}), base)
        # A hidden layer marked as collision still is; a shown one of typed tiles is too.
        for what, extra in (("marked", {"visible": False, "properties": [
                {"name": "collision", "type": "bool", "value": True}]}), ("typed", {})):
            with self.subTest(what):
                m = small_map()
                m["layers"].insert(1, dict({"name": "wall", "type": "tilelayer", "width": w, "height": h,
                                            "data": wall}, **extra))
                self.assertNotEqual(self.convert(m), base)

    def test_template_class_and_picture_properties_set_fields(self):
        tpl = json.dumps({"type": "template", "object": {"type": "Spikes", "point": True, "properties": [
            {"name": "TrapStats.damage", "type": "float", "value": 3}, {"name": "flipX", "type": "bool",
                                                                        "value": True}]}})
        m = small_map()
        spikes(m).clear()
        spikes(m).update(id=3, template="s.tj", x=200, y=128, properties=[
            {"name": "Spikes", "type": "class", "value": {"moveSpeed": 4.5}}])
        scene = self.convert(m, files={"s.tj": tpl})
        piece = next(p for o in scene["objects"] if o.get("name") == "Pieces" for p in o["children"])
        self.assertEqual(piece["prefab"], "Spikes")
        self.assertEqual(piece["scale"], [-1, 1])
        fields = {c["type"]: c["fields"] for c in piece["components"]}
        self.assertEqual(fields, {"TrapStats": {"damage": 3}, "Spikes": {"moveSpeed": 4.5}})


class Shapes(unittest.TestCase):
    convert = Refusals.convert

    def test_xml_tilesets_and_templates_read_as_their_json_twins(self):
        base = self.convert(small_map())
        tsx = """<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.8" name="solid" tilewidth="32" tileheight="32" tilecount="3" columns="3">
 <image source="terrain.png" width="96" height="32"/>
 <tile id="0" type="ground"/><tile id="1" type="platform"/><tile id="2" type="wall"/>
</tileset>"""
        tx = """<?xml version="1.0" encoding="UTF-8"?>
<template><object type="Spikes"><properties><property name="flipX" type="bool" value="true"/></properties>
<point/></object></template>"""
        w, h = 12, 6
        rows = [",".join("9" if r >= h - 2 else "0" for c in range(w)) for r in range(h)]
        tmx = f"""<?xml version="1.0" encoding="UTF-8"?>
<map version="1.8" orientation="orthogonal" width="{w}" height="{h}" tilewidth="32" tileheight="32" infinite="0">
 <properties><property name="world" type="int" value="1"/></properties>
 <tileset firstgid="9" source="solid.tsx"/>
 <layer id="1" name="ground" width="{w}" height="{h}"><data encoding="csv">
{(","+chr(10)).join(rows)}
</data></layer>
 <objectgroup id="2" name="Pieces">
  <object id="1" type="Respawn" x="64" y="128"><point/></object>
  <object id="2" type="ExitDoor" x="320" y="128"><point/></object>
  <object id="3" template="s.tx" x="200" y="128"/>
 </objectgroup>
</map>"""
        scene = self.convert(tmx, "9.tmx", files={"solid.tsx": tsx, "s.tx": tx})
        m = small_map()
        spikes(m)["properties"] = [{"name": "flipX", "type": "bool", "value": True}]
        self.assertEqual(scene, self.convert(m))
        self.assertNotEqual(scene, base)

    def test_tilesets_from_the_designers_project_folder_and_nothing_outside_it(self):
        solid = json.dumps({"type": "tileset", "name": "solid", "tilewidth": 32, "tileheight": 32, "tilecount": 3,
                            "tiles": [{"id": 0, "type": "ground"}, {"id": 1, "type": "platform"},
                                      {"id": 2, "type": "wall"}]})
        base = self.convert(small_map())
        with tempfile.TemporaryDirectory() as d:
            # d/outside.tsj, d/mine/{mine.tiled-project, tilesets/solid.tsj, maps/world 1/9.tmj}
            proj = os.path.join(d, "mine")
            maps = os.path.join(proj, "maps", "world 1")
            os.makedirs(maps)
            os.makedirs(os.path.join(proj, "tilesets"))
            write(os.path.join(proj, "tilesets", "solid.tsj"), solid)
            write(os.path.join(d, "outside.tsj"), solid)
            path = os.path.join(maps, "9.tmj")
            cases = [("a tileset in the project's folder", "../../tilesets/solid.tsj", True, None),
                     ("no project file", "../../tilesets/solid.tsj", False, "lies outside the map's folder"),
                     ("a tileset beyond the project", "../../../outside.tsj", True, "lies outside the map's folder")]
            for what, ref, with_project, refused in cases:
                with self.subTest(what):
                    project_file = os.path.join(proj, "mine.tiled-project")
                    if with_project:
                        write(project_file, "{}")
                    elif os.path.exists(project_file):
                        os.remove(project_file)
                    m = small_map()
                    m["tilesets"] = [{"firstgid": 1, "source": ref}]
                    write(path, json.dumps(m))
                    if refused is None:
                        self.assertEqual(convert.Converter().convert(path), base)
                        continue
                    with self.assertRaises(convert.MapError) as caught:
                        convert.Converter().convert(path)
                    self.assertIn(refused, str(caught.exception))

    def test_newer_tileds_class_names_the_piece_and_the_tile_kind(self):
        base = self.convert(small_map())
        ts = json.dumps({"type": "tileset", "name": "solid", "tilewidth": 32, "tileheight": 32, "tilecount": 3,
                         "tiles": [{"id": 0, "class": "ground"}, {"id": 1, "class": "platform"},
                                   {"id": 2, "class": "wall"}]})
        m = small_map()
        m["tilesets"] = [{"firstgid": 1, "source": "solid.tsj"}]
        for o in m["layers"][1]["objects"]:
            o["class"] = o.pop("type")
        self.assertEqual(self.convert(m, files={"solid.tsj": ts}), base)

    def test_an_infinite_level_grows_to_the_tiles_painted_beyond_its_size(self):
        m = small_map(infinite=True)
        g = m["layers"][0]
        w, h = 12, 6
        chunk = [1 if r >= h - 2 else 0 for r in range(h) for c in range(w)]
        # The same ground, and a ledge of ground four tiles left of the map's corner.
        g.pop("data")
        g["chunks"] = [{"x": 0, "y": 0, "width": w, "height": h, "data": chunk},
                       {"x": -4, "y": 2, "width": 2, "height": 1, "data": [1, 1]}]
        m["properties"] += [{"name": "originX", "type": "float", "value": -3.0}]
        scene = self.convert(m)
        camera = next(o for o in scene["objects"] if o.get("name") == "Main Camera")["components"][0]["fields"]
        self.assertEqual(camera["boundsMin"][0], -5)   # two units further left
        self.assertEqual(camera["boundsMax"][0], 3)    # the map's right edge stays
        level = next(o for o in scene["objects"] if o.get("name") == "Level")["children"]
        ledge = [b for b in level if b["position"] == [-4.5, 1.75]]
        self.assertEqual(len(ledge), 1, [b["position"] for b in level])
        respawn = next(o for o in scene["objects"] if o.get("name") == "Respawn")
        self.assertEqual(respawn["position"], [-2, 1])   # where the plain map has it


class Bombs(unittest.TestCase):
    def test_compressed_tiles_beyond_the_layer_are_refused_without_the_memory_they_would_take(self):
        import gzip
        import resource

        def zeros(compressor, mib):
            return b"".join([compressor.compress(bytes(1 << 20)) for _ in range(mib)] + [compressor.flush()])

        def small_memory():
            # Far less than the bomb's 512 MiB: decompressing it whole fails here.
            resource.setrlimit(resource.RLIMIT_AS, (256 << 20, 256 << 20))

        bombs = {"zlib": zeros(zlib.compressobj(9), 512),
                 "gzip": zeros(zlib.compressobj(9, zlib.DEFLATED, 16 + zlib.MAX_WBITS), 512),
                 "gzip of two members": gzip.compress(bytes(288)) + gzip.compress(bytes(4))}
        if shutil.which("zstd"):
            with tempfile.NamedTemporaryFile() as sparse:
                sparse.truncate(512 << 20)  # 512 MiB of zeros that take no room
                bombs["zstd"] = subprocess.run(["zstd", "-c", "-q", sparse.name], capture_output=True,
                                               check=True).stdout
        with tempfile.TemporaryDirectory() as d:
            for what, raw in bombs.items():
                with self.subTest(what):
                    m = small_map()
                    m["layers"][0].update(encoding="base64", compression=what.split()[0],
                                          data=base64.b64encode(raw).decode())
                    path = os.path.join(d, "9.tmj")
                    write(path, json.dumps(m))
                    done = subprocess.run([sys.executable, TOOL, path, "--out", d], capture_output=True, text=True,
                                          timeout=120, preexec_fn=small_memory)
                    self.assertEqual(done.returncode, 1, done.stderr)
                    self.assertEqual(done.stderr, f"level map error: 9.tmj: layer \"ground\": {what.split()[0]} "
                                                  f"data holds more than the 72 tiles of its layer\n")


class Fuzz(unittest.TestCase):
    """Maps broken at random, as JSON and as Tiled's XML: each converts or is refused with a map
    error; nothing else escapes the reader."""

    JUNK = [None, True, -1, 0, 2 ** 40, 1.5, float("nan"), float("inf"), "", "x", "[1, 2]", [], [1, "a"], {},
            {"x": 1}, "AAAA", 0x80000005]

    def mutate(self, rng, node):
        paths = []

        def walk(n, path):
            paths.append(path)
            if isinstance(n, dict):
                for k, v in n.items():
                    walk(v, path + [k])
            elif isinstance(n, list):
                for i, v in enumerate(n[:20]):
                    walk(v, path + [i])
        walk(node, [])
        for _ in range(rng.randint(1, 4)):
            path = rng.choice(paths[1:])
            parent = node
            try:
                for k in path[:-1]:
                    parent = parent[k]
                if rng.random() < 0.2 and isinstance(parent, dict):
                    del parent[path[-1]]
                else:
                    parent[path[-1]] = copy.deepcopy(rng.choice(self.JUNK))
            except (KeyError, IndexError, TypeError):
                pass

    def test_random_breakage_is_a_map_error_or_a_scene(self):
        import random
        conv = convert.Converter()
        with open(os.path.join(FIXTURES, "gzip.tmx"), encoding="utf-8") as f:
            tmx = f.read().replace("../../../levels/terrain.tsj", TERRAIN)
        with tempfile.TemporaryDirectory() as d:
            for seed in range(400):
                rng = random.Random(seed)
                if seed % 4 == 3:
                    text = list(tmx)
                    for _ in range(rng.randint(1, 6)):
                        i = rng.randrange(len(text))
                        text[i] = rng.choice(['"', "<", ">", "0", "-", "=", "x", " ", "9"])
                    body, name = "".join(text), f"{seed}.tmx"
                else:
                    m = small_map()
                    spikes(m).update(properties=[{"name": "TrapStats.damage", "type": "float", "value": 2}])
                    if seed % 4 == 1:
                        spikes(m).clear()
                        spikes(m).update(id=3, template=os.path.join(ROOT, "levels", "templates", "Spikes.tj"),
                                         x=200, y=128)
                    if seed % 4 == 2:
                        m["layers"][0].update(encoding="base64", compression="zlib", data=base64.b64encode(
                            zlib.compress(b"".join(g.to_bytes(4, "little") for g in m["layers"][0]["data"]))).decode())
                    self.mutate(rng, m)
                    body, name = json.dumps(m), f"{seed}.tmj"
                path = os.path.join(d, name)
                write(path, body)
                try:
                    conv.convert(path)
                except convert.MapError as e:
                    self.assertTrue(str(e).startswith(name + ": "), f"seed {seed}: {e}")
                except Exception as e:  # noqa: BLE001 - the point of the test
                    self.fail(f"seed {seed} ({name}): {type(e).__name__}: {e}")


@unittest.skipUnless(os.environ.get("NL_BINARY"), "NL_BINARY names the game to ask")
class EditorFiles(unittest.TestCase):
    def test_the_component_list_and_the_tiled_project_are_what_the_game_says(self):
        done = subprocess.run([sys.executable, os.path.join(ROOT, "tools", "levels", "project.py"), "--check",
                               "--binary", os.environ["NL_BINARY"]], capture_output=True, text=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)

    def test_every_piece_has_a_template_and_a_type(self):
        types = {t["name"]: t for t in json.load(open(os.path.join(ROOT, "levels", "objecttypes.json")))}
        conv = convert.Converter()
        for name in [n for n in conv.prefabs if n not in convert.NOT_PIECES | project.DEVELOPER_ONLY] + ["Respawn"]:
            with self.subTest(name):
                self.assertIn(name, types)
                self.assertTrue(os.path.exists(os.path.join(ROOT, "levels", "templates", name + ".tj")))
        saw = {p["name"]: p for p in types["MovingSaw"]["properties"]}
        self.assertEqual(saw["MovingTraps.moveSpeed"]["type"], "float")


if __name__ == "__main__":
    unittest.main()
