"""The level generator: drafts a level map from its compact description (levels/levels.json).

A level is a run from the left wall to the exit made of segments (flat ground with coins, spikes,
pits, steps, low beams, the switch, and each world's hazards and platforms). Every segment adds
its ground tiles and pieces to the map and the steps the search player follows to get past it
(tools/levels/route.py), so a level and its route are drafted together.
"""
import random

from tmj import GROUND, PLATFORM, WALL, MapBuilder

# A line of advice in the level where a piece (or a variant of one) is first met, shown by the
# HUD as the cat sets off; it never stops the cat, so routes need not know of it.
FIRST_HINTS = {
    4: "Low beam ahead: slide under it",
    9: "Wide gaps: jump again in the air",
    14: "Spikes hide in the ground: jump",
    18: "Platforms that fall: keep moving",
    23: "Ride the moving platform across",
    28: "Wide gap: jump, then jump again",
    46: "Conveyor belts carry you along",
    48: "Timed switch: run before it shuts",
    50: "Step on the launch pad to fly up",
    54: "Lifts carry you up to high ledges",
    57: "Side pads throw you over the pit",
    58: "Falling spikes: don't stop",
    61: "Crushers slam down: wait, then run",
    65: "Spike jaws snap shut: time it",
    69: "Electric fences: pass when off",
    73: "Barrels explode: keep away",
    77: "Wall pads throw you up behind you",
    81: "Drop pads sink: run the tunnel",
    91: "Saws run along tracks: time it",
    96: "This platform rides on a slant",
    100: "Pipes drip: pass between drops",
    104: "Balls leap from pits: wait",
    109: "Ride the swing, jump off ahead",
    113: "Turning platforms: stay on top",
    117: "A shuttle crosses the pit: ride it",
}

TOP = 10.0     # the height the map reaches
BOTTOM = -4.0
# The back pad: the gap from its ledge to the wall (the jump back over the pad), and its push
# (acceleration, distance, lift): a slow shove and a steep throw that clears the ledge's end.
BACK_GAP = 3.0
BACK_PUSH = (27.0, 0.3, 11.0)
# How far below the ground a diagonal platform starts: the step down the cat takes onto it.
DIAGONAL_STEP = 0.15


