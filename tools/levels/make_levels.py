#!/usr/bin/env python3
"""Drafts, converts and routes levels from levels/levels.json.

  make_levels.py [N ...] [--binary build/ninelives]

For each level: the generator drafts the map and its plan, the converter writes the scene, the
search player finds the route, the level clock is set from the route's time so that the route
earns three stars while a plain run (no slides, coins missed) earns one or two, and the route is
written to assets/routes/N.input. A level whose route cannot be found is redrafted with the next
variant of its segment order (up to a few times) and reported.
"""
import fcntl
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import convert  # noqa: E402
import gen  # noqa: E402
import route  # noqa: E402

ROOT = convert.ROOT
# How much longer than the route's time the clock runs: the route then scores about 1000 on time
# alone plus its coins, while a walk without slides that misses coins falls below 1000.
CLOCK_FACTOR = 2.9


def segments_for(desc, variant):
    rng = gen.random.Random(desc["n"] * 104729 + variant)
    pool = desc["pieces"]
    out = []
    # The newest piece of the level comes early and again later; the rest are drawn from the pool.
    intro = desc.get("intro")
    for i in range(desc["length"]):
        if intro and i in (1, desc["length"] - 2):
            out.append(intro)
        else:
            out.append(rng.choice(pool))
    # A finale holds every piece its world introduces.
    for i, must in enumerate(desc.get("must", [])):
        if must not in out:
            out[(2 + 2 * i) % len(out)] = must
    # Pieces placed by hand: where each is first met it is the level's newest piece (above);
    # elsewhere each takes a place of its own, drawn from the level number.
    # They never take the only place of a piece the finale must hold.
    taken = {1, desc["length"] - 2} if intro else set()
    must = set(desc.get("must", []))

    def free(i):
        return i not in taken and not (out[i] in must and out.count(out[i]) == 1)

    for k, piece in enumerate(desc.get("place", [])):
        if piece == intro:
            continue
        i = 1 + (desc["n"] * 7 + 5 * k) % (len(out) - 2)
        while not free(i):
            i = 1 + i % (len(out) - 2)
        taken.add(i)
        out[i] = piece
    if desc.get("switch"):
        out.insert(rng.randrange(max(1, len(out) // 2), len(out)), "switch")
    return out


def stars(score):
    return 3 if score >= 1000 else 2 if score >= 500 else 1 if score > 0 else 0


def make(desc, binary, conv, log):
    n = desc["n"]
    map_path = os.path.join(ROOT, "levels", "maps", f"{n}.tmj")
    scene_dir = os.path.join(ROOT, "assets", "scenes")
    last_error = None
    # A level may start from a later draft (its description's "variant"), where the first one
    # shares a stretch of ground with another level.
    first = desc.get("variant", 0)
    for variant in range(first, first + 6):
        draft = gen.Draft(desc, variant)
        segs = segments_for(desc, variant)
        exit_x = draft.build(segs)
        # A clock long enough for any route while it is searched; set from the route below.
        write_map(map_path, draft.to_map(900))
        write_scene(conv, map_path, scene_dir)
        plan = {"start": 0.0, "exit": exit_x, "steps": draft.steps}
        player = route.Player(binary, n)
        try:
            events, end = route.solve(player, plan)
        except RuntimeError as e:
            last_error = e
            log(f"level {n} variant {variant}: {e}")
            continue
        t = math.floor(end["time"])
        max_time = max(20, int(math.ceil(t * CLOCK_FACTOR / 5.0) * 5))
        write_map(map_path, draft.to_map(max_time))
        write_scene(conv, map_path, scene_dir)
        final = player.state(events, events[-1][0])
        if not final.get("complete"):
            last_error = RuntimeError("route no longer wins after the clock was set")
            continue
        with open(os.path.join(ROOT, "assets", "routes", f"{n}.input"), "w") as f:
            f.write(f"# Level {n}: {', '.join(segs)}. Found by tools/levels/route.py.\n")
            f.write(route.format_events(events))
        info = {"n": n, "world": desc["world"], "segments": segs, "pieces": sorted(draft.used),
                "par": t, "maxTime": max_time, "score": final["score"], "stars": stars(final["score"]),
                "runs": player.runs}
        log(f"level {n}: {info['stars']} stars, score {final['score']}, {t}s of {max_time}, {player.runs} runs")
        return info
    raise RuntimeError(f"level {n}: no variant could be routed: {last_error}")


def write_map(path, m):
    with open(path, "w") as f:
        json.dump(m, f, indent=1)
        f.write("\n")


def write_scene(conv, map_path, scene_dir):
    scene = conv.convert(map_path)
    name = os.path.splitext(os.path.basename(map_path))[0]
    with open(os.path.join(scene_dir, name + ".json"), "w", encoding="utf-8") as f:
        f.write(json.dumps(scene, indent=1, ensure_ascii=False) + "\n")


# The score a route aims at: three stars (1000) with a margin, so that a run that walks where
# the route slides, or misses coins, drops to two.
TARGET_SCORE = 1120


def clock_for(par, coin_points):
    """The clock limit that gives a route of `par` seconds and `coin_points` about TARGET_SCORE."""
    share = 1.0 - (TARGET_SCORE - coin_points) / 1500.0
    limit = par / share if share > 0 else par * 3
    return int(math.ceil(max(limit, par * 1.35, par + 10) / 5.0) * 5)


def retune(binary, levels, log):
    """Sets each routed level's clock from its route's time and coins, and checks the stars."""
    results_path = os.path.join(ROOT, "levels", "routed.json")
    results = json.load(open(results_path))
    conv = convert.Converter()
    for key, info in results.items():
        n = int(key)
        if levels and n not in levels or n <= 3:
            continue
        par, old = info["par"], info["maxTime"]
        coin_points = info["score"] - round((old - par) / old * 1500)
        limit = clock_for(par, coin_points)
        map_path = os.path.join(ROOT, "levels", "maps", f"{n}.tmj")
        m = json.load(open(map_path))
        for p in m["properties"]:
            if p["name"] == "maxTime":
                p["value"] = float(limit)
        write_map(map_path, m)
        write_scene(conv, map_path, os.path.join(ROOT, "assets", "scenes"))
        events = route_events(n)
        player = route.Player(binary, n)
        final = player.state(events, events[-1][0])
        info.update(maxTime=limit, score=final["score"], stars=stars(final["score"]))
        log(f"level {n}: clock {limit}s, score {final['score']}, {info['stars']} stars")
    with open(results_path, "w") as f:
        json.dump(results, f, indent=1)
        f.write("\n")


def route_events(n):
    events = []
    for line in open(os.path.join(ROOT, "assets", "routes", f"{n}.input")):
        line = line.strip()
        if line and not line.startswith("#"):
            frame, what = line.split(" ", 1)
            events.append((int(frame), what))
    return events


def main(argv):
    binary = os.path.join(ROOT, "build", "ninelives")
    if "--binary" in argv:
        i = argv.index("--binary")
        binary = argv[i + 1]
        del argv[i:i + 2]
    source = os.path.join(ROOT, "levels", "levels.json")
    if "--levels" in argv:
        i = argv.index("--levels")
        source = argv[i + 1]
        del argv[i:i + 2]
    descs = json.load(open(source))["levels"]
    if "--retune" in argv:
        argv.remove("--retune")
        retune(binary, {int(a) for a in argv}, print)
        return 0
    wanted = {int(a) for a in argv} if argv else None
    conv = convert.Converter()
    results_path = os.path.join(ROOT, "levels", "routed.json")
    results = json.load(open(results_path)) if os.path.exists(results_path) else {}
    failed = []
    for desc in descs:
        if wanted and desc["n"] not in wanted:
            continue
        try:
            results[str(desc["n"])] = make(desc, binary, conv, print)
        except (RuntimeError, convert.MapError) as e:
            print(e)
            failed.append(desc["n"])
        # Several runs may share the file (one per world): merge with what is there now, one
        # run at a time.
        with open(results_path, "a") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            merged = json.load(open(results_path)) if os.path.getsize(results_path) else {}
            if str(desc["n"]) in results:
                merged[str(desc["n"])] = results[str(desc["n"])]
            with open(results_path, "w") as f:
                json.dump(dict(sorted(merged.items(), key=lambda kv: int(kv[0]))), f, indent=1)
                f.write("\n")
    if failed:
        print("not routed:", failed)
    return 1 if failed else 0


if __name__ == "__main__":
    import cli  # noqa: E402
    cli.answer_help(__doc__)
    sys.exit(main(sys.argv[1:]))
