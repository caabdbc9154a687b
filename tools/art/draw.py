"""A small vector drawing library for the game's art, on Pillow (python3-pil).

Shapes are geometry: circles, turned ellipses, rounded rectangles, thick lines, polygons, and
their union (|), intersection (&) and difference (-). Pillow draws each shape as a polygon into
a mask SUPERSAMPLE times finer than the canvas on both axes; the boolean operations combine
those masks, and the mask averaged down is the shape's coverage of each pixel (smooth edges).
grow() widens a shape, which is how outlines are drawn (the grown shape in ink first, the shape
itself on top). The canvas is a Pillow RGBA image and paints go on with alpha compositing.

Coordinates: x to the right, y down, one unit per pixel; pixel (i, j) covers [i, i+1] x [j, j+1].
A canvas can have an origin so that shapes are given in another space (the cat is drawn in a
space centred on its feet and each part's canvas only shows its own corner of that space).
"""

import io
import math

from PIL import Image, ImageChops, ImageDraw

SUPERSAMPLE = 8  # mask samples per pixel along each axis (Pillow rounds vertices to samples)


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
# Shapes. mask(x0, y0, w, h) draws the shape into a new mode "L" image of w x h samples whose
# sample (i, j) is centred on the point (x0 + (i + 0.5) / S, y0 + (j + 0.5) / S), S being
# SUPERSAMPLE: 255 inside, 0 outside.


def _segments(r):
    """How many straight pieces make a round edge of radius r look round at the sample scale."""
    return max(12, min(720, int(math.ceil(math.pi * r * SUPERSAMPLE))))


def _polygon_mask(pts, x0, y0, w, h):
    img = Image.new("L", (w, h), 0)
    if len(pts) >= 3:
        s = SUPERSAMPLE
        # Pillow takes sample i's centre at i and fills the samples the edge passes through.
        ImageDraw.Draw(img).polygon([((x - x0) * s, (y - y0) * s) for x, y in pts],
                                    fill=255)
    return img


def _inset(pts, d):
    """The polygon with each edge moved d inwards (corners mitred, sharp ones cut short)."""
    n = len(pts)
    area = sum(pts[i][0] * pts[(i + 1) % n][1] - pts[(i + 1) % n][0] * pts[i][1] for i in range(n))
    if n < 3 or abs(area) < 1e-12:
        return pts
    side = 1.0 if area > 0 else -1.0  # inwards is to the left of each edge on screen when > 0
    out = []
    for i in range(n):
        (ax, ay), (bx, by), (cx, cy) = pts[i - 1], pts[i], pts[(i + 1) % n]
        normals = []
        for ux, uy in ((bx - ax, by - ay), (cx - bx, cy - by)):
            length = math.hypot(ux, uy) or 1.0
            normals.append((-uy / length * side, ux / length * side))
        mx, my = normals[0][0] + normals[1][0], normals[0][1] + normals[1][1]
        dot = mx * normals[0][0] + my * normals[0][1]
        if dot < 0.25:  # a turn back of nearly 180 degrees: keep the corner where it is
            out.append((bx, by))
            continue
        k = d / dot
        out.append((bx + mx * k, by + my * k))
    return out


# How far outside its outline Pillow fills a polygon, in samples: about half a sample on
# straight edges, less on curves; the outlines come in by this much.
BLEED = 0.4


class Shape:
    def outline(self, inset=0.0):
        """The shape's boundary as one polygon, brought in by inset (the primitive shapes)."""
        raise NotImplementedError

    def mask(self, x0, y0, w, h):
        return _polygon_mask(self.outline(BLEED / SUPERSAMPLE), x0, y0, w, h)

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


def _ellipse_points(cx, cy, rx, ry, angle=0.0):
    t = math.radians(angle)
    c, s = math.cos(t), math.sin(t)
    n = _segments(max(rx, ry))
    pts = []
    for i in range(n):
        a = 2 * math.pi * i / n
        px, py = rx * math.cos(a), ry * math.sin(a)
        pts.append((cx + px * c - py * s, cy + px * s + py * c))
    return pts