class Draft:
    def __init__(self, desc, variant=0):
        self.desc = desc
        self.world = desc["world"]
        self.rng = random.Random(desc["n"] * 7919 + variant * 131)
        self.x, self.h = 1.5, 0.0
        self.ground = []       # (x0, x1, top) columns of ground
        self.extra = []        # (x0, x1, y0, y1, kind)
        self.pieces = []       # (layer, kind, x, y, props)
        self.steps = []
        self.used = set()
        self.coin_units = 0
        self.switch_at = None
        # Each level draws its own measures, so that the same segment reads differently from
        # level to level: how long the run-ups and landings are, how high a step, how wide a gap.
        self.leads = self.rng.sample([1.5, 2.0, 2.5, 3.0], 3)
        self.lands = self.rng.sample([2.5, 3.0, 3.5, 4.0], 3)
        self.rise = self.rng.choice([0.5, 1.0, 1.0, 1.5])
        self.gap_extra = self.rng.choice([-0.5, 0.0, 0.0, 0.5])
        self.beam_len = self.rng.choice([2.0, 2.5, 3.0])

    # --- helpers ---------------------------------------------------------------------------

    def floor(self, length):
        self.ground.append((self.x, self.x + length, self.h))
        self.x += length

    def piece(self, layer, kind, x, y, rotation=0, **props):
        if rotation:
            props["rotation"] = rotation
        self.pieces.append((layer, kind, x, y, props))
        if kind.startswith("Coin"):
            self.coin_units += {"CoinBronze": 1, "CoinSilver": 2, "CoinGold": 3}[kind]
        else:
            self.used.add(kind)

    def coins(self, x0, x1, y, kind="CoinBronze", spacing=1.0):
        x = x0
        while x <= x1 + 1e-6:
            self.piece("Coins", kind, round(x, 2), y, )
            x += spacing

    def lead(self):
        """The run-up before an edge."""
        return self.rng.choice(self.leads)

    def land(self):
        """The ground after an edge."""
        return self.rng.choice(self.lands)

    def platform(self, x0, x1, y):
        """A thin platform (one tile thick) with its top at y."""
        self.extra.append((x0, x1, y - 0.5, y, PLATFORM))

    def pad(self, x, y, way, speed, distance, lift=None):
        """A launch pad that pushes right, left or down (an up pad is the prefab as it stands); its
        way alone gives the direction it runs in.
        Its properties go in the order Tiled saves them (by component), so a map re-saved by
        Tiled converts to the same scene."""
        props = {"Animator.controller": "launch_pad_down" if way == "down" else "launch_pad_side",
                 "LaunchPad.m_moveUp": False, "LaunchPad.m_move" + way.capitalize(): True}
        props.update({"LaunchPad.m_moveSpeed": speed, "LaunchPad.m_moveDistance": distance})
        if lift is not None:
            props["LaunchPad.m_throwLift"] = lift
        if way == "left":
            props["SpriteRenderer.flipX"] = True
        props["SpriteRenderer.sprite"] = "platforms/launch_pad_" + ("down" if way == "down" else "side")
        self.piece("Platforms", "LaunchPad", x, y, **props)

    def step(self, kind, x, passing, **kw):
        s = {"kind": kind, "x": round(x, 3), "pass": round(passing, 3)}
        if kw.get("try_"):
            s["try"] = kw["try_"]
        kw.pop("try_", None)
        s.update(kw)
        self.steps.append(s)

    # --- segments ----------------------------------------------------------------------------

    def seg_flat(self, d, length=None):
        length = length or self.rng.choice([4, 5, 6, 7, 8])
        x0 = self.x
        self.floor(length)
        self.coins(x0 + 0.5, x0 + length - 0.5, self.h + 0.5, spacing=1.0)
        if length >= 6:
            # A good run slides along the flat to save time.
            self.step("slide", x0 + 0.2, x0 + 4.8, spread=10)
            if self.rng.random() < 0.35:
                self.secret(x0 + 1.5, x0 + length - 1.5)

    def seg_spikes(self, d):
        x0 = self.x
        self.floor(5)
        sx = x0 + 2.5
        self.piece("Hazards", "Spikes", sx, self.h + 0.25)
        self.piece("Coins", "CoinGold", sx, self.h + 2.3)
        self.step("jump", sx - 1.6, sx + 1.6, air=[None, 20, 16, 24, 12, 28])

    def seg_gap(self, d):
        w = max(1.0, min(1.0 + 0.5 * (d // 2) + self.gap_extra, 2.5))
        self.floor(self.lead())
        edge = self.x
        self.x += w
        self.piece("Coins", "CoinSilver", edge + w / 2, self.h + 1.6)
        self.floor(self.land())
        self.step("jump", edge - 0.5, edge + w + 0.6, air=[None, 20, 16, 24, 12])

    def seg_step_up(self, d):
        if self.h >= 2.5:
            return self.seg_step_down(d)
        self.floor(self.lead())
        edge = self.x
        self.h += self.rise
        self.floor(self.land())
        self.piece("Coins", "CoinBronze", edge + 1.0, self.h + 0.5)
        self.step("jump", edge - 0.8, edge + 0.8, air=[None, 20, 16, 24])

    def seg_step_down(self, d):
        if self.h <= 0:
            return self.seg_step_up(d)
        self.floor(self.lead())
        self.h = max(0.0, self.h - self.rise)
        self.floor(self.land())

    def seg_beam(self, d):
        x0 = self.x
        run = self.lead()
        self.floor(run + self.beam_len + 2.0)
        bx = x0 + run + 0.5
        self.extra.append((bx, bx + self.beam_len, self.h + 0.5, TOP, WALL))
        self.coins(bx + 0.5, bx + self.beam_len - 0.5, self.h + 0.35, spacing=0.75)
        self.step("slide", bx - 1.4, bx + self.beam_len + 0.5, spread=20)

    def seg_air_jump(self, d):
        # A wall too high for one jump. High up, the ground drops into a trough first, so that
        # walls met one after another never lift the cat up under the top of the map.
        self.floor(self.lead() + 0.5)
        if self.h >= 4.0:
            self.h -= 2.0
            self.floor(2.0)
        edge = self.x
        self.h += 2.0
        self.floor(self.land())
        self.piece("Coins", "CoinGold", edge + 0.5, self.h + 0.6)
        self.step("jump", edge - 1.2, edge + 0.8, air=[16, 20, 12, 24, 28])

    def seg_switch(self, d):
        x0 = self.x
        self.floor(self.lead() + 2.0)
        self.switch_at = len(self.pieces)
        self.piece("Pieces", "DoorSwitch", x0 + 2, self.h)
        self.step("switch", x0 + 2, x0 + 3, spread=8)

    def seg_hidden_spikes(self, d):
        x0 = self.x
        self.floor(5)
        sx = x0 + 2.5
        self.piece("Hazards", "HiddenSpikes", sx, self.h - 0.25)
        self.piece("Coins", "CoinSilver", sx, self.h + 2.3)
        self.step("jump", sx - 1.8, sx + 1.6, air=[None, 20, 16, 24, 12, 28])

    def seg_wide_gap(self, d):
        self.floor(self.lead())
        edge = self.x
        w = 2.5 if d < 3 else 3.0
        self.x += w
        self.piece("Coins", "CoinGold", edge + w / 2, self.h + 2.0)
        self.floor(self.land())
        self.step("jump", edge - 0.3, edge + w + 0.6, air=[20, 16, 24, 12, 28, 32])

    def seg_falling_platform(self, d):
        self.floor(self.lead())
        edge = self.x
        self.x += 4.0
        self.piece("Platforms", "FallingPlatform", edge + 2.0, self.h - 0.225)
        self.piece("Coins", "CoinSilver", edge + 2.0, self.h + 0.5)
        self.floor(self.land())
        # Onto the platform, and off it again at once before it drops away.
        air = [[a, a + b] for a in (62, 58, 66, 54, 70, 50) for b in (18, 22, 14, 26)]
        self.step("jump", edge - 0.4, edge + 4.6, air=air, stride=3, spread=15)

    def seg_moving_platform(self, d):
        self.floor(self.lead())
        edge = self.x
        self.x += 6
        self.piece("Platforms", "MovingPlatform", edge + 1.0, self.h - 0.225,
                   **{"MovingPlatform.moveSpeed": 1.5, "MovingPlatform.moveHorizontal": 3.5})
        self.piece("Coins", "CoinGold", edge + 3, self.h + 0.6)
        self.floor(self.land())
        self.step("walk", edge - 0.2, edge + 6.6, try_=["walk", "jump"], air=[None, 20], stride=3,
                  waits=list(range(0, 300, 8)), settle=120)

    def seg_conveyor(self, d):
        # Belts set into the ground, their tops level with it.
        self.floor(1)
        x0 = self.x
        self.x += 6
        for i in range(3):
            self.piece("Platforms", "ConveyorBelt", x0 + 1 + 2 * i, self.h - 0.225)
        self.coins(x0 + 1, x0 + 5, self.h + 0.6, spacing=1.0)
        self.floor(1)
        # The belts carry the cat faster than it runs: measure where it comes off them.
        self.step("walk", x0 - 0.5, x0 + 6.3, frames=150, waits=[0])

    def seg_launch_pad(self, d):
        # The pad sits in a shallow dip so that the cat walks onto it.
        x0 = self.x
        self.floor(1.5)
        self.ground.append((self.x, self.x + 1.0, self.h - 0.5))
        self.x += 1.0
        self.floor(0.5)
        self.piece("Platforms", "LaunchPad", x0 + 2.0, self.h,
                   **{"LaunchPad.m_moveSpeed": 30.0, "LaunchPad.m_moveDistance": 1.2})
        edge = self.x
        self.h += 3.5
        self.floor(3)
        self.piece("Coins", "CoinGold", edge + 0.8, self.h + 0.6)
        self.step("walk", x0 + 1.0, edge + 1.0, try_=["walk", "jump"], air=[None, 20, 30], stride=2,
                  waits=[0, 30, 60, 90], settle=80)

    def seg_side_pad(self, d):
        # A pit too wide for any jump, a pad at its near edge that carries the cat out over it
        # and throws it across; gold coins hang along the arc of the throw.
        self.floor(self.lead())
        edge = self.x
        w = 6.0 if d < 4 else 6.5
        if self.world == 3:
            w = 5.5 + 0.5 * (self.desc["n"] % 3)  # world 3's pits differ from level to level
        self.x += w
        # The pad's top lies a hair under the ground, so the cat walks onto it.
        self.pad(edge + 0.5, self.h + 0.05, "right", 30.0, 1.2)
        for i, (dx, dy) in enumerate([(2.8, 1.0), (4.3, 1.1), (5.8, 0.7)]):
            self.piece("Coins", "CoinGold" if i == 1 else "CoinSilver", edge + dx, self.h + dy)
        self.floor(max(self.land(), 3.5))
        # The throw outruns the running cat: check it soon after it has landed.
        self.step("walk", edge - 0.3, edge + w + 0.8, try_=["walk"], waits=[0, 20, 40, 60, 90, 120],
                  frames=115)

    def seg_back_pad(self, d):
        # A wall too high for any jump and a pad at its foot that throws the cat back the way it
        # came, steeply, onto a ledge over the run-up; from the ledge's end a long jump crosses
        # over the pad to the top of the wall. The run turns back on itself once.
        # High up, the run drops into the bay first so the throw stays under the top of the map.
        # The ledge starts well into the bay: from the ground before it no jump reaches it.
        if self.h > 3.0:
            self.floor(self.lead())
            self.h = max(0.0, self.h - 2.5)
        ledge = self.rng.choice([3.5, 4.0, 4.5])
        rise = 3.0  # a hair over the highest jump; any higher and the throw meets the ledge's end
        self.floor(self.rng.choice([6.0, 6.5, 7.0]) + ledge + BACK_GAP)
        wall = self.x
        low = self.h
        self.platform(wall - BACK_GAP - ledge, wall - BACK_GAP, low + rise)
        self.pad(wall - 0.5, low + 0.05, "left", *BACK_PUSH)
        self.coins(wall - BACK_GAP - ledge + 0.5, wall - BACK_GAP - 0.5, low + rise + 0.5, kind="CoinSilver")
        self.h += rise
        self.floor(max(self.land(), 3.0))
        self.piece("Coins", "CoinGold", wall - BACK_GAP / 2, self.h + 1.2)
        # The throw and the walk back along the ledge: checked before the cat reaches its end.
        self.step("walk", wall - 1.5, wall - BACK_GAP - 2.0, try_=["walk"], waits=[0, 20, 40, 60, 90],
                  frames=170, minY=low + rise - 0.1)
        self.step("jump", wall - BACK_GAP - 0.4, wall + 0.6, air=[32, 28, 36, 24, 40, 20])

    def seg_drop_pad(self, d):
        # A block from the ground to the top of the map, with a tunnel under it; a pad set in the
        # ground before the block drops like a trapdoor into the tunnel's mouth, and the cat runs
        # through and climbs out on the far side in two steps.
        self.floor(self.lead())
        shaft = self.x + 0.5
        depth = self.rng.choice([2.0, 2.5])
        low = self.h - depth
        length = self.rng.choice([3.0, 3.5, 4.0, 4.5])
        mouth = self.rng.choice([1.5, 2.0])
        self.ground.append((self.x, self.x + 1.0 + length + mouth, low))
        self.extra.append((self.x + 1.0, self.x + 1.0 + length, self.h - 0.5, TOP, WALL))
        self.pad(shaft, self.h + 0.05, "down", 30.0, depth)
        self.coins(self.x + 1.5, self.x + length + 0.5, low + 0.5, kind="CoinSilver")
        self.x += 1.0 + length + mouth
        out = self.x
        step = low + depth - 1.0
        width = self.rng.choice([1.5, 2.0])
        self.ground.append((self.x, self.x + width, step))
        self.x += width
        self.floor(self.land())
        self.piece("Coins", "CoinGold", out + width / 2, step + 0.6)
        self.step("walk", shaft - 1.0, out - 1.5, try_=["walk"], waits=[0, 30, 60])
        self.step("jump", out - 0.8, out + 0.8, air=[None, 20, 16, 24])
        self.step("jump", out + width - 0.8, out + width + 0.8, air=[None, 20, 16, 24])

    def seg_falling_spikes(self, d):
        x0 = self.x
        self.floor(6)
        sx = x0 + 3.0
        self.piece("Hazards", "FallingSpikes", sx, self.h + 5.0,
                   **{"BoxCollider.size": [1.0, 5.0], "BoxCollider.offset": [0.0, -2.8]})
        self.piece("Hazards", "SpikeCatcher", sx, self.h + 0.2)
        self.coins(sx - 0.5, sx + 0.5, self.h + 0.35, spacing=1.0)
        self.step("slide", sx - 2.5, sx + 1.5, try_=["slide", "walk"], waits=[0, 40, 80, 120], spread=16)

    def seg_spike_crusher(self, d):
        x0 = self.x
        self.floor(6)
        sx = x0 + 3.0
        self.piece("Hazards", "SpikeCrusher", sx, self.h + 3.2,
                   **{"MovingTraps.moveSpeed": 4.0, "MovingTraps.moveVertical": -2.0})
        self.piece("Coins", "CoinSilver", sx + 1.5, self.h + 0.5)
        self.step("walk", sx - 1.8, sx + 1.4, try_=["walk", "slide"], waits=list(range(0, 150, 6)), spread=4)

    def seg_spike_jaws(self, d):
        x0 = self.x
        self.floor(7)
        sx = x0 + 3.5
        # The jaws snap shut at head height: walk under them, never jump into them.
        self.piece("Hazards", "SpikeJaws", sx, self.h, **{"LeftJaw:position": [-1.3, 2.3], "RightJaw:position": [1.3, 2.3]})
        self.piece("Coins", "CoinGold", sx, self.h + 0.4)
        self.step("walk", sx - 2.2, sx + 2.0, try_=["walk", "slide"], waits=[0, 60, 120], spread=10)

    def seg_electric_fence(self, d):
        x0 = self.x
        self.floor(6)
        sx = x0 + 3.0
        self.piece("Hazards", "ElectricFence", sx, self.h + 0.75)
        self.piece("Coins", "CoinSilver", sx, self.h + 0.4)
        self.step("walk", sx - 1.5, sx + 1.4, try_=["walk", "slide"], waits=list(range(0, 190, 8)), spread=6)

    def seg_explosive_barrel(self, d):
        x0 = self.x
        self.floor(5)
        sx = x0 + 2.5
        self.piece("Hazards", "ExplosiveBarrel", sx, self.h)
        self.piece("Coins", "CoinGold", sx, self.h + 2.6)
        self.step("jump", sx - 1.8, sx + 1.8, air=[16, 20, 24, 12, 28], spread=20)

    def seg_moving_saw(self, d):
        x0 = self.x
        self.floor(8)
        sx = x0 + 2.5
        self.piece("Hazards", "MovingSaw", sx, self.h + 2.4,
                   **{"MovingTraps.moveSpeed": 1.5, "MovingTraps.moveHorizontal": 3.0})
        self.coins(x0 + 2, x0 + 6, self.h + 0.5, spacing=1.0)
        self.step("walk", x0 + 1.5, x0 + 7.0, try_=["walk", "slide"], waits=list(range(0, 240, 8)), spread=4,
                  settle=60)

    def seg_dripping_pipe(self, d):
        x0 = self.x
        self.floor(5)
        sx = x0 + 2.5
        self.piece("Hazards", "DrippingPipe", sx, self.h + 3.5, **{"DripCatcher:position": [0.0, -3.35]})
        self.piece("Coins", "CoinSilver", sx + 1, self.h + 0.5)
        self.step("walk", sx - 1.0, sx + 1.2, try_=["walk", "slide"], waits=list(range(0, 180, 6)), spread=4)

    def seg_flying_ball(self, d):
        x0 = self.x
        self.floor(self.lead())
        edge = self.x
        self.x += 2.0
        self.piece("Hazards", "FlyingBall", edge + 1.0, self.h - 1.0,
                   **{"FlyingBall.force": [0.0, 170.0], "FlyingBall.resetTime": 1.5})
        self.piece("Coins", "CoinGold", edge + 1.0, self.h + 1.8)
        self.floor(self.land())
        self.step("jump", edge - 0.4, edge + 2.6, air=[None, 20, 16, 24], waits=list(range(0, 120, 10)),
                  stride=2)

    def seg_swing(self, d):
        # A swing over a narrow pit: a jump clears the pit, and a ride on the seat takes the coins.
        self.floor(self.lead())
        edge = self.x
        self.x += 1.0
        self.piece("Platforms", "Swing", edge + 0.5, self.h + 4.6, rotation=-25)
        self.coins(edge - 0.5, edge + 1.5, self.h + 2.4, kind="CoinSilver", spacing=1.0)
        self.floor(self.land())
        # The seat swings through the jump's path: wait for it to swing clear (or to carry the cat).
        self.step("jump", edge - 0.5, edge + 1.8, air=[None, 20, 16, 24], waits=list(range(0, 200, 10)), stride=2)

    def seg_rotating_platform(self, d):
        # A turning bar over a narrow pit, its coins above it for the bold.
        self.floor(self.lead())
        edge = self.x
        self.x += 1.0
        self.piece("Platforms", "RotatingPlatform", edge + 0.5, self.h + 3.0, **{"Rotate.m_rotateSpeed": 0.6})
        self.piece("Coins", "CoinGold", edge + 0.5, self.h + 1.2)
        self.floor(self.land())
        self.step("jump", edge - 0.5, edge + 1.8, air=[None], waits=list(range(0, 300, 12)), stride=2, spread=12)

    def seg_masked_lift(self, d):
        # A short shuttle over a pit, its rail cover riding with it.
        self.floor(self.lead())
        edge = self.x
        self.x += 4
        n = len(self.pieces)
        name = f"Lift{n}"
        self.pieces.append(("Platforms", "MovingPlatform", edge + 1.0, self.h - 0.225,
                            {"name": name, "MovingPlatform.moveSpeed": 1.5, "MovingPlatform.moveHorizontal": 2.0}))
        self.piece("Platforms", "PlatformMask", edge + 1.0, self.h - 0.225,
                   **{"MovingMasks.movingPlatform": "Platforms/" + name})
        self.used.add("MovingPlatform")
        self.piece("Coins", "CoinGold", edge + 2, self.h + 0.6)
        self.floor(self.land())
        self.step("walk", edge - 0.2, edge + 4.6, try_=["walk", "jump"], air=[None, 20], stride=4,
                  waits=list(range(0, 170, 6)), settle=100)

    def seg_lift(self, d):
        # A lift in a pit up to a ledge too high to jump: the cat rides it pressed against the
        # ledge's face and steps off at the top. High up, the lift goes down instead, into a
        # pit just as wide as it is, so the cat steps on at the top and walks off at the bottom.
        self.floor(self.lead())
        edge = self.x
        rise = 2.5 if d >= 3 else 2.0
        if self.h >= 3.0:
            self.x += 2.0
            self.piece("Platforms", "MovingPlatform", edge + 1.0, self.h - 0.225,
                       **{"MovingPlatform.moveSpeed": 1.5, "MovingPlatform.moveHorizontal": 0.0,
                          "MovingPlatform.moveVertical": -rise})
            self.piece("Coins", "CoinGold", edge + 1.0, self.h + 0.6)
            self.h -= rise
            self.floor(self.land())
            self.step("walk", edge - 0.2, edge + 3.0, try_=["walk", "jump"], air=[None], stride=3, spread=9,
                      waits=list(range(0, 300, 8)), settle=160)
            return
        self.x += 2.5
        self.piece("Platforms", "MovingPlatform", edge + 1.25, self.h - 0.225,
                   **{"MovingPlatform.moveSpeed": 1.5, "MovingPlatform.moveHorizontal": 0.0,
                      "MovingPlatform.moveVertical": rise})
        self.h += rise
        self.piece("Coins", "CoinGold", edge + 1.25, self.h + 0.6)
        self.floor(self.land())
        self.step("walk", edge - 0.2, edge + 3.5, try_=["walk", "jump"], air=[None], stride=3, spread=9,
                  waits=list(range(0, 300, 8)), settle=200)

    def seg_diagonal(self, d):
        # A platform that rides up and across a pit to a higher landing (high up: down to a lower one).
        # It starts a step below the ground, so the cat boards it from above, stepping down onto it
        # as it comes by (the cat rides only what is under its feet), and it ends level with the
        # landing.
        self.floor(self.lead())
        edge = self.x
        up = -1.0 if self.h >= 3.0 else 1.0
        self.x += 5.0
        self.piece("Platforms", "MovingPlatform", edge + 1.0, self.h - 0.225 - DIAGONAL_STEP,
                   **{"MovingPlatform.moveSpeed": 1.5, "MovingPlatform.moveHorizontal": 3.0,
                      "MovingPlatform.moveVertical": up + DIAGONAL_STEP})
        self.piece("Coins", "CoinGold", edge + 3.0, self.h + 1.4)
        self.h += up
        self.floor(self.land())
        self.step("walk", edge - 0.2, edge + 5.8, try_=["walk", "jump"], air=[None, 20, 16, 24], stride=3,
                  waits=list(range(0, 260, 8)), settle=150)

    def seg_climb(self, d):
        # The finale's last stretch: a climb of three ledges to the exit, a coin on each.
        for i in range(3):
            self.floor(2.0 if i else self.lead())
            edge = self.x
            self.h += 1.0
            self.piece("Coins", "CoinGold", edge + 1.0, self.h + 0.6)
            self.step("jump", edge - 0.8, edge + 0.8, air=[None, 20, 16, 24])
        self.floor(1.0)

    def secret(self, x0, x1):
        """Coins up on a thin platform over a stretch of ground, for a player who jumps for them."""
        self.platform(x0, x1, self.h + 2.5)
        self.coins(x0 + 0.5, x1 - 0.5, self.h + 3.0, kind="CoinGold", spacing=1.0)

    # --- the opening ---------------------------------------------------------------------------

    def opening(self):
        """The first stretch past the start, different in every level: the level number picks
        how long the first run is, what comes first and how high or wide it is."""
        n = self.desc["n"]
        idx = (n * 37) % 240  # 240 openings; 37 and 240 share no factor, so levels never repeat
        first = [0.5, 1.0, 1.5, 2.0, 2.5, 3.0][idx % 6]
        kind = (idx // 6) % 5
        c = idx // 30
        self.floor(first)
        x0 = self.x
        if kind == 0:  # a rise with a coin arc on top
            self.floor(1.0)
            edge = self.x
            self.h += [0.5, 1.0][c % 2]
            length = 2.0 + 0.5 * (c // 2)
            self.floor(length)
            for i in range(3):
                self.piece("Coins", "CoinBronze", edge + 0.5 + i * (length - 1) / 2, self.h + 0.5 + 0.4 * (i % 2))
            self.step("jump", edge - 0.8, edge + 0.8, air=[None, 20, 16, 24])
        elif kind == 1:  # a flat under a thin ledge with coins up high
            length = 5.0 + 0.5 * c
            self.floor(length)
            self.secret(x0 + 1.0, x0 + 1.0 + [2.0, 3.0][c % 2])
            self.coins(x0 + 0.5, x0 + length - 0.5, self.h + 0.5, spacing=[1.0, 1.5][c % 2])
        elif kind == 2:  # a dip to drop into and jump out of
            depth = [0.5, 1.0][c % 2]
            width = 2.0 + 0.5 * (c // 2)
            self.floor(1.0)
            self.h -= depth
            self.floor(width)
            self.coins(self.x - width + 0.5, self.x - 0.5, self.h + 0.5)
            edge = self.x
            self.h += depth
            self.floor(2.0)
            self.step("jump", edge - 0.8, edge + 0.8, air=[None, 20, 16, 24])
        elif kind == 3:  # a small pit
            self.floor(1.0)
            edge = self.x
            w = [1.0, 1.5][c % 2]
            self.x += w
            self.piece("Coins", ["CoinSilver", "CoinGold"][c // 4 % 2], edge + w / 2, self.h + 1.6)
            self.floor(2.0 + 0.5 * (c // 2))
            self.step("jump", edge - 0.5, edge + w + 0.6, air=[None, 20, 16, 24, 12])
        else:  # spikes on the first flat
            length = 4.0 + 0.5 * (c // 2)
            self.floor(length)
            sx = x0 + 2.0 + 0.5 * (c % 2)
            self.piece("Hazards", "Spikes", sx, self.h + 0.25)
            self.piece("Coins", ["CoinGold", "CoinSilver"][c % 2], sx, self.h + 2.3)
            self.step("jump", sx - 1.6, sx + 1.6, air=[None, 20, 16, 24, 12, 28])

    # --- the whole level ---------------------------------------------------------------------

    def build(self, segment_names):
        hint = FIRST_HINTS.get(self.desc["n"])
        if hint:
            # Not a piece of the level's play: kept out of `used`.
            self.pieces.append(("Pieces", "PieceHint", 2.0, 0.0, {"PieceHint.text": hint}))
        self.opening()
        for name in segment_names:
            # A little ground between segments, drawn per level, so no two levels line up.
            extra = self.rng.choice([0.0, 0.0, 0.5, 1.0] if self.world < 3 else [0.0, 0.5, 1.0, 1.5])
            if extra:
                self.floor(extra)
            getattr(self, "seg_" + name)(self.desc.get("difficulty", 1))
        if self.desc.get("finale"):
            self.seg_climb(self.desc.get("difficulty", 1))
        self.floor(3)
        exit_x = self.x - 1.5
        self.piece("Pieces", "ExitDoor", exit_x, self.h, locked=self.desc.get("switch", False))
        if self.desc.get("finale"):
            # Coins rain over the exit.
            for i in range(5):
                self.piece("Coins", "CoinGold", exit_x - 1.0 + 0.5 * i, self.h + 3.0 + 0.4 * (i % 2))
        if self.switch_at is not None and self.desc.get("timed"):
            # A timed switch: the door stays open long enough for the run from the switch, with
            # time to wait out each hazard on the way.
            layer, kind, sx, sy, props = self.pieces[self.switch_at]
            after = len(segment_names) - segment_names.index("switch")
            props["Switches:DoorSwitch.maxDeactivateTimer"] = float(round((exit_x - sx) / 1.5 + 3.0 * after + 4.0))
        self.floor(2)
        return exit_x

    def to_map(self, max_time):
        width = self.x + 1.5 + 3
        b = MapBuilder(width, TOP - BOTTOM, (-3.0, BOTTOM))
        b.prop("world", self.world)
        b.prop("maxTime", float(max_time))
        b.fill(-3, -1.5, BOTTOM, TOP, WALL)
        b.fill(-1.5, 1.5, BOTTOM, 0, GROUND)
        for x0, x1, top in self.ground:
            b.fill(x0, x1, BOTTOM, top, GROUND)
        b.fill(self.x, self.x + 1.5, BOTTOM, TOP, WALL)
        for x0, x1, y0, y1, kind in self.extra:
            b.fill(x0, x1, y0, y1, kind)
        b.add("Respawn", 0.0, 0.0, name="Respawn")
        for layer, kind, x, y, props in self.pieces:
            props = dict(props)
            name = props.pop("name", None)
            rotation = props.pop("rotation", 0)
            b.add(kind, x, y, layer=layer, name=name, rotation=rotation, **props)
        return b.to_json()


if __name__ == "__main__":
    import cli  # noqa: E402
    cli.module_only(__doc__, "the level generator of make_levels.py")
