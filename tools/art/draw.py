"""A small vector drawing library for the game's art: pure Python 3 standard library.

Shapes answer one question, spans(y): which x intervals they cover on the horizontal line at
height y. The canvas samples four such lines per pixel row and measures each interval exactly
along x, which gives 4x vertical supersampling with exact horizontal coverage: smooth edges at
a fraction of the cost of a full 4x4 grid. Shapes combine by union (|), intersection (&) and
difference (-), and move with moved(); grow() widens a shape, which is how outlines are drawn
(the grown shape in ink first, the shape itself on top).

Coordinates: x to the right, y down, one unit per pixel; pixel (i, j) covers [i, i+1] x [j, j+1].
A canvas can have an origin so that shapes are given in another space (the cat is drawn in a
space centred on its feet and each part's canvas only shows its own corner of that space).
"""

import math
import struct
import zlib
from itertools import accumulate

SUBROWS = 4  # sample lines per pixel row
_SUB = 1.0 / SUBROWS


# ---------------------------------------------------------------------------------------------
# Colours: tuples (r, g, b, a) of floats in 0..1.


def hex_colour(text, alpha=1.0):
    text = text.lstrip("#")
    return (int(text[0:2], 16) / 255.0, int(text[2:4], 16) / 255.0,
            int(text[4:6], 16) / 255.0, alpha)


def mix(c1, c2, t):
    return tuple(a + (b - a) * t for a, b in zip(c1, c2))


def darker(c, f=0.8):
    return (c[0] * f, c[1] * f, c[2] * f, c[3])


def lighter(c, f=0.3):
    return (c[0] + (1 - c[0]) * f, c[1] + (1 - c[1]) * f, c[2] + (1 - c[2]) * f, c[3])


def with_alpha(c, a):
    return (c[0], c[1], c[2], a)


# ---------------------------------------------------------------------------------------------
# Interval algebra on sorted lists of (a, b).


def merge(iv):
    if len(iv) < 2:
        return iv
    iv.sort()
    out = []
    ca, cb = iv[0]
    for a, b in iv[1:]:
        if a <= cb:
            if b > cb:
                cb = b
        else:
            out.append((ca, cb))
            ca, cb = a, b
    out.append((ca, cb))
    return out


def intersect(A, B):
    out = []
    i = j = 0
    while i < len(A) and j < len(B):
        a0, a1 = A[i]
        b0, b1 = B[j]
        lo = a0 if a0 > b0 else b0
        hi = a1 if a1 < b1 else b1
        if lo < hi:
            out.append((lo, hi))
        if a1 < b1:
            i += 1
        else:
            j += 1
    return out


def subtract(A, B):
    out = []
    j = 0
    for a0, a1 in A:
        cur = a0
        while j < len(B) and B[j][1] <= cur:
            j += 1
        k = j
        while k < len(B) and B[k][0] < a1:
            b0, b1 = B[k]
            if b0 > cur:
                out.append((cur, b0))
            if b1 > cur:
                cur = b1
            if cur >= a1:
                break
            k += 1
        if cur < a1:
            out.append((cur, a1))
    return out


# ---------------------------------------------------------------------------------------------
# Shapes


class Shape:
    def spans(self, y):
        raise NotImplementedError

    def bbox(self):
        raise NotImplementedError

    def grow(self, d):
        raise NotImplementedError

    def __or__(self, other):
        return Union([self, other])

    def __and__(self, other):
        return Inter(self, other)

    def __sub__(self, other):
        return Diff(self, other)

    def moved(self, dx, dy):
        return Moved(self, dx, dy)


class Circle(Shape):
    def __init__(self, cx, cy, r):
        self.cx, self.cy, self.r = cx, cy, max(r, 0.0)

    def spans(self, y):
        dy = y - self.cy
        q = self.r * self.r - dy * dy
        if q <= 0:
            return []
        h = math.sqrt(q)
        return [(self.cx - h, self.cx + h)]

    def bbox(self):
        return (self.cx - self.r, self.cy - self.r, self.cx + self.r, self.cy + self.r)

    def grow(self, d):
        return Circle(self.cx, self.cy, self.r + d)


