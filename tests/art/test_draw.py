"""The art's drawing library: what a shape covers is its true area, in the right place."""
import math
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "art"))

try:
    import draw
except ImportError as e:  # Pillow missing: scripts/setup installs python3-pil
    draw = None
    reason = str(e)


def coverage(shape, w=24, h=24):
    """Area and centroid of what the shape leaves on a canvas, from its pixels' alpha."""
    cv = draw.Canvas(w, h)
    cv.fill(shape, (1.0, 1.0, 1.0, 1.0))
    alpha = cv.img.getchannel("A").load()
    total = sx = sy = 0.0
    for j in range(h):
        for i in range(w):
            a = alpha[i, j] / 255.0
            total += a
            sx += a * (i + 0.5)
            sy += a * (j + 0.5)
    return total, (sx / total, sy / total) if total else (0.0, 0.0)


@unittest.skipIf(draw is None, "draw.py needs Pillow")
class DrawTest(unittest.TestCase):
    def test_area_and_centre(self):
        d = draw
        cases = [
            ("circle", d.Circle(11.3, 12.6, 6.2), math.pi * 6.2 ** 2, (11.3, 12.6)),
            ("turned ellipse", d.Ellipse(12, 12, 8, 3, 30), math.pi * 24, (12, 12)),
            ("rounded rect", d.RRect(3.3, 4.2, 15.7, 12.1, 2), 12.4 * 7.9 - (4 - math.pi) * 4,
             (9.5, 8.15)),
            ("capsule", d.Capsule((3, 3), (15, 12), 2), 15 * 4 + math.pi * 4, (9, 7.5)),
            ("triangle", d.Poly([(2, 2), (17, 4), (9, 16)]), 98.0, (28 / 3, 22 / 3)),
            ("union of two apart", d.Circle(6, 6, 3) | d.Circle(17, 17, 3), 2 * math.pi * 9,
             (11.5, 11.5)),
            ("difference", d.RRect(2, 2, 22, 12) - d.RRect(12, 0, 24, 24), 100.0, (7, 7)),
            ("intersection", d.RRect(2, 2, 12, 12) & d.RRect(7, 7, 20, 20), 25.0, (9.5, 9.5)),
            ("moved", d.Circle(6, 6, 4).moved(10, 8), math.pi * 16, (16, 14)),
            ("mirrored", d.Mirrored(d.Poly([(2, 2), (10, 2), (2, 10)]), 12), 32.0,
             (24 - 14 / 3, 14 / 3)),
            ("grown square", d.RRect(8, 8, 16, 16).grow(2), 144 - (4 - math.pi) * 4, (12, 12)),
        ]
        for name, shape, area, (cx, cy) in cases:
            with self.subTest(name):
                got, (gx, gy) = coverage(shape)
                self.assertAlmostEqual(got, area, delta=0.02 * area, msg=f"{name}: area")
                self.assertAlmostEqual(gx, cx, delta=0.1, msg=f"{name}: centre x")
                self.assertAlmostEqual(gy, cy, delta=0.1, msg=f"{name}: centre y")

    def test_canvas_origin_and_blit(self):
        # A canvas whose corner is at (100, 50) shows a shape at the same pixels as a plain
        # canvas shows it moved back; a blit puts it where asked and cuts what falls outside.
        far = draw.Canvas(24, 24, 100, 50)
        far.fill(draw.Circle(110, 60, 5), (0.2, 0.4, 0.6, 1.0))
        near = draw.Canvas(24, 24)
        near.fill(draw.Circle(10, 10, 5), (0.2, 0.4, 0.6, 1.0))
        self.assertEqual(far.png_bytes(), near.png_bytes())
        out = draw.Canvas(24, 24)
        out.blit(near, -5, 3)
        self.assertEqual(out.img.getchannel("A").getbbox(), (0, 8, 10, 18))


if __name__ == "__main__":
    unittest.main()
