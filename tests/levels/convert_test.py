#!/usr/bin/env python3
"""The level map converter on broken maps and command lines: one "level map error: MAP: ..."
line and a non-zero exit each, never a traceback; and a short run of the mutation fuzzer."""
import copy
import json
import os
import resource
import signal
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "levels")
TOOL = os.path.join(HERE, "convert.py")
sys.path.insert(0, HERE)
import fuzz_convert  # noqa: E402


def obj(id_, type_, x, y, props=None):
    o = {"id": id_, "name": "", "type": type_, "point": True, "x": x, "y": y}
    if props:
        o["properties"] = props
    return o


def prop(name, type_, value):
    return {"name": name, "type": type_, "value": value}


def good_map():
    w, h = 20, 8
    data = [1 if r >= h - 2 else 0 for r in range(h) for _ in range(w)]
    pieces = [obj(1, "Respawn", 64, 192), obj(2, "DoorSwitch", 320, 192),
              obj(3, "ExitDoor", 512, 192, [prop("locked", "bool", True)]),
              obj(4, "MovingSaw", 400, 256, [prop("MovingTraps.moveSpeed", "float", 1.5)])]
    return {"width": w, "height": h, "tilewidth": 32, "tileheight": 32,
            "properties": [prop("world", "int", 1), prop("maxTime", "float", 60.0)],
            "layers": [{"type": "tilelayer", "name": "ground", "data": data},
                       {"type": "objectgroup", "name": "Pieces", "objects": pieces}]}


def saw(m):
    return m["layers"][1]["objects"][3]


def run(args):
    p = subprocess.run([sys.executable, TOOL] + args, capture_output=True, text=True, timeout=60)
    return p.returncode, p.stdout, p.stderr


def deep(n):
    return "[" * n + "0" + "]" * n