class Ellipse(Shape):
    """Ellipse with radii rx, ry, turned by angle degrees (clockwise on screen)."""

    def __init__(self, cx, cy, rx, ry, angle=0.0):
        self.cx, self.cy = cx, cy
        self.rx, self.ry = max(rx, 0.01), max(ry, 0.01)
        self.angle = angle
        t = math.radians(angle)
        c, s = math.cos(t), math.sin(t)
        ia, ib = 1.0 / (self.rx * self.rx), 1.0 / (self.ry * self.ry)
        self._A = c * c * ia + s * s * ib
        self._B = 2 * c * s * (ia - ib)
        self._C = s * s * ia + c * c * ib
        ext_x = math.sqrt((self.rx * c) ** 2 + (self.ry * s) ** 2)
        ext_y = math.sqrt((self.rx * s) ** 2 + (self.ry * c) ** 2)
        self._bb = (cx - ext_x, cy - ext_y, cx + ext_x, cy + ext_y)

    def spans(self, y):
        dy = y - self.cy
        A = self._A
        B = self._B * dy
        C = self._C * dy * dy - 1.0
        disc = B * B - 4 * A * C
        if disc <= 0:
            return []
        r = math.sqrt(disc)
        return [(self.cx + (-B - r) / (2 * A), self.cx + (-B + r) / (2 * A))]

    def bbox(self):
        return self._bb

    def grow(self, d):
        return Ellipse(self.cx, self.cy, self.rx + d, self.ry + d, self.angle)


class RRect(Shape):
    """Axis-aligned rectangle with rounded corners of radius r."""

    def __init__(self, x0, y0, x1, y1, r=0.0):
        self.x0, self.y0, self.x1, self.y1 = x0, y0, x1, y1
        self.r = max(0.0, min(r, (x1 - x0) / 2, (y1 - y0) / 2))

    def spans(self, y):
        if y <= self.y0 or y >= self.y1 or self.x1 <= self.x0:
            return []
        r = self.r
        if r <= 0 or self.y0 + r <= y <= self.y1 - r:
            return [(self.x0, self.x1)]
        dy = (self.y0 + r - y) if y < self.y0 + r else (y - (self.y1 - r))
        h = math.sqrt(max(r * r - dy * dy, 0.0))
        return [(self.x0 + r - h, self.x1 - r + h)]

    def bbox(self):
        return (self.x0, self.y0, self.x1, self.y1)

    def grow(self, d):
        return RRect(self.x0 - d, self.y0 - d, self.x1 + d, self.y1 + d, self.r + d)


class Capsule(Shape):
    """All points within r of the segment p0-p1 (a thick line with round ends)."""

    def __init__(self, p0, p1, r):
        self.p0, self.p1, self.r = p0, p1, max(r, 0.0)
        (x0, y0), (x1, y1) = p0, p1
        self._dx, self._dy = x1 - x0, y1 - y0
        self._len = math.hypot(self._dx, self._dy)

    def spans(self, y):
        r = self.r
        (x0, y0), (x1, y1) = self.p0, self.p1
        lo, hi = math.inf, -math.inf
        for cx, cy in ((x0, y0), (x1, y1)):
            q = r * r - (y - cy) ** 2
            if q > 0:
                h = math.sqrt(q)
                lo = min(lo, cx - h)
                hi = max(hi, cx + h)
        L = self._len
        if L > 1e-9:
            ux, uy = self._dx / L, self._dy / L
            nx, ny = -uy, ux
            # band 1: |n.(p - p0)| <= r ; band 2: 0 <= u.(p - p0) <= L
            a_lo, a_hi = -math.inf, math.inf
            ok = True
            for (kx, ky, vmin, vmax) in ((nx, ny, -r, r), (ux, uy, 0.0, L)):
                base = ky * (y - y0)
                if abs(kx) < 1e-12:
                    if not (vmin <= base <= vmax):
                        ok = False
                        break
                    continue
                t0 = (vmin - base) / kx + x0
                t1 = (vmax - base) / kx + x0
                if t0 > t1:
                    t0, t1 = t1, t0
                a_lo = max(a_lo, t0)
                a_hi = min(a_hi, t1)
            if ok and a_lo < a_hi:
                lo = min(lo, a_lo)
                hi = max(hi, a_hi)
        if lo < hi:
            return [(lo, hi)]
        return []

    def bbox(self):
        (x0, y0), (x1, y1) = self.p0, self.p1
        r = self.r
        return (min(x0, x1) - r, min(y0, y1) - r, max(x0, x1) + r, max(y0, y1) + r)

    def grow(self, d):
        return Capsule(self.p0, self.p1, self.r + d)


