#!/usr/bin/env python3
"""Writes the prefabs of the world select, the level select and the developer window.

    python3 tools/make_level_select.py          # writes the prefabs and places them in Main
    python3 tools/make_level_select.py --check  # exits 1 when a committed output is stale

It writes assets/prefabs/{LevelSelectScreen,WorldSelectScreen,DeveloperButton,DeveloperWindow}.json
and, in assets/scenes/Main.json, the level catalogue's object and those four under "HUD" with
the callbacks that leave the prefabs (level loads, page changes, home) as overrides. Every other
part of Main.json is kept as it is.

The level select has 135 buttons, so it is generated rather than edited by hand. The game's
components find their parts by these names (children may come in any order):

  LevelSelectScreen (LockedLevels, StarManager)
    Background
      World1..World3             a world panel
        Page1..Page3             a page
          Levels                 its 15 level buttons
            "Level<n>"           Face (number, empty star slots), Lock (the lock overlay),
                                 Stars (the three star marks Star1..Star3)
          Title
          StarCount              Text: the page's star text ("12/45")
        Title, Tabs              the world's name and its three page tabs, Tab1..Tab3, each
                                 with Label, Current (the shown page's mark) and Lock
    HomeButton
    PasteRunButton, PasteRunNote "Paste run" (desktop only) and the line that refuses a code
  WorldSelectScreen
    Background                   title and the three world headings
    WorldsScrollView / Viewport / WorldsSet
        World<w>Page<p>          page entries, world 1 page 1 .. world 3 page 3; the Lock of
                                 entries after the first, whose Need/Number holds the star
                                 quota (a decimal integer) on the first pages of worlds 2 and 3;
                                 each entry's position (world units) is where the figure walks
        PlayerContainerPlayer    PlayerLevel, the world-select cat (the HomeCat prefab), and
                                 Skins, one hidden skin per character (cat_rig.json), each
                                 with the eleven parts the home figures copy their looks from
    TotalStars                   Text: the star total
    HomeButton
"""
import json
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PREFABS = os.path.join(ROOT, "assets", "prefabs")

WORLDS = 3
PAGES = 3
PER_PAGE = 15
COLUMNS = 5
PER_WORLD = PAGES * PER_PAGE

# Stars needed to open worlds 2 and 3, printed on their locks (world 1 holds 135 stars).
QUOTA_WORLD2 = 60
QUOTA_WORLD3 = 150

# What the controls call. A page entry sends the world-select figure walking to it, and the
# page of the level select (code 10 x world + page) opens on arrival; the level-select tabs show
# one page of the shown world; home closes both screens.
OPEN_PAGE = {"target": "HUD", "component": "HomeNavigation", "method": "SetPlayerMoveLocation"}
SHOW_PAGE = {"target": "LevelManager", "component": "LevelManager", "method": "ShowPage"}
HIDE_PAGES = {"target": "LevelManager", "component": "LevelManager", "method": "HidePages"}
GO_HOME = {"target": "HUD/MainMenuScreen", "component": "MainMenu", "method": "HomeButton"}
OPEN_DEVELOPER = {"target": "HUD/MainMenuScreen", "component": "MainMenu", "method": "ShowDevOptions"}
LOAD_LEVEL = {"target": "HUD", "component": "LoadLevel", "method": "LoadNewLevel"}
PASTE_RUN = {"target": "HUD", "component": "LoadLevel", "method": "PasteRun"}

CREAM = [1, 0.965, 0.89, 1]
INK = [0.165, 0.129, 0.22, 1]
GOLD = [1, 0.824, 0.247, 1]
PANEL = [0.302, 0.243, 0.4, 0.94]
# A lock overlay hides what it covers outright (no ghost of a number or label shows through)
# and takes the taps there, which pass on to the button it sits on.
SHADE = [0.106, 0.082, 0.149, 1]
WHITE = [1, 1, 1, 1]
# One colour per world for its buttons and headings: meadow, canyon, frost.
WORLD_TINT = [[0.62, 0.86, 0.52, 1], [0.98, 0.7, 0.45, 1], [0.62, 0.8, 0.98, 1]]
# The worlds' names come with their art (tools/art/make_art.py writes them into sprites.json
# beside the backdrops), so a name always says what its world shows.
with open(os.path.join(ROOT, "assets", "sprites", "sprites.json"), encoding="utf-8") as _f:
    _worlds = json.load(_f)["worlds"]