class Circle(Shape):
    def __init__(self, cx, cy, r):
        self.cx, self.cy, self.r = cx, cy, max(r, 0.0)

    def outline(self, inset=0.0):
        r = self.r - inset
        return _ellipse_points(self.cx, self.cy, r, r) if r > 0 else []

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
        ext_x = math.sqrt((self.rx * c) ** 2 + (self.ry * s) ** 2)
        ext_y = math.sqrt((self.rx * s) ** 2 + (self.ry * c) ** 2)
        self._bb = (cx - ext_x, cy - ext_y, cx + ext_x, cy + ext_y)

    def outline(self, inset=0.0):
        rx, ry = self.rx - inset, self.ry - inset
        return _ellipse_points(self.cx, self.cy, rx, ry, self.angle) if rx > 0 and ry > 0 else []

    def bbox(self):
        return self._bb

    def grow(self, d):
        return Ellipse(self.cx, self.cy, self.rx + d, self.ry + d, self.angle)


class RRect(Shape):
    """Axis-aligned rectangle with rounded corners of radius r."""

    def __init__(self, x0, y0, x1, y1, r=0.0):
        self.x0, self.y0, self.x1, self.y1 = x0, y0, x1, y1
        self.r = max(0.0, min(r, (x1 - x0) / 2, (y1 - y0) / 2))

    def outline(self, inset=0.0):
        x0, y0, x1, y1 = self.x0 + inset, self.y0 + inset, self.x1 - inset, self.y1 - inset
        r = max(0.0, self.r - inset)
        if x1 <= x0 or y1 <= y0:
            return []
        if r <= 0:
            return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]
        n = max(3, _segments(r) // 4)
        pts = []
        for cx, cy, a0 in ((x1 - r, y0 + r, -90), (x1 - r, y1 - r, 0), (x0 + r, y1 - r, 90),
                           (x0 + r, y0 + r, 180)):
            for i in range(n + 1):
                a = math.radians(a0 + 90.0 * i / n)
                pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
        return pts

    def bbox(self):
        return (self.x0, self.y0, self.x1, self.y1)

    def grow(self, d):
        return RRect(self.x0 - d, self.y0 - d, self.x1 + d, self.y1 + d, self.r + d)


class Capsule(Shape):
    """All points within r of the segment p0-p1 (a thick line with round ends)."""

    def __init__(self, p0, p1, r):
        self.p0, self.p1, self.r = p0, p1, max(r, 0.0)

    def outline(self, inset=0.0):
        (x0, y0), (x1, y1), r = self.p0, self.p1, self.r - inset
        if r <= 0:
            return []
        a = math.atan2(y1 - y0, x1 - x0)
        n = max(6, _segments(r) // 2)
        pts = []
        # Half a circle round each end, the far end first, turning the same way throughout.
        for (cx, cy), start in (((x1, y1), a - math.pi / 2), ((x0, y0), a + math.pi / 2)):
            for i in range(n + 1):
                t = start + math.pi * i / n
                pts.append((cx + r * math.cos(t), cy + r * math.sin(t)))
        return pts

    def bbox(self):
        (x0, y0), (x1, y1) = self.p0, self.p1
        r = self.r
        return (min(x0, x1) - r, min(y0, y1) - r, max(x0, x1) + r, max(y0, y1) + r)

    def grow(self, d):
        return Capsule(self.p0, self.p1, self.r + d)


class Poly(Shape):
    """Polygon (its edges should not cross: where they do, Pillow fills even-odd)."""

    def __init__(self, pts):
        self.pts = [(float(x), float(y)) for x, y in pts]
        xs = [p[0] for p in self.pts]
        ys = [p[1] for p in self.pts]
        self._bb = (min(xs), min(ys), max(xs), max(ys))

    def outline(self, inset=0.0):
        return _inset(self.pts, inset) if inset else self.pts

    def bbox(self):
        return self._bb

    def grow(self, d):
        if d <= 0:
            return self
        n = len(self.pts)
        caps = [Capsule(self.pts[i], self.pts[(i + 1) % n], d) for i in range(n)]
        return Union([self] + caps)


def _sample_box(shape, x0, y0, w, h):
    """The samples of a w x h mask at (x0, y0) that the shape's box touches, as a box
    (left, top, right, bottom) in samples, or None."""
    s = SUPERSAMPLE
    bx0, by0, bx1, by1 = shape.bbox()
    left = max(0, int(math.floor((bx0 - x0) * s)))
    top = max(0, int(math.floor((by0 - y0) * s)))
    right = min(w, int(math.ceil((bx1 - x0) * s)))
    bottom = min(h, int(math.ceil((by1 - y0) * s)))
    if left >= right or top >= bottom:
        return None
    return left, top, right, bottom


def _part_mask(shape, x0, y0, w, h):
    """The shape's mask drawn only over its own box (the rest left empty): a small shape in a
    large union costs only its own samples."""
    box = _sample_box(shape, x0, y0, w, h)
    out = Image.new("L", (w, h), 0)
    if box:
        left, top, right, bottom = box
        s = SUPERSAMPLE
        out.paste(shape.mask(x0 + left / s, y0 + top / s, right - left, bottom - top), box[:2])
    return out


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

    def mask(self, x0, y0, w, h):
        out = Image.new("L", (w, h), 0)
        s = SUPERSAMPLE
        for shape in self.shapes:
            box = _sample_box(shape, x0, y0, w, h)
            if box:
                left, top = box[0], box[1]
                part = shape.mask(x0 + left / s, y0 + top / s, box[2] - left, box[3] - top)
                out.paste(ImageChops.lighter(out.crop(box), part), box[:2])
        return out

    def bbox(self):
        return self._bb

    def grow(self, d):
        return Union([s.grow(d) for s in self.shapes])


class Inter(Shape):
    def __init__(self, a, b):
        self.a, self.b = a, b
        ba, bb = a.bbox(), b.bbox()
        self._bb = (max(ba[0], bb[0]), max(ba[1], bb[1]), min(ba[2], bb[2]), min(ba[3], bb[3]))

    def mask(self, x0, y0, w, h):
        return ImageChops.darker(_part_mask(self.a, x0, y0, w, h), _part_mask(self.b, x0, y0, w, h))

    def bbox(self):
        return self._bb

    def grow(self, d):
        return Inter(self.a.grow(d), self.b.grow(d))


class Diff(Shape):
    def __init__(self, a, b):
        self.a, self.b = a, b

    def mask(self, x0, y0, w, h):
        return ImageChops.subtract(_part_mask(self.a, x0, y0, w, h),
                                   _part_mask(self.b, x0, y0, w, h))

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

    def mask(self, x0, y0, w, h):
        return self.s.mask(x0 - self.dx, y0 - self.dy, w, h)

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

    def mask(self, x0, y0, w, h):
        # The mirrored mask's right edge is this one's left edge.
        mirrored = self.s.mask(2 * self.axis - x0 - w / SUPERSAMPLE, y0, w, h)
        return mirrored.transpose(Image.Transpose.FLIP_LEFT_RIGHT)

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


def _byte(v):
    return max(0, min(255, int(v * 255.0 + 0.5)))


def _rgba(c, alpha=1.0):
    return (_byte(c[0]), _byte(c[1]), _byte(c[2]), _byte(c[3] * alpha))


class Canvas:
    """An RGBA picture (a Pillow image, .img). (ox, oy) is the shape-space point that maps to
    the canvas corner (0, 0)."""

    def __init__(self, w, h, ox=0.0, oy=0.0, img=None):
        self.w, self.h = int(w), int(h)
        self.ox, self.oy = ox, oy
        self.img = img if img is not None else Image.new("RGBA", (self.w, self.h), (0, 0, 0, 0))

    # -- filling ------------------------------------------------------------------------------

    def fill(self, shape, paint, alpha=1.0):
        if alpha <= 0:
            return
        bx0, by0, bx1, by1 = shape.bbox()
        ox, oy = self.ox, self.oy
        r0 = max(0, int(math.floor(by0 - oy)))
        r1 = min(self.h, int(math.ceil(by1 - oy)))
        c0 = max(0, int(math.floor(bx0 - ox)))
        c1 = min(self.w, int(math.ceil(bx1 - ox)))
        if r0 >= r1 or c0 >= c1:
            return
        w, h = c1 - c0, r1 - r0
        s = SUPERSAMPLE
        coverage = shape.mask(c0 + ox, r0 + oy, w * s, h * s).reduce(s)
        if not coverage.getbbox():
            return
        if isinstance(paint, tuple):
            layer = Image.new("RGBA", (w, h), _rgba(paint, alpha))
        elif getattr(paint, "vertical", False):
            column = Image.new("RGBA", (1, h))
            column.putdata([_rgba(paint.at(0.0, r0 + j + 0.5 + oy), alpha) for j in range(h)])
            layer = column.resize((w, h), Image.Resampling.NEAREST)
        else:
            layer = Image.new("RGBA", (w, h))
            layer.putdata([_rgba(paint.at(c0 + i + 0.5 + ox, r0 + j + 0.5 + oy), alpha)
                           for j in range(h) for i in range(w)])
        layer.putalpha(ImageChops.multiply(layer.getchannel("A"), coverage))
        self.img.alpha_composite(layer, (c0, r0))

    def outlined(self, shape, paint, ink, width=1.8, alpha=1.0):
        """Fill shape with an outline of the given width around it (drawn underneath)."""
        if width > 0:
            self.fill(shape.grow(width), ink, alpha)
        self.fill(shape, paint, alpha)

    # -- whole-canvas operations --------------------------------------------------------------

    def blit(self, src, dx, dy, alpha=1.0):
        """src drawn over this canvas with its corner at (dx, dy); what falls outside is cut."""
        left, top = max(0, -dx), max(0, -dy)
        right, bottom = min(src.w, self.w - dx), min(src.h, self.h - dy)
        if left >= right or top >= bottom:
            return
        part = src.img.crop((left, top, right, bottom))
        if alpha < 1.0:
            part.putalpha(part.getchannel("A").point(lambda a: int(a * alpha + 0.5)))
        self.img.alpha_composite(part, (dx + left, dy + top))

    def flipped(self):
        return Canvas(self.w, self.h, img=self.img.transpose(Image.Transpose.FLIP_LEFT_RIGHT))

    def cropped(self, x0, y0, x1, y1):
        return Canvas(x1 - x0, y1 - y0, img=self.img.crop((x0, y0, x1, y1)))

    def first_row_drawn(self):
        """The top row with anything on it (the last row on an empty canvas)."""
        box = self.img.getchannel("A").getbbox()
        return box[1] if box else self.h - 1

    def downscaled(self, k):
        """Box-filtered copy, k times smaller (k a whole number)."""
        w, h = self.w // k, self.h // k
        img = self.img.crop((0, 0, w * k, h * k)).resize((w, h), Image.Resampling.BOX)
        return Canvas(w, h, img=img)

    def upscaled(self, k):
        """Nearest-neighbour copy, k times larger (for looking at small sprites)."""
        return Canvas(self.w * k, self.h * k,
                      img=self.img.resize((self.w * k, self.h * k), Image.Resampling.NEAREST))

    def png_bytes(self):
        # Fully transparent pixels keep no colour, so that only what shows changes the bytes.
        img = self.img.copy()
        clear = img.getchannel("A").point(lambda a: 255 if a else 0)
        img = Image.composite(img, Image.new("RGBA", img.size, (0, 0, 0, 0)), clear)
        out = io.BytesIO()
        img.save(out, "PNG", compress_level=9)
        return out.getvalue()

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