# (what, how the good map is broken: a function of the map or the map's text, message part)
CASES = [
    ("text x coordinate", lambda m: saw(m).update(x="400"), 'object "MovingSaw" (id 4): "x" must be a number'),
    ("null y", lambda m: saw(m).update(y=None), '(id 4): "y" must be a number'),
    ("bool x", lambda m: saw(m).update(x=True), '(id 4): "x" must be a number'),
    ("x = 1e308", lambda m: saw(m).update(x=1e308), '(id 4): "x" must be a number within \u00b11e9, not 1e+308'),
    ("x = 1e8", lambda m: saw(m).update(x=1e8), "(id 4): its position (1.5625e+06, 0) lies beyond"),
    ("x beyond a double", '"x": 400,', '"x": 1e400,', '(id 4): "x" must be a number within \u00b11e9, not inf'),
    ("x = NaN", '"x": 400,', '"x": NaN,', "not a readable map: NaN is not a number JSON allows"),
    ("rotation as text", lambda m: saw(m).update(rotation="90"), '(id 4): "rotation" must be a number'),
    ("type as a number", lambda m: saw(m).update(type=5), 'object (id 4): "type" must be text'),
    ("name as a list", lambda m: saw(m).update(name=["Saw"]), 'object (id 4): "name" must be text'),
    ("object not an object", lambda m: m["layers"][1]["objects"].append(7), 'object layer "Pieces" must hold'),
    ("objects not a list", lambda m: m["layers"][1].update(objects={"a": 1}), 'object layer "Pieces" must hold'),
    ("layers not a list", lambda m: m.update(layers="ground"), '"layers" must be a list of layers'),
    ("layer not an object", lambda m: m["layers"].append([1]), '"layers" must be a list of layers'),
    ("layer name a number", lambda m: m["layers"][1].update(name=3), "a layer's name must be text"),
    ("tile as text", lambda m: m["layers"][0]["data"].__setitem__(0, "1"), 'tile layer "ground" must hold tile numbers'),
    ("negative tile", lambda m: m["layers"][0]["data"].__setitem__(0, -1), 'tile layer "ground" must hold tile numbers'),
    ("width as text", lambda m: m.update(width="20"), '"width" must be a whole number'),
    ("huge map", lambda m: m.update(width=100000, height=100000), "100000x100000 tiles is more than a level holds"),
    ("map properties not a list", lambda m: m.update(properties={"world": 1}), '"properties" must be a list'),
    ("property without a name", lambda m: m["properties"].append({"value": 1}), '"properties" must be a list'),
    ("world true", lambda m: m["properties"][0].update(value=True), 'map property "world" must be 1, 2 or 3'),
    ("origin as text", lambda m: m["properties"].append(prop("originX", "string", "5")),
     'map property "originX" must be a number within'),
    ("origin far out", lambda m: m["properties"].append(prop("originY", "float", 1e300)),
     'map property "originY" must be a number within'),
    ("maxTime infinite", '"value": 60.0', '"value": 1e999', 'map property "maxTime" must be a number within'),
    ("object properties not a list", lambda m: saw(m).update(properties="fast"), '(id 4): "properties" must be a list'),
    ("property name a number", lambda m: saw(m)["properties"].append({"name": 3, "value": 1}),
     '(id 4): "properties" must be a list of named properties'),
    ("property value an object", lambda m: saw(m)["properties"].__setitem__(0, prop("MovingTraps.moveSpeed", "x", {})),
     'property "MovingTraps.moveSpeed" must be a bool, a number or text'),
    ("property value absurd", lambda m: saw(m)["properties"].__setitem__(0, prop("MovingTraps.moveSpeed", "float", 1e30)),
     'property "MovingTraps.moveSpeed" is 1e+30; the game takes numbers within'),
    ("vector with Infinity", lambda m: saw(m)["properties"].__setitem__(0, prop("Saw:position", "string", "[Infinity, 0]")),
     'property "Saw:position" is not a valid vector'),
    ("vector beyond a double", lambda m: saw(m)["properties"].__setitem__(0, prop("Saw:position", "string", "[1e400, 0]")),
     'property "Saw:position" holds a number beyond'),
    ("vector not a list", lambda m: saw(m)["properties"].__setitem__(0, prop("Saw:position", "string", "[1, 2]]")),
     'property "Saw:position" is not a valid vector'),
    ("vector nested deep", lambda m: saw(m)["properties"].__setitem__(0, prop("Saw:position", "string", deep(5000))),
     'property "Saw:position" is not a valid vector'),
    ("map nested deep", '"point": true', '"point": ' + deep(100000), "not a readable map: the map nests"),
    ("not UTF-8", '"Pieces"', '"Pi\udcffces"', "not a readable map"),
    ("not a map", lambda m: [1, 2], "not a readable map: it holds no JSON object"),
]


class BrokenMaps(unittest.TestCase):
    def test_each_broken_map_is_one_line_and_exit_1(self):
        with tempfile.TemporaryDirectory() as work:
            for case in CASES:
                what, message = case[0], case[-1]
                with self.subTest(what):
                    text = json.dumps(good_map())
                    if callable(case[1]):
                        m = copy.deepcopy(good_map())
                        m = case[1](m) or m
                        text = json.dumps(m)
                    else:
                        self.assertIn(case[1], text)
                        text = text.replace(case[1], case[2], 1)
                    path = os.path.join(work, "77.tmj")
                    with open(path, "wb") as f:
                        f.write(text.encode("utf-8", "surrogateescape"))
                    code, _, err = run([path, "--out", work])
                    self.assertEqual(code, 1, err)
                    self.assertNotIn("Traceback", err)
                    lines = err.splitlines()
                    self.assertEqual(len(lines), 1, err)
                    self.assertTrue(lines[0].startswith("level map error: 77.tmj: "), err)
                    self.assertIn(message, lines[0])
                    self.assertFalse(os.path.exists(os.path.join(work, "77.json")), "no scene for a broken map")

    def test_the_good_map_converts(self):
        with tempfile.TemporaryDirectory() as work:
            path = os.path.join(work, "50.tmj")
            with open(path, "w") as f:
                json.dump(good_map(), f)
            code, _, err = run([path, "--out", work])
            self.assertEqual(code, 0, err)
            with open(os.path.join(work, "50.json")) as f:
                fuzz_convert.check_scene(f.read())