WORLD_NAMES = [_worlds["world%d" % (w + 1)] for w in range(WORLDS)]


def rect(size, offset=(0, 0), anchor=(0.5, 0.5), pivot=(0.5, 0.5), stretch=False, ray=None, safe=False):
    # Only what differs from a UiRect's defaults (centred, 100 x 100) is written.
    fields = {}
    if stretch:
        fields["anchorMin"], fields["anchorMax"] = [0, 0], [1, 1]
    elif tuple(anchor) != (0.5, 0.5):
        fields["anchorMin"], fields["anchorMax"] = list(anchor), list(anchor)
    if tuple(pivot) != (0.5, 0.5):
        fields["pivot"] = list(pivot)
    if tuple(offset) != (0, 0):
        fields["offset"] = list(offset)
    if tuple(size) != (100, 100):
        fields["size"] = list(size)
    if ray is not None:
        fields["raycastTarget"] = ray
    if safe:  # along the screen's edge: kept clear of notches and rounded corners
        fields["safeArea"] = True
    return {"type": "UiRect", "fields": fields}


def image(sprite=None, color=WHITE, aspect=False, cover=False):
    fields = {"color": color}
    if sprite:
        fields["sprite"] = sprite
    if aspect:
        fields["preserveAspect"] = True
    if cover:  # a backdrop over the whole screen: cropped to its shape, never stretched
        fields["cover"] = True
    return {"type": "Image", "fields": fields}


def text(s, size, color=CREAM, bold=False, align=None):
    fields = {"text": s, "fontSize": size, "color": color}
    if bold:
        fields["bold"] = True
    if align:
        fields["align"] = align
    return {"type": "Text", "fields": fields}


def button(call=None, arg=None, interactable=True, on_click=None):
    """A Button. `call` reaches outside the prefab, so it is not written into the prefab (whose
    paths are its own) but set by the placing scene as an override: see wiring()."""
    c = {"type": "Button"}
    fields = {}
    if on_click is not None:
        fields["onClick"] = on_click
    if not interactable:
        fields["interactable"] = False
    if fields:
        c["fields"] = fields
    if isinstance(call, list):  # several in turn, each with its own arg
        c["_call"] = [dict(cb) for cb in call]
    elif call is not None:
        cb = dict(call)
        if arg is not None:
            cb["arg"] = arg
        c["_call"] = [cb]
    return c


def wiring(tree):
    """Takes the outside callbacks out of a screen: {child path: override}."""
    out = {}

    def walk(o, path):
        for c in o.get("components", []):
            cb = c.pop("_call", None)
            if cb is not None:
                out[path] = {"components": [{"type": "Button", "fields": {"onClick": cb}}]}
        for ch in o.get("children", []):
            walk(ch, ch["name"] if not path else path + "/" + ch["name"])

    walk(tree, "")
    return out


def obj(name, components, children=None, active=True):
    o = {"name": name}
    if not active:
        o["active"] = False
    o["components"] = components
    if children:
        o["children"] = children
    return o


def label(name, s, size, size_box, offset=(0, 0), color=CREAM, bold=False, anchor=(0.5, 0.5)):
    return obj(name, [rect(size_box, offset, anchor=anchor, ray=False), text(s, size, color, bold)])


def icon_button(name, sprite, callback, size, offset, anchor, arg=None, safe=False):
    return obj(name, [rect(size, offset, anchor=anchor, safe=safe), image("ui/button_normal", CREAM),
                      button(callback, arg)],
               [obj("Icon", [rect((size[0] * 0.6, size[1] * 0.6), ray=False),
                             image(sprite, INK, aspect=True)])])


# ---------------------------------------------------------------- level select

def star_row(name, sprite, color, active=True, marks_active=True):
    marks = [obj("Star%d" % (i + 1), [rect((30, 30), ((i - 1) * 32, 0), ray=False),
                                      image(sprite, color, aspect=True)], active=marks_active)
             for i in range(3)]
    return obj(name, [rect((100, 32), (0, 30), ray=False)], marks, active=active)