class Poly(Shape):
    """Polygon, nonzero winding fill. Edges are bucketed by pixel row on first use."""

    def __init__(self, pts):
        self.pts = [(float(x), float(y)) for x, y in pts]
        xs = [p[0] for p in self.pts]
        ys = [p[1] for p in self.pts]
        self._bb = (min(xs), min(ys), max(xs), max(ys))
        self._edges = None

    def _build(self):
        edges = []
        n = len(self.pts)
        for i in range(n):
            x0, y0 = self.pts[i]
            x1, y1 = self.pts[(i + 1) % n]
            if y0 == y1:
                continue
            w = 1
            if y0 > y1:
                x0, y0, x1, y1 = x1, y1, x0, y0
                w = -1
            edges.append((y0, y1, x0, (x1 - x0) / (y1 - y0), w))
        self._rows = {}
        for e in edges:
            for k in range(int(math.floor(e[0])), int(math.floor(e[1])) + 1):
                self._rows.setdefault(k, []).append(e)
        self._edges = edges

    def spans(self, y):
        if self._edges is None:
            self._build()
        cand = self._rows.get(int(math.floor(y)))
        if not cand:
            return []
        xs = []
        for (y0, y1, x0, slope, w) in cand:
            if y0 <= y < y1:
                xs.append((x0 + (y - y0) * slope, w))
        if len(xs) < 2:
            return []
        xs.sort()
        out = []
        wind = 0
        start = 0.0
        for x, w in xs:
            if wind == 0:
                start = x
            wind += w
            if wind == 0 and x > start:
                out.append((start, x))
        return out

    def bbox(self):
        return self._bb

    def grow(self, d):
        if d <= 0:
            return self
        n = len(self.pts)
        caps = [Capsule(self.pts[i], self.pts[(i + 1) % n], d) for i in range(n)]
        return Union([self] + caps)


class Union(Shape):
    def __init__(self, shapes):
        flat = []
        for s in shapes:
            if isinstance(s, Union):
                flat.extend(s.shapes)
            elif s is not None:
                flat.append(s)
        self.shapes = flat
        boxes = [s.bbox() for s in flat]
        self._bb = (min(b[0] for b in boxes), min(b[1] for b in boxes),
                    max(b[2] for b in boxes), max(b[3] for b in boxes)) if boxes else (0, 0, 0, 0)

    def spans(self, y):
        out = []
        for s in self.shapes:
            b = s._bb if hasattr(s, "_bb") else s.bbox()
            if b[1] <= y <= b[3]:
                out.extend(s.spans(y))
        return merge(out)

    def bbox(self):
        return self._bb

    def grow(self, d):
        return Union([s.grow(d) for s in self.shapes])


class Inter(Shape):
    def __init__(self, a, b):
        self.a, self.b = a, b
        ba, bb = a.bbox(), b.bbox()
        self._bb = (max(ba[0], bb[0]), max(ba[1], bb[1]), min(ba[2], bb[2]), min(ba[3], bb[3]))

    def spans(self, y):
        A = merge(self.a.spans(y))
        if not A:
            return A
        return intersect(A, merge(self.b.spans(y)))

    def bbox(self):
        return self._bb

    def grow(self, d):
        return Inter(self.a.grow(d), self.b.grow(d))


