#!/usr/bin/env python3
"""Can a level map be finished? Converts the map, plays it headless and looks for a winning route.

  check.py MAP... [--binary PATH] [--budget SECONDS] [--out DIR] [--jobs N] [--search] [--update]

A MAP is a Tiled map (.tmj, .tmx), or a level scene (.json) drawn without one. For each map it
prints one line, "MAP: finishable: route of N s found (ROUTE)", or where the
search got stuck, "MAP:x,y: stuck: the search reached x 30.7 of 60; nothing it tried got past
the wall at x 31" (x and y in level units, where the cat was stopped). A route is first looked
for among the routes already known for the map (the one written by an earlier check, then the
level's committed route in assets/routes); when none wins, the search player plays the level
from the start: the cat runs right, and wherever it is hurt, falls or is stopped the search tries
jumps, air jumps, slides, the switch and waits in the frames before, keeping the first that gets
it past unhurt (and going back a step when nothing does). A committed route that no longer wins
is compared with the map's last committed version (git): each changed object, tile column or
map property is reverted in turn, and the change whose revert makes the route win is named.

  --binary PATH     the game (default build/ninelives)
  --budget SECONDS  the search time per map (default 120); past it, the map is reported stuck
  --max-runs N      the search plays the game at most N times per map (a budget that gives the
                    same answer on a fast machine and a slow one)
  --out DIR         where found routes are written (default build/routes); committed routes in
                    assets/routes are written only with --update
  --search          ignore known routes: search from the start
  --update          a committed level: write its scene (as convert.py does), its route to
                    assets/routes/N.input and its par, score and stars to levels/routed.json
                    (then record the route hashes and the level table:
                    cmake --build build --target route_hashes level_table)
  --jobs N          maps checked at once (default: the machine's cores)
  --against MAP     the earlier version of the map to compare with (default: git's HEAD)

Exit code: 0 every map finishable, 1 some map stuck, 2 a map refused or a broken command line.
"""
import concurrent.futures
import copy
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import convert  # noqa: E402
import route  # noqa: E402

ROOT = convert.ROOT
FPS = route.FPS
START = route.START
STUCK, ERROR = 1, 2


class CheckError(Exception):
    pass


def format_events(events):
    return "".join(f"{f} {what}\n" for f, what in sorted(events, key=lambda e: e[0]))


def read_route(path):
    events = []
    for line in open(path):
        line = line.strip()
        if line and not line.startswith("#"):
            frame, what = line.split(" ", 1)
            events.append((int(frame), what))
    return events


class Level:
    """What the search needs from a converted scene: where the cat starts, where the exit is,
    the switches, and what stands where (to name the place it got stuck)."""

    def __init__(self, scene):
        self.start, self.exit, self.switches, self.things = 0.0, None, [], []

        def walk(objs, ox, oy, group):
            for o in objs:
                x, y = (o.get("position") or [0, 0])[:2]
                x, y = x + ox, y + oy
                name = o.get("prefab") or o.get("name", "")
                if o.get("name") == "Respawn":
                    self.start = x
                elif name == "ExitDoor":
                    self.exit = x
                elif name == "DoorSwitch":
                    self.switches.append(x)
                width = height = 0.0
                sprite = ""
                for c in o.get("components", []):
                    fields = c.get("fields", {})
                    if c.get("type") == "BoxCollider" and "size" in fields:
                        width, height = fields["size"][:2]
                    if c.get("type") == "SpriteRenderer":
                        sprite = str(fields.get("sprite", ""))
                if group == "Level" and width:
                    kind = ("wall" if sprite.endswith("wall") else "ground" if sprite
                            else o.get("name", "").lower())
                    self.things.append((x - width / 2, x + width / 2, y + height / 2, kind, True))
                elif "prefab" in o and group not in ("Coins",) and name not in ("Player", "LevelHUD",
                                                                                 "Singletons", "PieceHint"):
                    self.things.append((x - 0.5, x + 0.5, y + 0.5, name, False))
                walk(o.get("children", []), x, y, o.get("name", group) if group is None else group)

        walk(scene.get("objects", []), 0.0, 0.0, None)
        if self.exit is None:
            raise CheckError("the map has no ExitDoor")

    def what_is_at(self, x, y):
        """The piece or block the cat met at (x, y): the nearest one ahead of it."""
        best = None
        for x0, x1, top, kind, block in self.things:
            if x1 < x - 0.6 or x0 > x + 2.5:
                continue
            # Blocks no higher than the cat's feet are the floor it ran on, not what stopped it.
            if block and top <= y + 0.25:
                continue
            # The nearest ahead; of two as near, the piece.
            score = (round(max(0.0, x0 - x) * 4), block)
            if best is None or score < best[0]:
                best = (score, kind, max(x0, min(x, x1)))
        if best is None:
            return f"the gap at x {fmt(round(x + 0.5, 1))}"
        kind, at = best[1], best[2]
        # Ground above the cat's feet ahead of it is a ledge to climb.
        kind = "ledge" if kind == "ground" else kind
        return f"the {kind} at x {fmt(round(at, 1))}"


