"""The search player: finds a winning input script for a level by driving the headless game.

A plan is the generator's list of steps along the level (jump at x, slide at x, throw the switch
at x, wait for a hazard before x). The cat runs right at a known speed, so each step's nominal
frame follows from where the cat was last measured; the player tries the nominal frame first and
then nearby frames (and, for jumps, air-jump delays; for timed hazards, waits) until the cat gets
past the step's check point unhurt. Each try replays the whole prefix from frame 0: the game is
deterministic and a headless run of a few thousand frames takes milliseconds.
"""
import json
import os
import subprocess
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FPS = 60           # frames of a headless run per second of game time
START = 5          # the frame the route starts running


def run_speed(binary=None):
    """Units the running cat covers per frame, as the game has it: the Player prefab's moveSpeed,
    else the field's default in the game's list of components (`binary --list-components`, or
    its copy levels/components.json)."""
    prefab = json.load(open(os.path.join(ROOT, "assets", "prefabs", "Player.json")))
    for c in prefab.get("components", []):
        if c.get("type") == "Player" and "moveSpeed" in c.get("fields", {}):
            return float(c["fields"]["moveSpeed"]) / FPS
    components = None
    if binary:
        try:
            out = subprocess.run([binary, "--list-components"], capture_output=True, text=True, check=True)
            components = json.loads(out.stdout)
        except (OSError, subprocess.CalledProcessError, ValueError):
            components = None
    if components is None:
        components = json.load(open(os.path.join(ROOT, "levels", "components.json")))
    for f in components["components"]["Player"]["fields"]:
        if f["name"] == "moveSpeed":
            return float(f["default"]) / FPS
    raise RuntimeError("the game names no running speed (Player.moveSpeed)")


RUN = run_speed()  # units the running cat covers per frame


class Player:
    def __init__(self, binary, scene, assets=None):
        self.binary, self.scene, self.assets = binary, str(scene), assets
        self.tmp = tempfile.mkdtemp(prefix="nl-route-")
        self.runs = 0

    def state(self, events, frames):
        """Plays `events` for `frames` frames; the cat's and the level's state at the end."""
        self.runs += 1
        script = os.path.join(self.tmp, "r.input")
        dump = os.path.join(self.tmp, "d.json")
        with open(script, "w") as f:
            f.write(format_events(events))
        args = [self.binary, "--headless", "--scene", self.scene, "--input", script, "--frames", str(frames),
                "--dump", dump, "--store", os.path.join(self.tmp, "s.db")]
        if self.assets:
            args += ["--assets", self.assets]
        if os.path.exists(os.path.join(self.tmp, "s.db")):
            os.remove(os.path.join(self.tmp, "s.db"))
        subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        d = json.load(open(dump))
        out = {"frame": frames}
        for o in d["objects"]:
            if o["path"] == "Player":
                p = o["components"]["Player"]
                out.update(x=o["position"][0], y=o["position"][1], dead=p["isDead"], damage=p["damageTaken"],
                           grounded=p["isGrounded"])
            elif o["path"] == "HUD":
                t = o["components"]["ScoreTracker"]
                out.update(score=t["score"], time=t["time"])
            elif o["path"] == "DoorSwitch/Switches":
                out["switchOn"] = o["components"]["DoorSwitch"]["isActive"]
            elif o["path"] == "PlayerCanvas":
                # The health bar: a hit that knocks health off shows here even where the cat's
                # own damage reading has already been cleared.
                c = o["components"]["PlayerCanvas"]
                out.update(health=c["health"], maxHealth=c["maxHealth"])
            elif o["path"] == "GameManager":
                g = o["components"]["GameManager"]
                out.update(complete=g["isLevelComplete"], over=g["isLevelOver"], coins=g["tempCoinCounter"])
        return out


def format_events(events):
    lines = []
    for f, what in sorted(events, key=lambda e: e[0]):
        lines.append(f"{f} {what}")
    return "\n".join(lines) + "\n"


def tap(frame, key):
    return [(frame, f"key down {key}"), (frame + 1, f"key up {key}")]


def candidates(step):
    """(offset, air delay, wait, action) tries for a step, the likeliest first."""
    offsets = [0]
    for k in range(1, step.get("spread", 24) + 1):
        offsets += [k, -k]
    waits = step.get("waits", [0])
    actions = step.get("try", [step["kind"]])
    for action in actions:
        for w in waits:
            if action == "walk":
                yield 0, None, w, "walk"
            elif action == "jump":
                for o in offsets[:: step.get("stride", 1)]:
                    for a in step.get("air", [None]):
                        yield o, a, w, "jump"
            else:
                for o in offsets[:: step.get("stride", 1)]:
                    yield o, None, w, action


def events_for(step, frame, air, wait, action):
    ev = []
    if wait:
        ev += [(frame, "key up D"), (frame + wait, "key down D")]
        frame += wait
    if action == "jump":
        ev += tap(frame, "Space")
        # Later presses: one air jump, or several (a jump again from a platform, then its air jump).
        for later in ([] if air is None else [air] if isinstance(air, int) else air):
            ev += tap(frame + later, "Space")
    elif action in ("slide", "switch"):
        ev += tap(frame, "S")
    return ev, frame


def solve(player, plan, log=print):
    """Returns (events, final state) for a plan, or raises RuntimeError naming the step that failed."""
    events = [(START, "key down D")]
    fref, xref = START, plan["start"]
    for i, step in enumerate(plan["steps"]):
        nominal = fref + max(0, round((step["x"] - xref) / RUN))
        done = False
        for off, air, wait, action in candidates(step):
            f = nominal + off
            if f <= fref:
                continue
            ev, fgo = events_for(step, f, air, wait, action)
            if "frames" in step:
                check = fgo + step["frames"]
            elif action == "slide":
                check = fgo + step.get("settle", 80)
            else:
                check = fgo + max(step.get("settle", 40), round((step["pass"] - step["x"]) / RUN) + 30)
            s = player.state(events + ev, check)
            if s.get("complete") and step.get("last"):
                events += ev
                fref, xref, done = check, s["x"], True
                break
            # A slide outruns the running cat, so its check comes after its own length; other
            # tries are checked once the walking cat would be past the step.
            if "dead" not in s or s["dead"] or s["damage"] > 0 or s["x"] < step["pass"] or not s["grounded"]:
                continue
            if s.get("health", 0) < s.get("maxHealth", 0):
                continue
            if action == "switch" and not s.get("switchOn"):
                continue
            if "minY" in step and s["y"] < step["minY"]:
                continue
            events += ev
            fref, xref, done = check, s["x"], True
            break
        if not done:
            raise RuntimeError(f"step {i} ({step['kind']} at x={step['x']}) has no passing input")
    # Walk on to the exit and find the frame of completion.
    horizon = fref + round((plan["exit"] - xref) / RUN) + 120
    s = player.state(events, horizon)
    if not s.get("complete"):
        raise RuntimeError(f"the cat does not reach the exit (x={s.get('x', 0):.2f}, exit {plan['exit']})")
    # The clock stops at completion, so it tells the frame the cat reached the exit.
    end = round(s["time"] * 60) + 40
    events.append((max(end, fref + 1), "app quit"))
    return events, s


if __name__ == "__main__":
    import cli  # noqa: E402
    cli.module_only(__doc__, "the search player of make_levels.py")