class Diff(Shape):
    def __init__(self, a, b):
        self.a, self.b = a, b

    def spans(self, y):
        A = merge(self.a.spans(y))
        if not A:
            return A
        return subtract(A, merge(self.b.spans(y)))

    def bbox(self):
        return self.a.bbox()

    def grow(self, d):
        try:
            return Diff(self.a.grow(d), self.b.grow(-d))
        except NotImplementedError:
            return Diff(self.a.grow(d), self.b)


class Moved(Shape):
    def __init__(self, s, dx, dy):
        self.s, self.dx, self.dy = s, dx, dy
        b = s.bbox()
        self._bb = (b[0] + dx, b[1] + dy, b[2] + dx, b[3] + dy)

    def spans(self, y):
        dx = self.dx
        return [(a + dx, b + dx) for a, b in self.s.spans(y - self.dy)]

    def bbox(self):
        return self._bb

    def grow(self, d):
        return Moved(self.s.grow(d), self.dx, self.dy)


class Mirrored(Shape):
    """Mirror image of a shape about the vertical line x = axis."""

    def __init__(self, s, axis):
        self.s, self.axis = s, axis
        b = s.bbox()
        self._bb = (2 * axis - b[2], b[1], 2 * axis - b[0], b[3])

    def spans(self, y):
        ax2 = 2 * self.axis
        return [(ax2 - b, ax2 - a) for a, b in reversed(self.s.spans(y))]

    def bbox(self):
        return self._bb

    def grow(self, d):
        return Mirrored(self.s.grow(d), self.axis)


# Shape helpers ---------------------------------------------------------------------------------


def stroke(points, r, closed=False):
    """A polyline of constant radius r with round joins; r may be a list (one per point)."""
    pts = list(points)
    if closed:
        pts = pts + [pts[0]]
    rs = r if isinstance(r, (list, tuple)) else [r] * len(pts)
    if len(pts) == 1:
        return Circle(pts[0][0], pts[0][1], rs[0])
    caps = []
    for i in range(len(pts) - 1):
        caps.append(Capsule(pts[i], pts[i + 1], (rs[i] + rs[min(i + 1, len(rs) - 1)]) / 2))
    return Union(caps)


def bezier(p0, p1, p2, p3=None, n=16):
    """Points along a quadratic (3 points) or cubic (4 points) Bezier curve."""
    out = []
    for i in range(n + 1):
        t = i / n
        u = 1 - t
        if p3 is None:
            x = u * u * p0[0] + 2 * u * t * p1[0] + t * t * p2[0]
            y = u * u * p0[1] + 2 * u * t * p1[1] + t * t * p2[1]
        else:
            x = u ** 3 * p0[0] + 3 * u * u * t * p1[0] + 3 * u * t * t * p2[0] + t ** 3 * p3[0]
            y = u ** 3 * p0[1] + 3 * u * u * t * p1[1] + 3 * u * t * t * p2[1] + t ** 3 * p3[1]
        out.append((x, y))
    return out


def arc_points(cx, cy, rx, ry, a0, a1, n=16):
    """Points on an elliptic arc from angle a0 to a1 (degrees, 0 = right, 90 = down)."""
    out = []
    for i in range(n + 1):
        a = math.radians(a0 + (a1 - a0) * i / n)
        out.append((cx + rx * math.cos(a), cy + ry * math.sin(a)))
    return out


def regular_poly(cx, cy, r, n, rot=0.0):
    return Poly([(cx + r * math.cos(math.radians(rot + 360.0 * i / n)),
                  cy + r * math.sin(math.radians(rot + 360.0 * i / n))) for i in range(n)])


def star_poly(cx, cy, r_out, r_in, n=5, rot=-90.0):
    pts = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rot + 180.0 * i / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return Poly(pts)


def rotated_rect(cx, cy, w, h, angle):
    t = math.radians(angle)
    c, s = math.cos(t), math.sin(t)
    pts = []
    for px, py in ((-w / 2, -h / 2), (w / 2, -h / 2), (w / 2, h / 2), (-w / 2, h / 2)):
        pts.append((cx + px * c - py * s, cy + px * s + py * c))
    return Poly(pts)


