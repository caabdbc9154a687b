// Collider shapes into Box2D fixtures: scale, offsets, children of the body's object, and the
// split of a concave outline into convex pieces.
#include <algorithm>
#include <cmath>

#include "engine/physics/physics_impl.hpp"

namespace nl {
namespace {
// Box2D welds corners closer than half a linear slop; a piece thinner than this is no shape.
constexpr float kWeld = 0.5f * b2_linearSlop;
// Measured against a cross product, which is twice a triangle's area, when corners are dropped,
// and against a true area when an outline or a finished piece is judged.
constexpr float kMinArea = 1e-6f;  // units^2

// Twice the signed area of the triangle o, a, b: positive when the path turns left at a, zero when
// the three are in line. (0,0), (1,0), (0,1) gives 1.
float cross(b2Vec2 o, b2Vec2 a, b2Vec2 b) { return b2Cross(a - o, b - o); }

// Shoelace sum over the closed outline, the last corner joining the first. Counter-clockwise comes
// out positive, clockwise negative, and an empty list gives 0.
float signedArea(const std::vector<b2Vec2>& p) {
    float a = 0;
    for (size_t i = 0; i < p.size(); ++i) a += b2Cross(p[i], p[(i + 1) % p.size()]);
    return 0.5f * a;
}

// Wants a strict left turn at every corner, so the list must run counter-clockwise and a corner in
// a straight line already fails it.
bool isConvex(const std::vector<b2Vec2>& p) {
    size_t n = p.size();
    for (size_t i = 0; i < n; ++i)
        if (cross(p[i], p[(i + 1) % n], p[(i + 2) % n]) <= 0) return false;
    return true;
}

// Needs a, b, c counter-clockwise. A point on an edge counts as inside, so triangulate refuses an
// ear that another corner merely touches.
bool insideTriangle(b2Vec2 p, b2Vec2 a, b2Vec2 b, b2Vec2 c) {
    return cross(a, b, p) >= 0 && cross(b, c, p) >= 0 && cross(c, a, p) >= 0;
}

// Ear clipping of a counter-clockwise outline into triangles (indices). Fails on outlines
// that cross themselves.
bool triangulate(const std::vector<b2Vec2>& p, std::vector<std::vector<int>>& out) {
    // The corners still uncut, as indices into p. They keep the outline's order, so neighbours in
    // v are neighbours in what remains of the outline.
    std::vector<int> v(p.size());
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<int>(i);
    while (v.size() > 3) {
        bool clipped = false;
        size_t n = v.size();
        for (size_t i = 0; i < n && !clipped; ++i) {
            int a = v[(i + n - 1) % n], b = v[i], c = v[(i + 1) % n];
            // A reflex or straight corner cannot be an ear.
            if (cross(p[a], p[b], p[c]) <= 0) continue;
            bool empty = true;
            for (int k : v) {
                if (k == a || k == b || k == c) continue;
                if (insideTriangle(p[k], p[a], p[b], p[c])) {
                    empty = false;
                    break;
                }
            }
            if (!empty) continue;
            // The triangle keeps the outline's direction. mergePieces relies on that: two
            // neighbours then run along their shared edge in opposite directions.
            out.push_back({a, b, c});
            v.erase(v.begin() + static_cast<long>(i));
            clipped = true;
        }
        // A whole round without an ear means no progress is possible. Triangles found so far stay
        // in out, so the caller has to discard them on false.
        if (!clipped) return false;
    }
    // The last three corners go in without a turn test; convexPieces drops the piece later if it
    // has no area. The caller must pass at least 3 corners.
    out.push_back(v);
    return true;
}

std::vector<b2Vec2> corners(const std::vector<b2Vec2>& p, const std::vector<int>& idx) {
    std::vector<b2Vec2> out;
    for (int i : idx) out.push_back(p[i]);
    return out;
}

// Joins triangles that share an edge while the result stays convex and small enough for Box2D.
void mergePieces(const std::vector<b2Vec2>& p, std::vector<std::vector<int>>& pieces) {
    // Starts over after every merge because the erase shifts the pieces and invalidates the
    // references into them. Each merge leaves one piece fewer, so the loop ends.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t x = 0; x < pieces.size() && !merged; ++x) {
            for (size_t y = x + 1; y < pieces.size() && !merged; ++y) {
                auto& P = pieces[x];
                auto& Q = pieces[y];
                size_t np = P.size(), nq = Q.size();
                // The two corners of the shared edge are counted once: two triangles make 3 + 3 -
                // 2 = 4 corners.
                if (np + nq - 2 > static_cast<size_t>(b2_maxPolygonVertices)) continue;
                for (size_t i = 0; i < np && !merged; ++i) {
                    int u = P[i], w = P[(i + 1) % np];
                    for (size_t j = 0; j < nq; ++j) {
                        // Both pieces are counter-clockwise, so P's edge u to w appears in Q as w
                        // to u.
                        if (Q[j] != w || Q[(j + 1) % nq] != u) continue;
                        std::vector<int> m;
                        // Walks P from w round to u, then Q from the corner after u up to the one
                        // before w. P = {0,1,2} and Q = {0,2,3} share the edge 2 to 0 and give
                        // {0,1,2,3}.
                        for (size_t k = 0; k < np; ++k) m.push_back(P[(i + 1 + k) % np]);
                        for (size_t k = 2; k < nq; ++k) m.push_back(Q[(j + k) % nq]);
                        if (isConvex(corners(p, m))) {
                            // y is greater than x, so erasing Q's slot leaves P where it is. Q
                            // must not be used after this.
                            P = m;
                            pieces.erase(pieces.begin() + static_cast<long>(y));
                            merged = true;
                        }
                        break;
                    }
                }
            }
        }
    }
}
}  // namespace