def fmt(v):
    return f"{v:.1f}".rstrip("0").rstrip(".") if v != int(v) else str(int(v))


class Game:
    """The headless game on a scene of our own: the game's assets, but a scenes folder that
    holds only the checked scene, so the committed scenes are never touched."""

    def __init__(self, binary, name, scene):
        self.binary, self.name = binary, name
        self.tmp = tempfile.mkdtemp(prefix="nl-check-")
        assets = os.path.join(ROOT, "assets")
        self.assets = os.path.join(self.tmp, "assets")
        os.makedirs(os.path.join(self.assets, "scenes"))
        for e in os.listdir(assets):
            if e != "scenes":
                os.symlink(os.path.join(assets, e), os.path.join(self.assets, e))
        with open(os.path.join(self.assets, "scenes", name + ".json"), "w") as f:
            json.dump(scene, f)
        self.runs = 0

    def close(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def state(self, events, frames):
        self.runs += 1
        script, dump, store = (os.path.join(self.tmp, n) for n in ("r.input", "d.json", "s.db"))
        with open(script, "w") as f:
            f.write(format_events(events))
        for p in (dump, store):
            if os.path.exists(p):
                os.remove(p)
        subprocess.run([self.binary, "--headless", "--assets", self.assets, "--scene", self.name, "--input",
                        script, "--frames", str(frames), "--dump", dump, "--store", store],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        try:
            d = json.load(open(dump))
        except (OSError, ValueError):
            raise CheckError("the game did not play the scene (run it with scripts/play --map to see why)")
        s = {"frame": frames, "x": 0.0, "y": 0.0, "dead": True, "hurt": True, "grounded": False}
        for o in d["objects"]:
            c = o["components"]
            if "Player" in c and (o["path"] == "Player" or o["path"].endswith("/Player")):
                p = c["Player"]
                # The dump's place is the world's, also for the cat riding a platform (its child).
                x, y = o["position"][:2]
                s.update(x=x, y=y, dead=p["isDead"], grounded=p["isGrounded"], hurt=p["damageTaken"] > 0)
            elif o["path"] == "PlayerCanvas":
                pc = c["PlayerCanvas"]
                s["lost"] = pc["health"] < pc["maxHealth"] or pc["lives"] < pc["maxLives"]
            elif o["path"] == "GameManager":
                s["complete"] = c["GameManager"]["isLevelComplete"]
            elif o["path"] == "HUD":
                s.update(time=c["ScoreTracker"]["time"], score=c["ScoreTracker"]["score"])
            elif o["path"] == "DoorSwitch/Switches":
                s["switchOn"] = c["DoorSwitch"]["isActive"]
        s["ok"] = not (s["dead"] or s["hurt"] or s.get("lost"))
        return s


def tap(frame, key):
    return [(frame, f"key down {key}"), (frame + 1, f"key up {key}")]


REJOIN_TRIES = 200  # the tries after the first that passes, given the chance to rejoin an old route
BACKTRACK_TRIES = 60  # the tries a step already passed offers when a later one has none
AIR = [None, 12, 18, 24, 30, 8, 36]
WAITS = [30, 60, 90, 120, 180, 240, 300, 360]


def tries(fail, fc):
    """Inputs to get past a failure at frame `fail`, the likeliest first: each is (events, the
    frame after its last press). Presses come at most `look` frames before the failure."""
    look = 96
    frames = [f for f in range(fail - 4, fail - look, -1) if f > fc]
    coarse, fine = frames[::4], [f for f in frames if f not in frames[::4]]
    for group in (coarse, fine):
        # A plain jump at each frame first, then each air jump at each frame.
        for air in AIR:
            for f in group:
                ev = tap(f, "Space") + ([] if air is None else tap(f + air, "Space"))
                yield ev, f + (air or 0) + 2
        for f in group:
            yield tap(f, "S"), f + 2
    for f in coarse:
        for w in WAITS:
            yield [(f, "key up D"), (f + w, "key down D")], f + w + 1
            for air in AIR[:3]:
                j = f + w + 1
                ev = [(f, "key up D"), (f + w, "key down D")] + tap(j, "Space")
                yield ev + ([] if air is None else tap(j + air, "Space")), j + (air or 0) + 2


class Search:
    def __init__(self, game, level, run, deadline, rejoin=None):
        self.game, self.level, self.run, self.deadline = game, level, run, deadline
        self.rejoin = rejoin  # after each step passed: a way to the exit from there, or None
        self.max_runs = math.inf  # games played, at most (a budget that does not hang on speed)
        self.best = (level.start, 0.0, "")  # furthest x the cat reached unhurt, its y, what stopped it

    def out_of_time(self):
        return time.monotonic() > self.deadline or self.game.runs >= self.max_runs

    def probe(self, events, fc, stop_x=None):
        """Runs on from frame fc holding right until the cat is hurt, stopped, at the exit or
        past stop_x. Returns ("complete", state), ("reached", frame) or ("fail", frame of the
        failure, x, y of the last good state); commits nothing."""
        window = 120
        last = self.game.state(events, fc)
        if not last["ok"]:
            return "fail", fc, last["x"], last["y"]
        f = fc
        while True:
            nxt = f + window
            s = self.game.state(events, nxt)
            if s.get("complete"):
                return "complete", s
            moved = s["x"] - last["x"]
            if not s["ok"] or moved < 0.5 * self.run * window:
                # Narrow down the first bad frame: halves of the window.
                lo, hi, good = f, nxt, last
                while hi - lo > 8:
                    mid = (lo + hi) // 2
                    m = self.game.state(events, mid)
                    if m.get("complete"):
                        return "complete", m
                    if m["ok"] and m["x"] - good["x"] >= 0.5 * self.run * (mid - lo):
                        lo, good = mid, m
                    else:
                        hi = mid
                if good["x"] > self.best[0]:
                    self.best = (good["x"], good["y"], self.level.what_is_at(good["x"], good["y"]))
                return "fail", hi, good["x"], good["y"]
            if stop_x is not None and s["x"] >= stop_x:
                return "reached", f
            f, last = nxt, s
            if s["x"] > self.best[0]:
                self.best = (s["x"], s["y"], "")
            if f > FPS * 60 * 20:
                return "fail", f, s["x"], s["y"]

    def passes(self, events, after, x_fail):
        """Whether the cat, with `events`, gets past x_fail unhurt and lands."""
        target = x_fail + 1.2
        check = after + max(50, round((target - x_fail) / self.run) + 60)
        s = self.game.state(events, check)
        if s.get("complete"):
            return True
        return s["ok"] and s["grounded"] and s["x"] >= target

    def switch_step(self, events, fc, xs):
        """Presses S where the cat stands at the switch: around the frame it gets there."""
        here = self.game.state(events, fc)
        nominal = fc + max(0, round((xs - here["x"]) / self.run))
        for off in [0] + [k * s for k in range(1, 40) for s in (1, -1)]:
            f = nominal + off
            if f <= fc:
                continue
            ev = events + [(f, "key up D")] + tap(f, "S") + [(f + 30, "key down D")]
            s = self.game.state(ev, f + 40)
            if s["ok"] and s.get("switchOn"):
                return ev, f + 31
        return None

    def solve(self, events, fc):
        """Depth-first: the route's events to the exit and the final state, or None."""
        switches = sorted(x for x in self.level.switches)
        stack = []  # (events, fc, generator of tries, x_fail)
        while not self.out_of_time():
            here = self.game.state(events, fc)
            # The switch: run to a little before it, then throw it.
            pending = [xs for xs in switches if not here.get("switchOn")]
            result = self.probe(events, fc, pending[0] - 2.5 if pending else None)
            if result[0] == "complete":
                return events, result[1]
            if result[0] == "reached":
                got = self.switch_step(events, result[1], pending[0])
                switches = switches[1:]
                if got:
                    events, fc = got
                continue
            _, fail, x_fail, _y = result
            entry = (events, fc, tries(fail, fc), x_fail)
            stack.append(entry)
            while stack:
                base, bfc, gen, xf = stack[-1]
                found = None
                # A step gone back to offers a few more of its tries, not all of them: a later
                # failure seldom comes from an earlier press.
                budget = None if stack[-1] is entry else BACKTRACK_TRIES
                # With an old route to rejoin, a few more passing tries are given the chance to
                # meet it: the first that passes is often a late one, off the old route's timing.
                extra = None
                for ev, after in gen:
                    if self.out_of_time():
                        return None
                    if budget is not None:
                        budget -= 1
                        if budget < 0:
                            break
                    if extra is not None:
                        extra -= 1
                        if extra < 0:
                            break
                    if self.passes(base + ev, after, xf):
                        if not self.rejoin:
                            found = (base + ev, after)
                            break
                        joined = self.rejoin(base + ev, after)
                        if joined:
                            return joined
                        if found is None:
                            found, extra = (base + ev, after), REJOIN_TRIES
                if found:
                    events, fc = found
                    break
                stack.pop()
            if not stack:
                return None
        return None


def route_seconds(state):
    return state.get("time", 0.0)


def git_show(path):
    rel = os.path.relpath(os.path.abspath(path), ROOT)
    try:
        return subprocess.run(["git", "-C", ROOT, "show", f"HEAD:{rel}"], capture_output=True, text=True,
                              check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return None


def changes(old, new):
    """The changes from one map to another, each a name and a function that reverts it in a copy
    of the new map: an object (by id), a run of tile columns, a map property."""
    out = []
    props = {p["name"]: p.get("value") for p in new.get("properties", [])}
    ox = float(props.get("originX", 0) or 0)

    def objects(m):
        found = {}
        def walk(layers, trail):
            for i, layer in enumerate(layers):
                if layer.get("type") == "objectgroup":
                    for o in layer.get("objects", []):
                        found[o.get("id")] = (trail + (i,), o)
                if layer.get("type") == "group":
                    walk(layer.get("layers", []), trail + (i,))
        walk(m.get("layers", []), ())
        return found

    def layer_at(m, trail):
        layers = m["layers"]
        for i in trail[:-1]:
            layers = layers[i]["layers"]
        return layers[trail[-1]]

    oo, no = objects(old), objects(new)
    for oid in sorted(set(oo) | set(no), key=lambda v: (v is None, v)):
        a, b = oo.get(oid), no.get(oid)
        if a and b and a[1] == b[1]:
            continue
        o = (b or a)[1]
        what = f"object {oid} ({o.get('type') or o.get('class') or o.get('name') or 'piece'}"
        what += f" at x {fmt(round(ox + o.get('x', 0) / convert.PX_PER_UNIT, 1))})"
        what = ("the new " if not a else "the removed " if not b else "the change to ") + what

        def revert(m, a=a, b=b, oid=oid):
            if b:
                objs = layer_at(m, b[0])["objects"]
                objs[:] = [x for x in objs if x.get("id") != oid]
            if a:
                try:
                    layer_at(m, a[0]).setdefault("objects", []).append(copy.deepcopy(a[1]))
                except (IndexError, KeyError):
                    pass
        out.append((what, revert))

    def tiles(m):
        return {layer.get("name"): (i, layer) for i, layer in enumerate(m.get("layers", []))
                if layer.get("type") == "tilelayer" and isinstance(layer.get("data"), list)}

    ot, nt = tiles(old), tiles(new)
    for name in set(ot) & set(nt):
        (_, la), (ni, lb) = ot[name], nt[name]
        w = lb.get("width")
        if la.get("width") != w or la.get("height") != lb.get("height"):
            continue
        h = lb["height"]
        cols = [c for c in range(w) if any(la["data"][r * w + c] != lb["data"][r * w + c] for r in range(h))]
        runs = []
        for c in cols:
            if runs and c == runs[-1][1] + 1:
                runs[-1][1] = c
            else:
                runs.append([c, c])
        for c0, c1 in runs:
            x0 = ox + c0 * convert.TILE_UNITS
            x1 = ox + (c1 + 1) * convert.TILE_UNITS
            what = f"the tiles of layer \"{name}\" at x {fmt(x0)} to {fmt(x1)}"

            def revert(m, ni=ni, c0=c0, c1=c1, w=w, h=h, la=la):
                data = m["layers"][ni]["data"]
                for r in range(h):
                    for c in range(c0, c1 + 1):
                        data[r * w + c] = la["data"][r * w + c]
            out.append((what, revert))

    op = {p["name"]: p for p in old.get("properties", [])}
    for p in new.get("properties", []):
        if op.get(p["name"]) != p:
            def revert(m, name=p["name"]):
                m["properties"] = [q if q["name"] != name else copy.deepcopy(op[name])
                                   for q in m["properties"]
                                   if q["name"] != name or name in op]
            out.append((f"the map property \"{p['name']}\"", revert))
    return out


def earlier_map(path, against=None):
    """The map's earlier version: `against`, else its last committed one; None when there is none."""
    if not path.endswith(".tmj"):
        return None
    try:
        text = open(against).read() if against else git_show(path)
        m = json.loads(text) if text is not None else None
    except (OSError, ValueError):
        return None
    # The files it names, named from its own folder.
    folder = os.path.dirname(os.path.abspath(against or path))
    for ts in (m.get("tilesets", []) if isinstance(m, dict) else []):
        if isinstance(ts, dict) and isinstance(ts.get("source"), str):
            ts["source"] = os.path.join(folder, ts["source"])
    return m if isinstance(m, dict) else None


def convert_map(conv, m, path, name):
    """The scene of map `m`, a version of the map at `path`, written aside for the converter."""
    m = copy.deepcopy(m)
    # The trial map lies elsewhere: the files it names are named from the map's own folder.
    folder = os.path.dirname(os.path.abspath(path))
    for ts in m.get("tilesets", []):
        if "source" in ts:
            ts["source"] = os.path.join(folder, ts["source"])
    tmp = tempfile.mkdtemp(prefix="nl-blame-")
    trial = os.path.join(tmp, name + ".tmj")
    try:
        with open(trial, "w") as f:
            json.dump(m, f)
        return conv.convert(trial)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def blame(path, conv, binary, name, route, old):
    """Names the changes since the map's earlier version `old` whose revert alone lets `route`
    win again."""
    try:
        new = json.load(open(path))
    except (OSError, ValueError):
        return None
    found = []
    for what, revert in changes(old, new):
        m = copy.deepcopy(new)
        revert(m)
        try:
            scene = convert_map(conv, m, path, name)
        except convert.MapError:
            continue
        game = Game(binary, name, scene)
        try:
            if game.state(route, route[-1][0]).get("complete"):
                found.append(what)
        finally:
            game.close()
    return found


def first_frame(lo, hi, bad):
    """The first frame in (lo, hi] where `bad` holds, taking it to hold from there on; hi + 1
    when it never does."""
    if not bad(hi):
        return hi + 1
    while hi - lo > 1:
        mid = (lo + hi) // 2
        if bad(mid):
            hi = mid
        else:
            lo = mid
    return hi


def held_prefix(route, fc):
    """The route's presses before frame fc, with run held at fc: its start for a repair."""
    events = [e for e in route if e[0] < fc and e[1] != "app quit"]
    # A tap cut in two keeps its release.
    for f, what in route:
        if f >= fc and what.startswith("key up ") and what != "key up D":
            key = what[len("key up "):]
            downs = [e for e in events if e[1] == f"key down {key}"]
            ups = [e for e in events if e[1] == what]
            if len(downs) > len(ups):
                events.append((f, what))
    runs = [e for e in events if e[1] in ("key down D", "key up D")]
    if runs and runs[-1][1] == "key up D":
        events.append((fc, "key down D"))
    return events


class Repair:
    """Where an edit broke a committed route: the route's start up to the edit, and its rest
    shifted to where the new route meets the old one's path again."""

    def __init__(self, game, old_game, route, run):
        self.game, self.old, self.route, self.run = game, old_game, route, run
        self.old_path = {}  # frame: the old route's x on the old map
        end = route[-1][0]

        def differs(f):
            a = game.state(route, f)
            if old_game is None:
                return not a["ok"]
            b = old_game.state(route, f)
            return abs(a["x"] - b["x"]) > 0.05 or abs(a["y"] - b["y"]) > 0.05 or a["ok"] != b["ok"]

        self.diverge = first_frame(START, end, differs)
        # Back to where the run was held, before the last stretch that led to the edit.
        fc = max(START + 1, self.diverge - 100)
        wait_from = None  # where the run was let go, when it is let go at fc
        for f, what in sorted(route):
            if f >= fc:
                break
            if what == "key up D":
                wait_from = f
            elif what == "key down D":
                wait_from = None
        if wait_from is not None:
            fc = max(START + 1, wait_from)
        self.start = fc

    def prefix(self):
        return held_prefix(self.route, self.start)

    def old_x(self, f):
        if f not in self.old_path:
            self.old_path[f] = self.old.state(self.route, f)["x"]
        return self.old_path[f]

    def rejoin(self, events, fc):
        """The route's rest after `events`, shifted to run on from frame fc, when it then wins."""
        if self.old is None:
            return None
        # Measured once the cat has landed again.
        here = self.game.state(events, fc + 30)
        if not here["ok"]:
            return None
        end = self.route[-1][0]
        # The old route's frame at the same place (its cat runs right, so its x grows but where
        # it waits).
        t0 = first_frame(START, end, lambda f: self.old_x(f) >= here["x"])
        if t0 > end:
            return None
        for k in [0] + [d * sign for d in range(1, 7) for sign in (1, -1)]:
            shift = fc + 30 - t0 + k
            tail = [(f + shift, what) for f, what in self.route if f + shift > fc]
            if not tail:
                return None
            s = self.game.state(events + tail, tail[-1][0])
            if s.get("complete"):
                return events + tail, s
        return None


def check(path, opts):
    """(exit code, line) for one map."""
    name = os.path.splitext(os.path.basename(path))[0]
    if opts["update"] and not is_level(path):
        return ERROR, f"{path}: --update writes a level's committed route: give a map of levels/maps"
    conv = convert.Converter()
    try:
        if path.endswith(".json"):
            # A level scene drawn without a map (the first levels): checked as it is.
            scene = convert.load_json(open(path, encoding="utf-8").read(), path)
            if not isinstance(scene, dict) or not isinstance(scene.get("objects"), list):
                raise CheckError("not a level scene (no objects)")
        else:
            scene = conv.convert(path)
        level = Level(scene)
    except (convert.MapError, CheckError, ValueError) as e:
        return ERROR, f"{path}: refused: {e}"
    except OSError as e:
        return ERROR, f"{path}: cannot read the map: {e.strerror}"
    game = Game(opts["binary"], name, scene)
    try:
        try:
            run = route.run_speed(opts["binary"])
        except RuntimeError as e:
            raise CheckError(str(e))
        out_route = os.path.join(opts["out"], name + ".input")
        committed = os.path.join(ROOT, "assets", "routes", name + ".input")
        # A level's committed route is its map's (one in levels/maps, or a version of it given
        # with --against), not that of another map that happens to share its name.
        ours = is_level(path) or opts["against"]
        known = [] if opts["search"] else [p for p in (out_route, committed if ours else None)
                                           if p and os.path.exists(p)]
        broken = None
        for p in known:
            events = read_route(p)
            if not events:
                continue
            end = game.state(events, events[-1][0])
            if end.get("complete"):
                return finish(path, name, opts, events, end, f"known route {os.path.relpath(p, ROOT)}")
            if p == committed:
                broken = events
        note, repair, old_game = "", None, None
        if broken:
            old = earlier_map(path, opts["against"])
            culprits = blame(path, conv, opts["binary"], name, broken, old) if old else None
            if culprits:
                note = f"; its committed route wins again without {', '.join(culprits)}"
            else:
                note = "; its committed route no longer wins"
            try:
                old_game = Game(opts["binary"], name, convert_map(conv, old, path, name)) if old else None
            except convert.MapError:
                old_game = None
            repair = Repair(game, old_game, broken, run)
        deadline = time.monotonic() + opts["budget"]
        search = Search(game, level, run, deadline, repair.rejoin if repair else None)
        search.max_runs = opts["max_runs"] + game.runs
        got = None
        if repair:
            # From where the old route still held, then the old route's rest where it meets it.
            got = search.solve(repair.prefix(), repair.start)
        if not got and not search.out_of_time():
            got = search.solve([(START, "key down D")], START)
        if old_game:
            old_game.close()
        if got:
            events, end = got
            quit_at = round(end["time"] * FPS) + 40
            events = [e for e in events if e[1] != "app quit"]
            events = events + [(max(quit_at, events[-1][0] + 1), "app quit")]
            final = game.state(events, events[-1][0])
            if final.get("complete"):
                return finish(path, name, opts, events, final, f"{game.runs} runs" + note)
        x, y, what = search.best
        what = what or level.what_is_at(x, y)
        why = ("; the time budget ran out" if time.monotonic() > deadline
               else "; the budget of games ran out" if search.out_of_time() else "")
        return STUCK, (f"{path}:{fmt(round(x, 1))},{fmt(round(y, 1))}: stuck: the search reached x "
                       f"{fmt(round(x, 1))} of {fmt(level.exit)}; nothing it tried got past {what}"
                       f"{why}{note}")
    except CheckError as e:
        return ERROR, f"{path}: {e}"
    finally:
        game.close()


def is_level(path):
    """Whether the map is one of the game's levels: a map in levels/maps or a scene in assets/scenes."""
    folder = os.path.dirname(os.path.abspath(path))
    return folder in (os.path.join(ROOT, "levels", "maps"), os.path.join(ROOT, "assets", "scenes"))


def finish(path, name, opts, events, end, how):
    secs = route_seconds(end)
    # A committed route's opening comment says what the level holds (the level table counts its
    # gaps from it): a route found again keeps it.
    committed = os.path.join(ROOT, "assets", "routes", name + ".input")
    header = [f"# {name}: found by tools/levels/check.py.\n"]
    if is_level(path) and os.path.exists(committed):
        header = [line for line in open(committed) if line.startswith("#")] or header
    body = "".join(header) + format_events(events)
    os.makedirs(opts["out"], exist_ok=True)
    target = os.path.join(opts["out"], name + ".input")
    # A committed route is written over only with --update (below).
    if os.path.abspath(target) != os.path.abspath(committed) or not os.path.exists(target):
        with open(target, "w") as f:
            f.write(body)
    if opts["update"]:
        # The level as the route plays it: its scene from the map, written as the converter does.
        if not path.endswith(".json") and convert.main([path]) != 0:
            raise CheckError("the scene could not be written; the committed route is left as it was")
        with open(committed, "w") as f:
            f.write(body)
        routed = os.path.join(ROOT, "levels", "routed.json")
        table = json.load(open(routed))
        if name in table:
            score = end.get("score", 0)
            table[name].update(par=math.floor(secs), score=score,
                               stars=3 if score >= 1000 else 2 if score >= 500 else 1 if score > 0 else 0)
            with open(routed, "w") as f:
                json.dump(table, f, indent=1)
                f.write("\n")
        target = committed
    shown = os.path.relpath(target, ROOT) if os.path.abspath(target).startswith(ROOT + os.sep) else target
    return 0, f"{path}: finishable: route of {fmt(round(secs, 1))} s found ({shown}; {how})"


def main(argv):
    if not argv or "--help" in argv or "-h" in argv:
        print(__doc__.strip())
        return 0 if argv else ERROR
    opts = {"binary": os.path.join(ROOT, "build", "ninelives"), "budget": 120.0,
            "out": os.path.join(ROOT, "build", "routes"), "search": False, "update": False,
            "jobs": os.cpu_count() or 1, "against": None, "max_runs": math.inf}
    maps = []
    i = 0
    try:
        while i < len(argv):
            a = argv[i]
            if a in ("--binary", "--out", "--against"):
                opts[a[2:]] = os.path.abspath(argv[i + 1])
                i += 1
            elif a == "--budget":
                opts["budget"] = float(argv[i + 1])
                i += 1
            elif a == "--max-runs":
                opts["max_runs"] = max(0, int(argv[i + 1]))
                i += 1
            elif a == "--jobs":
                opts["jobs"] = max(1, int(argv[i + 1]))
                i += 1
            elif a in ("--search", "--update"):
                opts[a[2:]] = True
            elif a.startswith("--"):
                raise ValueError(f"unknown option {a}")
            else:
                maps.append(a)
            i += 1
    except IndexError:
        print(f"check.py: {argv[-1]} lacks its value (see --help)", file=sys.stderr)
        return ERROR
    except ValueError as e:
        print(f"check.py: {e} (see --help)", file=sys.stderr)
        return ERROR
    if not maps:
        print("check.py: no map given (see --help)", file=sys.stderr)
        return ERROR
    if not os.access(opts["binary"], os.X_OK):
        print(f"check.py: no game at {opts['binary']} (build it, or give --binary)", file=sys.stderr)
        return ERROR
    code = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=opts["jobs"]) as pool:
        for c, line in pool.map(lambda p: check(p, opts), maps):
            print(line, flush=True)
            code = max(code, c)
    return code


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