def level_button(n, world, index):
    col, row = index % COLUMNS, index // COLUMNS
    x = (col - (COLUMNS - 1) / 2) * 172
    y = (row - 1) * 128
    tint = WORLD_TINT[world]
    face = obj("Face", [rect((150, 110), ray=False)], [
        label("Number", str(n), 40, (150, 56), (0, -16), INK, bold=True),
        star_row("Slots", "ui/icon_star_empty", [0.165, 0.129, 0.22, 0.45]),
    ])
    lock = obj("Lock", [rect((150, 110)), image("ui/button_disabled", SHADE)], [
        obj("Icon", [rect((52, 52), ray=False), image("ui/icon_lock", CREAM, aspect=True)]),
    ])
    # Hidden until the level is open; each mark is shown by the level's best score.
    stars = star_row("Stars", "ui/icon_star_filled", GOLD, active=False, marks_active=False)
    return obj("Level%d" % n, [
        rect((150, 110), (x, y)),
        image("ui/button_normal", tint),
        # Locked until the level select finds the level open.
        button(LOAD_LEVEL, str(n), interactable=False),
    ], [face, lock, stars])


def page(world, p):
    first = world * PER_WORLD + p * PER_PAGE + 1
    buttons = [level_button(first + i, world, i) for i in range(PER_PAGE)]
    return obj("Page%d" % (p + 1), [rect((0, 0), stretch=True, ray=False)], [
        obj("Levels", [rect((900, 400), (0, 20), ray=False)], buttons),
        label("Title", "Page %d" % (p + 1), 30, (300, 40), (0, -236)),
        obj("StarCount", [rect((220, 56), (0, 260), ray=False), image("ui/panel_inner", PANEL)], [
            label("Text", "0/45", 30, (140, 44), (22, 0), bold=True),
            obj("Icon", [rect((40, 40), (-70, 0), ray=False), image("ui/icon_star_filled", GOLD, aspect=True)]),
        ]),
    ], active=(p == 0))


def page_tab(world, p):
    """A page's tab, in its row at height 0. The level catalogue marks the shown page's tab (it
    stands up out of the row on a gold bar) and
    locks the tab of a page with no open level, as a level button's lock does (a shade with a
    padlock over it, taking the taps there)."""
    return obj("Tab%d" % (p + 1), [rect((120, 64), ((p - 1) * 136, 0)), image("ui/button_normal", WORLD_TINT[world]),
                                   # showing a page leaves the others shown: hide them first
                                   button([HIDE_PAGES, dict(SHOW_PAGE, arg=p + 1)])], [
        label("Label", str(p + 1), 32, (120, 64), (0, 0), INK, bold=True),
        obj("Current", [rect((112, 14), (0, 46), ray=False), image(None, GOLD)], active=False),
        obj("Lock", [rect((120, 64)), image("ui/button_disabled", SHADE)], [
            obj("Icon", [rect((36, 36), ray=False), image("ui/icon_lock", CREAM, aspect=True)]),
        ], active=False),
    ])


def world_panel(world):
    tabs = [page_tab(world, p) for p in range(PAGES)]
    return obj("World%d" % (world + 1), [
        rect((0, 0), stretch=True, ray=False),
        image("bg/world%d" % (world + 1), [1, 1, 1, 0.55], cover=True),
    ], [page(world, p) for p in range(PAGES)] + [
        label("Title", "World %d - %s" % (world + 1, WORLD_NAMES[world]), 44, (800, 60), (0, 44),
              CREAM, bold=True, anchor=(0.5, 0)),
        obj("Tabs", [rect((420, 64), (-240, -56), anchor=(1, 1), ray=False, safe=True)], tabs),
    ], active=(world == 0))


