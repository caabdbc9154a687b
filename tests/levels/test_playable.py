"""Designer mistakes that leave a map converting but not playable: each is refused by the
converter with one line naming the map, the layer or object and the fix; maps that look odd but
play are accepted, so the check does not stand in a designer's way."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
TOOL = os.path.join(ROOT, "tools", "levels", "convert.py")
sys.path.insert(0, HERE)
from test_tiled import small_map, spikes  # noqa: E402

W, H = 12, 6  # small_map's size in tiles; ground fills its two bottom rows, the cat starts at (1, 1)
DECO = json.dumps({"type": "tileset", "name": "deco", "tilewidth": 32, "tileheight": 32, "tilecount": 4})


def ground(m):
    return m["layers"][0]


def pieces(m):
    return m["layers"][1]["objects"]


def start(m):
    return pieces(m)[0]


def door(m):
    return pieces(m)[1]


def add(m, kind, x, y, props=None):
    o = {"id": 10 + len(pieces(m)), "name": "", "type": kind, "point": True, "x": x, "y": y}
    if props:
        o["properties"] = props
    pieces(m).append(o)


def prop(name, type_, value):
    return {"name": name, "type": type_, "value": value}


def clear_columns(m, *cols):
    for c in cols:
        for r in range(H):
            ground(m)["data"][r * W + c] = 0


def untyped_ground(m):
    m["tilesets"].append({"firstgid": 4, "source": "deco.tsj"})
    ground(m)["data"] = [5 if g else 0 for g in ground(m)["data"]]


def locked_with_switch_at(x, y):
    def change(m):
        door(m)["properties"] = [prop("locked", "bool", True)]
        add(m, "DoorSwitch", x, y)
    return change


def platform_start(m):
    # The ground under the start is gone; a thin platform a tile up carries the cat instead.
    clear_columns(m, 0, 1, 2, 3)
    for c in (1, 2):
        ground(m)["data"][3 * W + c] = 2
    start(m)["y"] = 96


# (what the designer did, the change to a good small map, a part of the refusal, or None: it plays)
CASES = [
    ("ground layer hidden", lambda m: ground(m).update(visible=False),
     'layer "ground" is hidden, so the level has no ground and the cat falls; show the layer, or give it '
     'the bool property "collision" true'),
    ("ground layer marked collision false",
     lambda m: ground(m).update(properties=[prop("collision", "bool", False)]),
     'layer "ground" has "collision" false, so the level has no ground and the cat falls; set its '
     'property "collision" to true'),
    ("ground painted with an untyped tileset", untyped_ground,
     'layer "ground" is painted with tileset "deco", whose tiles have no type, so the level has no ground '
     'and the cat falls; paint it with terrain.tsj, or give the tiles of tileset "deco" the type'),
    ("no tile layer at all", lambda m: m["layers"].pop(0),
     "no ground: the level has no collision tiles and the cat falls; paint a tile layer"),
    ("start left of the map", lambda m: start(m).update(x=-64),
     'object "Respawn" (id 1): the cat\'s start at (-1, 1) lies outside the map (x 0 to 6, y 0 to 3), where no '
     'player reaches it; move it inside the map'),
    ("start below the map", lambda m: start(m).update(y=400),
     'object "Respawn" (id 1): the cat\'s start at (1, -3.25) lies outside the map'),
    ("exit door right of the map", lambda m: door(m).update(x=448),
     'object "ExitDoor" (id 2): the exit door at (7, 1) lies outside the map'),
    ("switch outside the map", locked_with_switch_at(-100, 128),
     'object "DoorSwitch" (id 13): the door\'s switch at (-1.5625, 1) lies outside the map'),
    ("coin far above the map", lambda m: add(m, "CoinGold", 100, -200),
     'object "CoinGold" (id 13): a coin at (1.5625, 6.125) lies outside the map'),
    ("coin in the pit below", lambda m: add(m, "CoinBronze", 100, 260),
     'object "CoinBronze" (id 13): a coin at (1.5625, -1.0625) lies outside the map'),
    ("enum value misspelt", lambda m: add(m, "FallingPlatform", 250, 96,
                                          [prop("Rigidbody.bodyType", "string", "Kinematik")]),
     'object "FallingPlatform" (id 13): property "Rigidbody.bodyType" is \'Kinematik\', which the game does '
     'not know; use "Kinematic" (one of Dynamic, Kinematic, Static)'),
    ("enum value nothing like one", lambda m: add(m, "ExplosiveBarrel", 250, 128,
                                                  [prop("ExplosiveBarrel.state", "string", "42")]),
     'property "ExplosiveBarrel.state" is \'42\', which the game does not know; use one of Intact, Exploded'),
    ("start over a pit", lambda m: clear_columns(m, 1, 2),
     'object "Respawn" (id 1): the cat\'s start at (1, 1) has no ground under it, so the cat falls at once; '
     'move it onto or above ground'),
    ("start inside the ground", lambda m: start(m).update(y=160),
     'object "Respawn" (id 1): the cat\'s start at (1, 0.5) is inside a ground tile; move it up onto the ground'),
    ("start under a ledge with only a pit below it",
     lambda m: (clear_columns(m, 1, 2), ground(m)["data"].__setitem__(1 * W + 2, 1)),
     "has no ground under it"),
    # Odd, but each plays.
    ("start high above the ground", lambda m: start(m).update(y=0), None),
    ("start on a thin platform over a pit", platform_start, None),
    ("start with one foot over a pit", lambda m: clear_columns(m, 2, 3), None),
    ("start on a wall's top", lambda m: (ground(m)["data"].__setitem__(3 * W + 2, 3), start(m).update(y=96)),
     None),
    ("hidden ground layer marked collision true",
     lambda m: ground(m).update(visible=False, properties=[prop("collision", "bool", True)]), None),
    ("untyped decoration over real ground",
     lambda m: (m["tilesets"].append({"firstgid": 4, "source": "deco.tsj"}),
                m["layers"].insert(1, {"name": "flowers", "type": "tilelayer", "width": W, "height": H,
                                       "data": [5 if r == 3 else 0 for r in range(H) for _ in range(W)]})), None),
    ("coin half a unit over the map's top", lambda m: add(m, "CoinSilver", 100, -32), None),
    ("exit door on the map's right edge", lambda m: door(m).update(x=384), None),
    ("switch on the map's left edge", locked_with_switch_at(0, 128), None),
    ("enum set to its other value", lambda m: add(m, "FallingPlatform", 250, 96,
                                                  [prop("Rigidbody.bodyType", "string", "Static")]), None),
]


class Playable(unittest.TestCase):
    def test_designer_mistakes_are_refused_in_one_line_and_odd_maps_that_play_pass(self):
        with tempfile.TemporaryDirectory() as d:
            with open(os.path.join(d, "deco.tsj"), "w", encoding="utf-8") as f:
                f.write(DECO)
            for what, change, message in CASES:
                with self.subTest(what):
                    m = small_map()
                    spikes(m)["x"] = 250  # out of the way of the edits to the start's ground
                    change(m)
                    path = os.path.join(d, "9.tmj")
                    with open(path, "w", encoding="utf-8") as f:
                        json.dump(m, f)
                    scene = os.path.join(d, "9.json")
                    if os.path.exists(scene):
                        os.remove(scene)
                    done = subprocess.run([sys.executable, TOOL, path, "--out", d], capture_output=True,
                                          text=True, timeout=60)
                    if message is None:
                        self.assertEqual(done.returncode, 0, done.stderr)
                        self.assertTrue(os.path.exists(scene))
                        continue
                    self.assertEqual(done.returncode, 1, done.stderr)
                    lines = done.stderr.splitlines()
                    self.assertEqual(len(lines), 1, done.stderr)
                    self.assertTrue(lines[0].startswith("level map error: 9.tmj: "), lines[0])
                    self.assertIn(message, lines[0])
                    self.assertFalse(os.path.exists(scene))


if __name__ == "__main__":
    unittest.main()
