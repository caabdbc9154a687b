#!/usr/bin/env python3
"""check.py as a designer meets it: a map the search player wins, a map a wall makes
unfinishable, an edit that breaks a committed route, and broken command lines."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
HERE = os.path.join(ROOT, "tools", "levels")
BINARY = os.environ.get("NL_BINARY", os.path.join(ROOT, "build", "ninelives"))
CHECK = os.path.join(HERE, "check.py")
PX = 64


def check(*args):
    r = subprocess.run([sys.executable, CHECK, "--binary", BINARY, *args], capture_output=True, text=True)
    return r.returncode, r.stdout + r.stderr


class Check(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        self.out = os.path.join(self.dir, "routes")

    def tearDown(self):
        self.tmp.cleanup()

    def level4(self):
        m = json.load(open(os.path.join(ROOT, "levels", "maps", "4.tmj")))
        for ts in m["tilesets"]:
            ts["source"] = os.path.join(ROOT, "levels", os.path.basename(ts["source"]))
        return m

    def write(self, m, name="4.tmj"):
        path = os.path.join(self.dir, name)
        with open(path, "w") as f:
            json.dump(m, f)
        return path

    def test_search_finds_a_route_and_writes_it_aside(self):
        path = self.write(self.level4())
        code, out = check("--search", "--budget", "3000", "--out", self.out, path)
        self.assertEqual(code, 0, out)
        self.assertRegex(out, rf"^{path}: finishable: route of [0-9.]+ s found")
        self.assertTrue(os.path.exists(os.path.join(self.out, "4.input")))
        # The route found is the known route next time, and it wins on its own.
        code, out = check("--out", self.out, path)
        self.assertEqual(code, 0, out)
        self.assertIn("known route", out)

    def test_a_wall_too_high_to_jump_is_stuck_and_named(self):
        m = self.level4()
        ground = m["layers"][0]
        w = ground["width"]
        for c in (26, 27):  # x 10 to 11: a wall the full height of the map
            for r in range(ground["height"]):
                ground["data"][r * w + c] = 3
        path = self.write(m)
        code, out = check("--budget", "3000", "--max-runs", "150", "--out", self.out, "--against",
                          os.path.join(ROOT, "levels", "maps", "4.tmj"), path)
        self.assertEqual(code, 1, out)
        self.assertRegex(out, rf"^{path}:9\.[0-9],0: stuck: the search reached x 9\.[0-9] of 55\.5; "
                              r"nothing it tried got past the wall at x 10")
        # The committed route broke, and the check names the edit that broke it.
        self.assertIn('its committed route wins again without the tiles of layer "ground" at x 10 to 11', out)
        self.assertFalse(os.path.exists(os.path.join(self.out, "4.input")))

    def test_a_route_broken_by_a_step_is_mended_from_where_it_held(self):
        m = self.level4()
        ground = m["layers"][0]
        w = ground["width"]
        top = min(r for r in range(ground["height"]) if ground["data"][r * w + 26])
        ground["data"][(top - 1) * w + 26] = 1  # a step half a unit high at x 10
        path = self.write(m)
        code, out = check("--budget", "3000", "--out", self.out, "--against",
                          os.path.join(ROOT, "levels", "maps", "4.tmj"), path)
        self.assertEqual(code, 0, out)
        self.assertIn('finishable', out)
        self.assertIn('its committed route wins again without the tiles of layer "ground" at x 10 to 10.5',
                      out)
        # The old route up to the step is kept, and its rest rejoined: the mend needs few runs.
        runs = int(out.split(" runs")[0].rsplit(" ", 1)[1])
        self.assertLess(runs, 300, out)

        def presses(p):
            return [line for line in open(p) if line[0].isdigit() and "app quit" not in line]
        old = presses(os.path.join(ROOT, "assets", "routes", "4.input"))
        new = presses(os.path.join(self.out, "4.input"))
        self.assertEqual(new[:3], old[:3])
        self.assertNotEqual(new, old)

    def test_an_added_piece_that_breaks_the_route_is_named(self):
        m = self.level4()
        origin = {p["name"]: p["value"] for p in m["properties"]}
        pieces = next(layer for layer in m["layers"] if layer["name"] == "Hazards")
        pieces["objects"].append({"id": 999, "type": "Spikes", "x": (20 - origin["originX"]) * PX,
                                  "y": pieces["objects"][0]["y"], "point": True,
                                  "name": "", "rotation": 0, "visible": True, "width": 0, "height": 0})
        path = self.write(m)
        code, out = check("--max-runs", "0", "--out", self.out, "--against",
                          os.path.join(ROOT, "levels", "maps", "4.tmj"), path)
        self.assertEqual(code, 1, out)
        self.assertIn("wins again without the new object 999 (Spikes at x 20)", out)

    def test_errors_and_help(self):
        broken = os.path.join(self.dir, "broken.tmj")
        with open(broken, "w") as f:
            f.write("{ not json")
        for args, code, text in [
            (["--help"], 0, "Exit code: 0 every map finishable"),
            ([], 2, "no map given"),
            (["--budget"], 2, "lacks its value"),
            (["--frobnicate", broken], 2, "unknown option --frobnicate"),
            ([broken], 2, f"{broken}: refused:"),
            ([broken.replace(".tmj", ".json")], 2, "cannot read the map"),
            ([os.path.join(self.dir, "missing.tmj")], 2, "missing.tmj: "),
            (["--update", broken], 2, "give a map of levels/maps"),
        ]:
            with self.subTest(args=args):
                got, out = check(*args)
                self.assertEqual(got, code, out)
                self.assertIn(text, out)
                self.assertNotIn("Traceback", out)


if __name__ == "__main__":
    unittest.main()