// Takes either winding and returns counter-clockwise convex pieces within Box2D's corner limit. An
// empty result is the failure signal: too few corners, no area, or an outline that cannot be
// triangulated.
std::vector<std::vector<b2Vec2>> convexPieces(std::vector<b2Vec2> outline) {
    std::vector<b2Vec2> p;
    // Each point is compared with the last one kept, not with its neighbour in the input, so a run
    // of tiny steps collapses until it has moved far enough.
    for (b2Vec2 v : outline)
        if (p.empty() || b2DistanceSquared(p.back(), v) > kWeld * kWeld) p.push_back(v);
    while (p.size() > 1 && b2DistanceSquared(p.front(), p.back()) <= kWeld * kWeld) p.pop_back();
    if (p.size() < 3) return {};
    // Everything below, from the convexity test to the ear clipping, reads a left turn as a convex
    // corner.
    if (signedArea(p) < 0) std::reverse(p.begin(), p.end());
    // Straight-through corners add nothing and make slivers.
    for (size_t i = 0; p.size() > 3 && i < p.size();) {
        // After an erase i stays put, since the next corner has slid into its slot. The size is
        // read afresh each time for the wrap-around, and the last 3 corners are never removed.
        size_t n = p.size();
        if (std::fabs(cross(p[(i + n - 1) % n], p[i], p[(i + 1) % n])) <= kMinArea)
            p.erase(p.begin() + static_cast<long>(i));
        else
            ++i;
    }
    if (std::fabs(signedArea(p)) <= kMinArea) return {};

    std::vector<std::vector<b2Vec2>> out;
    if (isConvex(p)) {
        // A fan of pieces sharing corner 0.
        size_t max = b2_maxPolygonVertices;
        // Each piece is corner 0 plus up to max - 1 corners in a row, and the next starts on the
        // last corner of the one before, so they share an edge. With max 8 and 12 corners: 0,1..7
        // and then 0,7..11. The condition guarantees each piece at least 3 corners.
        for (size_t start = 1; start + 1 < p.size(); start += max - 2) {
            std::vector<b2Vec2> piece{p[0]};
            for (size_t k = start; k < p.size() && piece.size() < max; ++k) piece.push_back(p[k]);
            out.push_back(piece);
        }
        return out;
    }
    std::vector<std::vector<int>> pieces;
    if (!triangulate(p, pieces)) return {};
    mergePieces(p, pieces);
    for (auto& idx : pieces) {
        auto piece = corners(p, idx);
        if (signedArea(piece) > kMinArea) out.push_back(piece);
    }
    return out;
}

// ---------------------------------------------------------------- ShapeBuilder

ShapeBuilder::ShapeBuilder(const Collider& collider, GameObject& bodyObject, b2Body& body)
    : m_collider(collider),
      m_object(collider.object()),
      m_bodyObject(bodyObject),
      m_body(body),
      m_scale(collider.object().lossyScale()),
      m_direct(&collider.object() == &bodyObject),
      m_mirrored((m_scale.x < 0) != (m_scale.y < 0)) {}

// The delegated constructor compares the object with itself and would set m_direct, so it is
// cleared here. With m_world set, toBody returns world coordinates, which requires the body's
// frame to coincide with the world's.
ShapeBuilder::ShapeBuilder(const Collider& collider, b2Body& worldBody)
    : ShapeBuilder(collider, collider.object(), worldBody) {
    m_direct = false;
    m_world = true;
}