def level_select():
    return obj("LevelSelectScreen", [
        rect((0, 0), stretch=True, ray=False),
        {"type": "LockedLevels"},
        {"type": "StarManager"},
    ], [
        obj("Background", [rect((0, 0), stretch=True), image(None, [0.106, 0.082, 0.149, 1])],
            [world_panel(w) for w in range(WORLDS)]),
        icon_button("HomeButton", "ui/icon_home", GO_HOME, (88, 72), (64, 56), (0, 0), safe=True),
        # A friend's run code, copied from a message, raced at once (the game hides it on the
        # web, where a run arrives as a link); below it the line that says why a code was refused.
        obj("PasteRunButton", [rect((200, 72), (-124, 56), anchor=(1, 0), safe=True),
                               image("ui/button_normal", CREAM), button(PASTE_RUN)],
            [label("Label", "Paste run", 30, (190, 64), color=INK, bold=True)]),
        obj("PasteRunNote", [rect((560, 44), (-304, 124), anchor=(1, 0), ray=False, safe=True),
                             text("", 26, CREAM, align="Right")], active=False),
    ])


# ---------------------------------------------------------------- world select

RIG = os.path.join(ROOT, "assets", "sprites", "cat_rig.json")
SKIN_PARTS = ["Head", "HeadDead", "HeadJump", "LeftEar", "RightEar", "LeftArm", "RightArm",
              "LeftLeg", "RightLeg", "Body", "Tail"]
# The home figures draw their UI rectangles at their transform's place, this many UI units to
# one world unit (game/home/figure_view.hpp); the walk's targets are in world units.
PIXELS_PER_UNIT = 64
# The line the world-select cat walks along, below the page entries (UI units, y down from
# the centre of the worlds set), and where it waits when the screen first opens: left of
# world 1, so that every first tap is a walk.
WALK_LINE_Y = 280
FIGURE_START_X = -560


ENTRY_SIZE = (320, 116)


def entry_offset(world, p):
    return (world - 1) * 380, (p - 1) * 140


def world_units(x, y):
    # UI offsets are y down; world positions are y up.
    return [x / PIXELS_PER_UNIT, -y / PIXELS_PER_UNIT, 0]


def skins():
    """One skin per character, named as the character: the home figures copy the eleven
    pictures from it. The pieces are never drawn (the "Hidden" layer) and take no pointers."""
    with open(RIG) as f:
        characters = json.load(f)["characters"]
    piece = lambda character, part: obj(part, [
        rect((1, 1), ray=False),
        {"type": "Image", "fields": {"sprite": "cat/%s/%s" % (character, part), "sortingLayer": "Hidden"}},
    ])
    return obj("Skins", [rect((0, 0), stretch=True, ray=False)],
               [obj(c, [rect((0, 0), stretch=True, ray=False)], [piece(c, part) for part in SKIN_PARTS])
                for c in characters])


WORLD_SELECT_FIGURE = "HUD/WorldSelectScreen/WorldsScrollView/Viewport/WorldsSet/PlayerContainerPlayer/PlayerLevel"


def world_select_figure():
    figure = {"prefab": "HomeCat", "name": "PlayerLevel",
              "position": world_units(FIGURE_START_X, WALK_LINE_Y)}
    return obj("PlayerContainerPlayer", [rect((0, 0), stretch=True, ray=False)], [figure, skins()])

def page_entry(world, p):
    i = world * PAGES + p
    x, y = entry_offset(world, p)
    first = world * PER_WORLD + p * PER_PAGE + 1
    children = [
        obj("Face", [rect(ENTRY_SIZE, ray=False), image("ui/panel_inner", WORLD_TINT[world])]),
        label("Label", "Page %d\nLevels %d-%d" % (p + 1, first, first + PER_PAGE - 1), 28, (300, 100),
              (0, 0), INK, bold=True),
    ]
    if i > 0:
        if world > 0 and (world == 2 or p == 0):
            # A world opens by stars: its first page prints the quota the game reads; world 3's
            # pages open together, so its other pages print the same quota.
            quota = QUOTA_WORLD2 if world == 1 else QUOTA_WORLD3
            need = [label("Number", str(quota), 34, (90, 48), (24, 0), GOLD, bold=True),
                    obj("Icon", [rect((40, 40), (-36, 0), ray=False),
                                 image("ui/icon_star_filled", GOLD, aspect=True)])]
        else:
            need = [label("Hint", "clear %d levels" % (p * PER_PAGE), 22, (200, 40), (0, 0), CREAM)]
        children.append(obj("Lock", [rect(ENTRY_SIZE), image("ui/panel_inner", SHADE)], [
            obj("Need", [rect((220, 48), (30, 0), ray=False)], need),
            obj("Icon", [rect((56, 56), (-118, 0), ray=False), image("ui/icon_lock", CREAM, aspect=True)]),
        ]))
    entry = obj("World%dPage%d" % (world + 1, p + 1), [
        rect(ENTRY_SIZE, (x, y)),
        image("ui/panel_inner", [1, 1, 1, 0.01]),
        button(OPEN_PAGE, 10 * (world + 1) + p + 1),
    ], children)
    # Its place in world units: the world-select cat walks to its x.
    return dict(name=entry.pop("name"), position=world_units(x, y), **entry)