class CommandLine(unittest.TestCase):
    def test_help_missing_folder_and_wrong_arguments(self):
        with tempfile.TemporaryDirectory() as work:
            path = os.path.join(work, "50.tmj")
            with open(path, "w") as f:
                json.dump(good_map(), f)
            cases = [
                (["--help"], 0, "", "Usage:"),
                ([path, "--out", os.path.join(work, "missing")], 2, "the --out folder", ""),
                ([path, "--out"], 2, "--out needs a folder", ""),
                ([], 2, "no map given", ""),
                (["--frobnicate", path], 2, "unknown option --frobnicate", ""),
                ([os.path.join(work, "none.tmj"), "--out", work], 1, "level map error: none.tmj: not a readable map", ""),
            ]
            for args, code, err_part, out_part in cases:
                with self.subTest(args=args):
                    got, out, err = run(args)
                    self.assertEqual(got, code, err)
                    self.assertNotIn("Traceback", err)
                    self.assertIn(err_part, err)
                    self.assertIn(out_part, out)


class Help(unittest.TestCase):
    def test_every_level_tool_answers_help_and_writes_nothing(self):
        root = os.path.dirname(os.path.dirname(HERE))

        def stamps():
            seen = {}
            for top in ("levels", "assets", "docs"):
                for folder, _, files in os.walk(os.path.join(root, top)):
                    for f in files:
                        seen[os.path.join(folder, f)] = os.stat(os.path.join(folder, f)).st_mtime_ns
            return seen

        tools = sorted(f for f in os.listdir(HERE) if f.endswith(".py"))
        self.assertIn("make_levels.py", tools)
        before = stamps()
        for tool in tools:
            with self.subTest(tool):
                p = subprocess.run([sys.executable, os.path.join(HERE, tool), "--help"], capture_output=True,
                                   text=True, timeout=60)
                self.assertEqual(p.returncode, 0, p.stderr)
                self.assertNotIn("Traceback", p.stderr)
                self.assertTrue(p.stdout.strip(), "says what the tool does")
        self.assertEqual(stamps(), before, "--help wrote nothing")


class FullDisk(unittest.TestCase):
    def test_a_write_that_fails_leaves_the_old_scene_whole(self):
        def small_disk():
            # Writes beyond 4 KiB fail as on a full disk (EFBIG instead of the signal).
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))

        with tempfile.TemporaryDirectory() as work:
            path = os.path.join(work, "50.tmj")
            with open(path, "w") as f:
                json.dump(good_map(), f)
            self.assertEqual(run([path, "--out", work])[0], 0)
            scene = os.path.join(work, "50.json")
            with open(scene, "rb") as f:
                old = f.read()
            self.assertGreater(len(old), 4096, "the scene must be larger than the disk's room")
            m = good_map()
            saw(m)["x"] = 448
            with open(path, "w") as f:
                json.dump(m, f)
            p = subprocess.run([sys.executable, TOOL, path, "--out", work], capture_output=True, text=True,
                               timeout=60, preexec_fn=small_disk)
            self.assertEqual(p.returncode, 1, p.stderr)
            self.assertNotIn("Traceback", p.stderr)
            self.assertEqual(len(p.stderr.splitlines()), 1, p.stderr)
            self.assertIn("level map error: 50.tmj: ", p.stderr)
            self.assertIn("cannot be written", p.stderr)
            with open(scene, "rb") as f:
                self.assertEqual(f.read(), old)
            self.assertEqual(sorted(os.listdir(work)), ["50.json", "50.tmj"], "no half-written file left")


class MutatedMaps(unittest.TestCase):
    def test_mutated_shipped_maps(self):
        runs = int(os.environ.get("NL_MAP_FUZZ_RUNS", "400"))
        self.assertEqual(fuzz_convert.main(["--runs", str(runs), "--seed", "15"]), 0)


if __name__ == "__main__":
    unittest.main()