b2Vec2 ShapeBuilder::toBody(Vec2 local) const {
    if (m_world) {
        Vec2 w = m_object.toWorld(local);
        return {w.x, w.y};
    }
    // On the body's own object the body frame is the object's frame without its scale. On a
    // child, go through the world and back into the body object's unscaled frame.
    if (m_direct) return {local.x * m_scale.x, local.y * m_scale.y};
    Vec2 w = m_object.toWorld(local);
    Vec3 origin = m_bodyObject.position();
    // Undoes the body's turn after its position is subtracted. Body at (2,0) turned 90 degrees,
    // world point (2,1): the difference (0,1) becomes (1,0). The body object's scale is not
    // divided out, so shapes keep their world size.
    float r = -m_bodyObject.rotation() * kDegToRad;
    float c = std::cos(r), s = std::sin(r);
    Vec2 d{w.x - origin.x, w.y - origin.y};
    return {d.x * c - d.y * s, d.x * s + d.y * c};
}

// Keeps the first problem only; later ones are often its consequences.
void ShapeBuilder::fail(const std::string& what) {
    if (m_problem.empty()) m_problem = what;
}

// CreateFixture clones the shape, so callers may pass a local one. The fixture carries the
// collider's raw address, which must stay valid for as long as anyone reads it back. A trigger
// becomes a sensor of density 0 and adds no mass to the body.
void ShapeBuilder::add(const b2Shape& shape) {
    b2FixtureDef fd;
    fd.shape = &shape;
    fd.friction = m_collider.friction;
    fd.restitution = m_collider.bounciness;
    fd.density = m_collider.isTrigger ? 0.0f : m_collider.density;
    fd.isSensor = m_collider.isTrigger;
    fd.userData.pointer = reinterpret_cast<uintptr_t>(&m_collider);
    m_fixtures.push_back(m_body.CreateFixture(&fd));
}

// One collider can end up as several fixtures, all with the same material and the same collider
// pointer.
void ShapeBuilder::addConvex(std::vector<b2Vec2> points, float radius) {
    auto pieces = convexPieces(std::move(points));
    if (pieces.empty()) {
        fail("its outline has no area or crosses itself");
        return;
    }
    for (auto& piece : pieces) {
        b2PolygonShape shape;
        shape.Set(piece.data(), static_cast<int32>(piece.size()));
        // A radius of 0 leaves the default skin that Box2D gives polygons.
        if (radius > 0) shape.m_radius = radius;
        add(shape);
    }
}

void ShapeBuilder::box(Vec2 centre, Vec2 size, float edgeRadius) {
    // Written as a negated test so that NaN is refused as well.
    if (!(size.x > 0 && size.y > 0)) {
        fail("its size must be positive in both directions");
        return;
    }
    if (m_direct) {
        // A mirrored scale gives the same box, hence the absolute values: size 2 at scale -3 has a
        // half extent of 3.
        float hx = std::fabs(size.x * m_scale.x) * 0.5f, hy = std::fabs(size.y * m_scale.y) * 0.5f;
        if (!(hx > kWeld && hy > kWeld)) {
            fail("its object's scale leaves it no area");
            return;
        }
        b2Vec2 c = toBody(centre);
        b2PolygonShape shape;
        if (c.x == 0 && c.y == 0)
            shape.SetAsBox(hx, hy);
        else
            shape.SetAsBox(hx, hy, c, 0.0f);
        if (edgeRadius > 0) shape.m_radius = edgeRadius;
        add(shape);
        return;
    }
    // On a child the box may be turned or skewed relative to the body, so its four corners are
    // converted one by one. Mirroring may reverse their winding, which convexPieces puts right.
    Vec2 h = size * 0.5f;
    std::vector<b2Vec2> pts{toBody(centre + Vec2{-h.x, -h.y}), toBody(centre + Vec2{h.x, -h.y}),
                            toBody(centre + Vec2{h.x, h.y}), toBody(centre + Vec2{-h.x, h.y})};
    addConvex(pts, edgeRadius);
}

void ShapeBuilder::circle(Vec2 centre, float radius) {
    // Box2D has no ellipse, so the larger axis decides: radius 1 at scale (2,-3) becomes 3.
    float r = radius * std::max(std::fabs(m_scale.x), std::fabs(m_scale.y));
    if (!(r > kWeld)) {
        fail("its radius (with the object's scale) must be positive");
        return;
    }
    b2CircleShape shape;
    shape.m_p = toBody(centre);
    shape.m_radius = r;
    add(shape);
}

void ShapeBuilder::polygon(const std::vector<Vec2>& points, Vec2 offset) {
    if (points.size() < 3) {
        fail("it needs at least 3 points");
        return;
    }
    std::vector<b2Vec2> pts;
    // The offset is added in local space, so it scales and turns with the object.
    for (Vec2 p : points) pts.push_back(toBody(p + offset));
    // A mirror on one axis turns the winding over, and this restores the order the points were
    // given in. Mirroring both axes is a half turn and leaves the winding alone, so m_mirrored is
    // false then.
    if (m_mirrored) std::reverse(pts.begin(), pts.end());
    addConvex(std::move(pts), 0.0f);
}

}  // namespace nl