def world_select():
    headings = [label("World%dTitle" % (w + 1), "World %d\n%s" % (w + 1, WORLD_NAMES[w]), 32, (340, 84),
                      ((w - 1) * 380, -226), WORLD_TINT[w], bold=True) for w in range(WORLDS)]
    entries = [page_entry(w, p) for w in range(WORLDS) for p in range(PAGES)]
    return obj("WorldSelectScreen", [rect((0, 0), stretch=True, ray=False)], [
        obj("Background", [rect((0, 0), stretch=True), image(None, [0.106, 0.082, 0.149, 1])], [
            obj("Picture", [rect((0, 0), stretch=True, ray=False), image("bg/home", [1, 1, 1, 0.3], cover=True)]),
            label("Title", "Choose a page", 48, (700, 64), (0, 44), CREAM, bold=True, anchor=(0.5, 0)),
        ] + headings),
        obj("WorldsScrollView", [rect((1160, 470), (0, 24), ray=False)], [
            obj("Viewport", [rect((0, 0), stretch=True, ray=False)], [
                obj("WorldsSet", [rect((0, 0), stretch=True, ray=False)], entries + [world_select_figure()]),
            ]),
        ]),
        # Top right, clear of the line the cat walks along.
        obj("TotalStars", [rect((240, 52), (-150, 44), anchor=(1, 0), safe=True), image("ui/panel_inner", PANEL)], [
            label("Text", "0/405", 32, (150, 48), (24, 0), bold=True),
            obj("Icon", [rect((44, 44), (-80, 0), ray=False), image("ui/icon_star_filled", GOLD, aspect=True)]),
        ]),
        icon_button("HomeButton", "ui/icon_home", GO_HOME, (88, 72), (64, 56), (0, 0), safe=True),
    ])


# ---------------------------------------------------------------- developer window

def developer_window():
    actions = [("ClearAllData", "Clear all data"), ("LockAllLevels", "Lock all levels"),
               ("UnlockAllLevels", "Unlock all levels"), ("DisplayAllScores", "List scores"),
               ("AddGold", "+500 gold"), ("AddGems", "+5 gems"), ("ResetExp", "Reset level and XP")]
    dev = {"target": "", "component": "DeveloperOptions"}
    buttons = []
    for i, (method, caption) in enumerate(actions):
        col, row = i % 2, i // 2
        buttons.append(obj(method + "Button", [
            rect((300, 64), ((col - 0.5) * 320, (row - 1.5) * 80)),
            image("ui/button_normal", CREAM),
            button(on_click=[dict(dev, method=method)]),
        ], [label("Label", caption, 26, (290, 60), (0, 0), INK, bold=True)]))
    return obj("DeveloperWindow", [
        rect((720, 480)), image("ui/panel", PANEL), {"type": "DeveloperOptions"},
    ], [
        label("Title", "Developer options", 36, (600, 50), (0, -200), GOLD, bold=True),
        obj("Buttons", [rect((680, 340), (0, 30), ray=False)], buttons),
        obj("CloseButton", [rect((64, 64), (320, -200)), image("ui/button_normal", CREAM),
                            button(on_click=[dict(dev, method="Close")])],
            [obj("Icon", [rect((36, 36), ray=False), image("ui/icon_close", INK, aspect=True)])]),
    ], active=False)