def rotate_points(pts, cx, cy, angle):
    t = math.radians(angle)
    c, s = math.cos(t), math.sin(t)
    return [(cx + (x - cx) * c - (y - cy) * s, cy + (x - cx) * s + (y - cy) * c) for x, y in pts]


# ---------------------------------------------------------------------------------------------
# Paints: a colour tuple, or an object with at(x, y); vertical paints set .vertical = True so
# that one colour is computed per row.


class _Stops:
    def __init__(self, stops):
        self.stops = [(float(t), c) for t, c in stops]

    def colour(self, t):
        st = self.stops
        if t <= st[0][0]:
            return st[0][1]
        for i in range(1, len(st)):
            if t <= st[i][0]:
                t0, c0 = st[i - 1]
                t1, c1 = st[i]
                return mix(c0, c1, (t - t0) / (t1 - t0) if t1 > t0 else 0.0)
        return st[-1][1]


class LinearGrad(_Stops):
    def __init__(self, p0, p1, stops):
        super().__init__(stops)
        self.p0 = p0
        dx, dy = p1[0] - p0[0], p1[1] - p0[1]
        L2 = dx * dx + dy * dy or 1.0
        self.k = (dx / L2, dy / L2)
        self.vertical = abs(dx) < 1e-9

    def at(self, x, y):
        t = (x - self.p0[0]) * self.k[0] + (y - self.p0[1]) * self.k[1]
        return self.colour(t)


def vgrad(y0, y1, stops):
    return LinearGrad((0, y0), (0, y1), stops)


class RadialGrad(_Stops):
    def __init__(self, c, r, stops, sy=1.0):
        super().__init__(stops)
        self.c, self.r, self.sy = c, r, sy
        self.vertical = False

    def at(self, x, y):
        d = math.hypot(x - self.c[0], (y - self.c[1]) / self.sy) / self.r
        return self.colour(d)


# ---------------------------------------------------------------------------------------------
# Canvas


