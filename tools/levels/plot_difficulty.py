#!/usr/bin/env python3
"""Draws the difficulty curve of docs/levels.md as a PNG.

    python3 tools/levels/plot_difficulty.py [docs/levels.md] [docs/difficulty.png]

One bar per level in its world's colour, a line through the mean of five levels around each, and
the three worlds marked off. Drawn with matplotlib (python3-matplotlib); the PNG carries no time
stamp or version, so the same table gives the same bytes.
"""
import json
import os
import sys

from level_table import read_table

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

WIDTH, HEIGHT, DPI = 1200, 460, 100
LEFT, RIGHT, TOP, BOTTOM = 60, 20, 50, 50
WORLD_COLOURS = {1: "#6fae4a", 2: "#d08a3c", 3: "#5b8fd1"}


def world_names():
    """World headings as the art names them, e.g. "World 2: Canyon"."""
    try:
        with open(os.path.join(ROOT, "assets", "sprites", "sprites.json"), encoding="utf-8") as f:
            named = json.load(f).get("worlds", {})
    except (OSError, ValueError):
        named = {}
    return {w: f"World {w}" + (f": {named[f'world{w}']}" if f"world{w}" in named else "") for w in (1, 2, 3)}


def means(values, worlds):
    """The mean of the five levels around each (two either side), within its world."""
    out = []
    for i in range(len(values)):
        near = [values[j] for j in range(max(0, i - 2), min(len(values), i + 3)) if worlds[j] == worlds[i]]
        out.append(sum(near) / len(near))
    return out


def plot(rows, png):
    # Imported here so that the rest (world_names, means) serves without matplotlib.
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    levels = [int(r["level"]) for r in rows]
    values = [float(r["difficulty"]) for r in rows]
    worlds = [int(r["world"]) for r in rows]
    top = max(5.0, (int(max(values) / 5) + 1) * 5.0)
    plt.rcParams.update({"font.family": "DejaVu Sans", "font.size": 10})
    # A hair over the size: the figure rounds its pixels down.
    fig = plt.figure(figsize=((WIDTH + 0.1) / DPI, (HEIGHT + 0.1) / DPI), dpi=DPI,
                     facecolor="white")
    ax = fig.add_axes([LEFT / WIDTH, BOTTOM / HEIGHT, 1 - (LEFT + RIGHT) / WIDTH,
                       1 - (TOP + BOTTOM) / HEIGHT])
    xs = list(range(len(levels)))
    ax.set_xlim(-0.5, len(levels) - 0.5)
    ax.set_ylim(0, top)
    # Grid and scale.
    ax.set_yticks(range(0, int(top) + 1, 5))
    ax.grid(axis="y", color="#dddddd", linewidth=1)
    ax.set_axisbelow(True)
    for side in ("top", "right", "left"):
        ax.spines[side].set_visible(False)
    ax.spines["bottom"].set_color("#555555")
    ax.tick_params(colors="#555555", length=0, pad=6)
    # Bars.
    ax.bar(xs, values, width=0.8, color=[WORLD_COLOURS.get(w, "#999999") for w in worlds])
    # World borders and names.
    names = world_names()
    for w in sorted(set(worlds)):
        first, count = worlds.index(w), worlds.count(w)
        if first:
            ax.axvline(first - 0.5, ymax=1.05, color="#333333", linewidth=1, clip_on=False)
        ax.text(first - 0.5 + count / 2, 1.04, names.get(w, str(w)), ha="center", va="bottom",
                transform=ax.get_xaxis_transform(), color="#333333", fontsize=11)
    # The mean of five levels around each, within its world.
    mean = means(values, worlds)
    for w in sorted(set(worlds)):
        seg = [(x, m) for x, m, ww in zip(xs, mean, worlds) if ww == w]
        ax.plot([x for x, _ in seg], [m for _, m in seg], color="#222222", linewidth=2)
    # Axis labels.
    ticks = [i for i, n in enumerate(levels) if n == 1 or n % 15 == 0]
    ax.set_xticks(ticks, [str(levels[i]) for i in ticks])
    ax.set_xlabel("level (bars), mean of five levels (line)", color="#333333")
    ax.set_title("difficulty", loc="left", color="#333333", fontsize=10, pad=14,
                 x=-(LEFT - 8) / (WIDTH - LEFT - RIGHT))
    fig.savefig(png, dpi=DPI, metadata={"Software": None})
    plt.close(fig)


def main():
    table = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "docs", "levels.md")
    png = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "docs", "difficulty.png")
    try:
        import matplotlib  # noqa: F401
    except ImportError:
        sys.exit("plot_difficulty: matplotlib is needed to draw the plot (python3-matplotlib)")
    plot(read_table(table, "difficulty"), png)
    print(f"wrote {png}")


if __name__ == "__main__":
    import cli  # noqa: E402
    cli.answer_help(__doc__)
    main()