MAIN = os.path.join(ROOT, "assets", "scenes", "Main.json")


def dumps(tree):
    """JSON with one space of indent and short number lists on one line."""
    body = json.dumps(tree, indent=1)
    body = re.sub(r"\[\s+(-?[0-9.e+-]+(?:,\s+-?[0-9.e+-]+)*)\s+\]",
                  lambda m: "[" + ", ".join(x.strip() for x in m.group(1).split(",")) + "]", body)
    return body + "\n"


def placed(name, overrides, active=True):
    entry = {"prefab": name}
    if not active:
        entry["active"] = False
    overrides = dict(overrides)
    own = overrides.pop("", None)  # the placed object's own components
    if own:
        entry["components"] = own["components"]
    if overrides:
        entry["overrides"] = overrides
    return entry


def updated_main(main, entries):
    """Main.json with the screens placed under HUD: existing entries are replaced where they
    stand, missing ones appended; everything else is kept as it is."""
    hud = next((o for o in main.get("objects", []) if o.get("name") == "HUD"), None)
    if hud is None:
        raise SystemExit("assets/scenes/Main.json has no HUD object to place the screens under")
    objects = main["objects"]
    if not any(o.get("name") == "LevelManager" for o in objects):
        # The catalogue is kept across scenes; a later scene's copy removes itself.
        objects.insert(1, {"name": "LevelManager", "components": [{"type": "LevelManager"}]})
    # The world-select cat that HomeNavigation walks to the tapped page.
    nav = next((c for c in hud.get("components", []) if c.get("type") == "HomeNavigation"), None)
    if nav is not None:
        nav.setdefault("fields", {})["playerLevel"] = WORLD_SELECT_FIGURE
    children = hud.setdefault("children", [])
    def index_of(prefab):
        return next((i for i, c in enumerate(children) if c.get("prefab") == prefab), None)

    for k, entry in enumerate(entries):
        at = index_of(entry["prefab"])
        if at is not None:
            children[at] = entry
            continue
        # A new one goes just before the next of ours already placed, so the order holds.
        later = [i for e in entries[k + 1:] if (i := index_of(e["prefab"])) is not None]
        children.insert(min(later), entry) if later else children.append(entry)
    return main


def developer_button():
    # Developer builds only: the window removes this control with itself everywhere else. It sits in
    # the bottom left corner, the one corner no home or select-screen control uses.
    return obj("DeveloperButton", [
        rect((96, 48), (64, -36), anchor=(0, 1), safe=True), image("ui/button_normal", GOLD),
        button(OPEN_DEVELOPER),
    ], [label("Label", "DEV", 24, (90, 44), (0, 0), INK, bold=True)])


def main():
    screens = {"LevelSelectScreen": level_select(), "WorldSelectScreen": world_select(),
               "DeveloperButton": developer_button(), "DeveloperWindow": developer_window()}
    wires = {name: wiring(tree) for name, tree in screens.items()}
    outputs = {os.path.join(PREFABS, name + ".json"): dumps(tree) for name, tree in screens.items()}
    with open(MAIN) as f:
        scene = json.load(f)
    # The world select lies under the level select, which opens over it.
    entries = [placed("WorldSelectScreen", wires["WorldSelectScreen"]),
               placed("LevelSelectScreen", wires["LevelSelectScreen"]),
               placed("DeveloperButton", wires["DeveloperButton"]),
               placed("DeveloperWindow", wires["DeveloperWindow"], active=False)]
    entries[-1]["components"] = [{"type": "DeveloperOptions", "fields": {"entryButton": "HUD/DeveloperButton"}}]
    outputs[MAIN] = json.dumps(updated_main(scene, entries), indent=1) + "\n"

    check = "--check" in sys.argv[1:]
    stale = []
    for path, body in outputs.items():
        if check:
            old = open(path).read() if os.path.exists(path) else ""
            if old != body:
                stale.append(os.path.relpath(path, ROOT))
        else:
            with open(path, "w") as f:
                f.write(body)
    if stale:
        print("stale (run tools/make_level_select.py): " + ", ".join(stale))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