class Canvas:
    """RGBA canvas with premultiplied float channels. (ox, oy) is the shape-space point that
    maps to the canvas corner (0, 0)."""

    def __init__(self, w, h, ox=0.0, oy=0.0):
        self.w, self.h = int(w), int(h)
        self.ox, self.oy = ox, oy
        n = self.w * self.h
        self.R = [0.0] * n
        self.G = [0.0] * n
        self.B = [0.0] * n
        self.A = [0.0] * n

    # -- filling ------------------------------------------------------------------------------

    def fill(self, shape, paint, alpha=1.0):
        if alpha <= 0:
            return
        bx0, by0, bx1, by1 = shape.bbox()
        ox, oy = self.ox, self.oy
        W = self.w
        r0 = max(0, int(math.floor(by0 - oy)))
        r1 = min(self.h, int(math.ceil(by1 - oy)))
        c0 = max(0, int(math.floor(bx0 - ox)))
        c1 = min(W, int(math.ceil(bx1 - ox)))
        if r0 >= r1 or c0 >= c1:
            return
        solid = isinstance(paint, tuple)
        vertical = (not solid) and getattr(paint, "vertical", False)
        n = c1 - c0
        R, G, B, A = self.R, self.G, self.B, self.A
        for py in range(r0, r1):
            diff = [0.0] * (n + 2)
            full = None
            any_span = False
            for s in range(SUBROWS):
                y = py + (s + 0.5) * _SUB + oy
                sp = shape.spans(y)
                if len(sp) > 1:
                    sp = merge(list(sp))
                row = []
                for a, b in sp:
                    a -= ox + c0
                    b -= ox + c0
                    if a < 0:
                        a = 0.0
                    if b > n:
                        b = float(n)
                    if b <= a:
                        continue
                    row.append((a, b))
                    ia = int(a)
                    ib = int(b)
                    if ia == ib:
                        wgt = (b - a) * _SUB
                        diff[ia] += wgt
                        diff[ia + 1] -= wgt
                    else:
                        wgt = (ia + 1 - a) * _SUB
                        diff[ia] += wgt
                        diff[ia + 1] -= wgt
                        if ib > ia + 1:
                            diff[ia + 1] += _SUB
                            diff[ib] -= _SUB
                        if b > ib:
                            wgt = (b - ib) * _SUB
                            diff[ib] += wgt
                            diff[ib + 1] -= wgt
                if row:
                    any_span = True
                full = row if full is None else intersect(full, row)
            if not any_span:
                continue
            cov = list(accumulate(diff))
            if solid:
                col = paint
            elif vertical:
                col = paint.at(0.0, py + 0.5 + oy)
            else:
                col = None
            base = py * W + c0
            if col is not None:
                ca = col[3] * alpha
                cr, cg, cb = col[0], col[1], col[2]
                runs = []
                if ca >= 0.999:
                    for a, b in full or ():
                        i0 = int(math.ceil(a - 1e-9))
                        i1 = int(math.floor(b + 1e-9))
                        if i1 > i0:
                            runs.append((i0, i1))
                # fast opaque interior
                for i0, i1 in runs:
                    k = i1 - i0
                    R[base + i0:base + i1] = [cr] * k
                    G[base + i0:base + i1] = [cg] * k
                    B[base + i0:base + i1] = [cb] * k
                    A[base + i0:base + i1] = [1.0] * k
                # everything else, pixel by pixel
                gaps = []
                prev = 0
                for i0, i1 in runs:
                    gaps.append((prev, i0))
                    prev = i1
                gaps.append((prev, n))
                pr, pg, pb = cr * ca, cg * ca, cb * ca
                for g0, g1 in gaps:
                    for x in range(g0, g1):
                        c = cov[x]
                        if c <= 1e-6:
                            continue
                        if c > 1.0:
                            c = 1.0
                        i = base + x
                        k = 1.0 - ca * c
                        R[i] = pr * c + R[i] * k
                        G[i] = pg * c + G[i] * k
                        B[i] = pb * c + B[i] * k
                        A[i] = ca * c + A[i] * k
            else:
                yy = py + 0.5 + oy
                for x in range(n):
                    c = cov[x]
                    if c <= 1e-6:
                        continue
                    if c > 1.0:
                        c = 1.0
                    col = paint.at(x + c0 + 0.5 + ox, yy)
                    a = col[3] * alpha * c
                    i = base + x
                    k = 1.0 - a
                    R[i] = col[0] * a + R[i] * k
                    G[i] = col[1] * a + G[i] * k
                    B[i] = col[2] * a + B[i] * k
                    A[i] = a + A[i] * k

    def outlined(self, shape, paint, ink, width=1.8, alpha=1.0):
        """Fill shape with an outline of the given width around it (drawn underneath)."""
        if width > 0:
            self.fill(shape.grow(width), ink, alpha)
        self.fill(shape, paint, alpha)

    # -- whole-canvas operations --------------------------------------------------------------

    def blit(self, src, dx, dy, alpha=1.0):
        W, H = self.w, self.h
        for y in range(src.h):
            ty = y + dy
            if ty < 0 or ty >= H:
                continue
            for x in range(src.w):
                tx = x + dx
                if tx < 0 or tx >= W:
                    continue
                j = y * src.w + x
                a = src.A[j] * alpha
                if a <= 0:
                    continue
                i = ty * W + tx
                k = 1.0 - a
                self.R[i] = src.R[j] * alpha + self.R[i] * k
                self.G[i] = src.G[j] * alpha + self.G[i] * k
                self.B[i] = src.B[j] * alpha + self.B[i] * k
                self.A[i] = a + self.A[i] * k

    def flipped(self):
        out = Canvas(self.w, self.h)
        W = self.w
        for y in range(self.h):
            row = slice(y * W, (y + 1) * W)
            out.R[row] = self.R[row][::-1]
            out.G[row] = self.G[row][::-1]
            out.B[row] = self.B[row][::-1]
            out.A[row] = self.A[row][::-1]
        return out

    def downscaled(self, k):
        """Box-filtered copy, k times smaller (k a whole number)."""
        w, h = self.w // k, self.h // k
        out = Canvas(w, h)
        inv = 1.0 / (k * k)
        W = self.w
        for y in range(h):
            for x in range(w):
                r = g = b = a = 0.0
                for yy in range(y * k, y * k + k):
                    i = yy * W + x * k
                    r += sum(self.R[i:i + k])
                    g += sum(self.G[i:i + k])
                    b += sum(self.B[i:i + k])
                    a += sum(self.A[i:i + k])
                j = y * w + x
                out.R[j], out.G[j], out.B[j], out.A[j] = r * inv, g * inv, b * inv, a * inv
        return out

    def upscaled(self, k):
        """Nearest-neighbour copy, k times larger (for looking at small sprites)."""
        out = Canvas(self.w * k, self.h * k)
        W = self.w
        for y in range(out.h):
            src = (y // k) * W
            for ch_out, ch in ((out.R, self.R), (out.G, self.G), (out.B, self.B), (out.A, self.A)):
                row = [v for v in ch[src:src + W] for _ in range(k)]
                ch_out[y * out.w:(y + 1) * out.w] = row
        return out

    def png_bytes(self):
        W, H = self.w, self.h
        raw = bytearray()
        R, G, B, A = self.R, self.G, self.B, self.A
        for y in range(H):
            raw.append(0)
            row = bytearray(W * 4)
            base = y * W
            for x in range(W):
                a = A[base + x]
                if a <= 0.0:
                    continue
                if a >= 0.9999:
                    inv = 255.0
                    av = 255
                else:
                    inv = 255.0 / a
                    av = int(a * 255.0 + 0.5)
                r = int(R[base + x] * inv + 0.5)
                g = int(G[base + x] * inv + 0.5)
                b = int(B[base + x] * inv + 0.5)
                o = x * 4
                row[o] = r if r < 255 else 255
                row[o + 1] = g if g < 255 else 255
                row[o + 2] = b if b < 255 else 255
                row[o + 3] = av
            raw += row

        def chunk(tag, data):
            c = struct.pack(">I", len(data)) + tag + data
            return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

        return (b"\x89PNG\r\n\x1a\n"
                + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
                + chunk(b"IEND", b""))

    def save(self, path):
        with open(path, "wb") as f:
            f.write(self.png_bytes())


# ---------------------------------------------------------------------------------------------
# A 3x5 pixel font for the labels of the contact sheet.

_FONT = {
    "A": "010101111101101", "B": "110101110101110", "C": "011100100100011",
    "D": "110101101101110", "E": "111100110100111", "F": "111100110100100",
    "G": "011100101101011", "H": "101101111101101", "I": "111010010010111",
    "J": "001001001101010", "K": "101101110101101", "L": "100100100100111",
    "M": "101111111101101", "N": "110101101101101", "O": "010101101101010",
    "P": "110101110100100", "Q": "010101101110011", "R": "110101110101101",
    "S": "011100010001110", "T": "111010010010010", "U": "101101101101111",
    "V": "101101101101010", "W": "101101111111101", "X": "101101010101101",
    "Y": "101101010010010", "Z": "111001010100111", "0": "111101101101111",
    "1": "010110010010111", "2": "110001010100111", "3": "110001010001110",
    "4": "101101111001001", "5": "111100110001110", "6": "011100111101111",
    "7": "111001010010010", "8": "111101111101111", "9": "111101111001110",
    "_": "000000000000111", "/": "001001010100100", "-": "000000111000000",
    ".": "000000000000010", " ": "000000000000000", ":": "000010000010000",
}


def draw_text(cv, x, y, text, colour, scale=1):
    for ch in text.upper():
        glyph = _FONT.get(ch, _FONT[" "])
        for i, bit in enumerate(glyph):
            if bit == "1":
                px, py = x + (i % 3) * scale, y + (i // 3) * scale
                cv.fill(RRect(px + cv.ox, py + cv.oy, px + scale + cv.ox, py + scale + cv.oy),
                        colour)
        x += 4 * scale
    return x
