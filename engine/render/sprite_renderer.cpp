// Sprite renderers, sorting layers and the camera: the parts of rendering that game logic and
// tests use without a window.
#include <algorithm>
#include <cmath>

#include "engine/core/game_object.hpp"
#include "engine/core/registry.hpp"
#include "engine/render/render.hpp"
#include "engine/ui/ui.hpp"

namespace nl {
namespace {
// Live sprites and cameras in creation order. Kept here rather than found by walking the
// scene each frame, so drawing thousands of sprites costs no tree walk; a renderer leaves the
// list when it is freed.
std::vector<SpriteRenderer*>& liveSprites() {
    static std::vector<SpriteRenderer*> list;
    return list;
}
std::vector<Camera*>& liveCameras() {
    static std::vector<Camera*> list;
    return list;
}
unsigned long long g_nextSerial = 1;

template <class T>
void unlist(std::vector<T*>& list, T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) list.erase(it);
}
}  // namespace

int sortingLayerIndex(const std::string& layer) {
    for (size_t i = 0; i + 1 < kSortingLayers.size();
         ++i)  // the last one, "Hidden", is never drawn
        if (kSortingLayers[i] == layer) return static_cast<int>(i);
    return -1;
}

// ---------------------------------------------------------------- SpriteRenderer

NL_COMPONENT(SpriteRenderer) {
    r.field("sprite", &SpriteRenderer::sprite)
        .field("color", &SpriteRenderer::color)
        .field("sortingLayer", &SpriteRenderer::sortingLayer)
        .field("sortingOrder", &SpriteRenderer::sortingOrder)
        .field("flipX", &SpriteRenderer::flipX)
        .field("flipY", &SpriteRenderer::flipY)
        .field("size", &SpriteRenderer::size)
        .field("tiled", &SpriteRenderer::tiled);
}

SpriteRenderer::~SpriteRenderer() {
    if (m_serial) unlist(liveSprites(), this);
}

void SpriteRenderer::onCreate() {
    if (m_serial) return;
    m_serial = g_nextSerial++;
    liveSprites().push_back(this);
}

std::vector<SpriteRenderer*> spriteDrawOrder(const Engine& engine) {
    struct Entry {
        int layer;
        int order;
        unsigned long long serial;
        SpriteRenderer* sprite;
    };
    std::vector<Entry> entries;
    entries.reserve(liveSprites().size());
    for (SpriteRenderer* s : liveSprites()) {
        if (s->m_destroyed || s->sprite.empty() || &s->object().engine() != &engine) continue;
        if (!s->isActiveAndEnabled()) continue;
        int layer = sortingLayerIndex(s->sortingLayer);
        if (layer < 0) continue;
        entries.push_back({layer, s->sortingOrder, s->m_serial, s});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.order != b.order) return a.order < b.order;
        return a.serial < b.serial;
    });
    std::vector<SpriteRenderer*> out;
    out.reserve(entries.size());
    for (auto& e : entries) out.push_back(e.sprite);
    return out;
}

// ---------------------------------------------------------------- Camera

NL_COMPONENT(Camera) {
    r.field("viewHeight", &Camera::viewHeight)
        .field("target", &Camera::target)
        .field("followOffset", &Camera::followOffset)
        .field("followSpeed", &Camera::followSpeed)
        .field("keepInView", &Camera::keepInView)
        .field("useBounds", &Camera::useBounds)
        .field("boundsMin", &Camera::boundsMin)
        .field("boundsMax", &Camera::boundsMax)
        .field("background", &Camera::background)
        .field("backgroundSprite", &Camera::backgroundSprite)
        .field("backgroundLayers", &Camera::backgroundLayers)
        .field("backgroundParallax", &Camera::backgroundParallax);
}

Camera::~Camera() { unlist(liveCameras(), this); }

void Camera::onCreate() {
    if (std::find(liveCameras().begin(), liveCameras().end(), this) == liveCameras().end())
        liveCameras().push_back(this);
}

Camera* activeCamera(const Engine& engine) {
    for (Camera* c : liveCameras())
        if (!c->m_destroyed && &c->object().engine() == &engine && c->isActiveAndEnabled())
            return c;
    return nullptr;
}

Vec2 Camera::viewSize() const {
    // viewHeight is the height of the 1280 x 720 layout; another shape shows more world beside
    // or above it at the same scale, as the canvas gains room.
    float h = viewHeight > 0 ? viewHeight : 1.0f;
    return canvasSize(object().engine()) * (h / Renderer::kLogicalHeight);
}

Vec2 Camera::clampToBounds(Vec2 c) const {
    if (!useBounds) return c;
    Vec2 half = viewSize() * 0.5f;
    auto clampAxis = [](float v, float lo, float hi, float halfView) {
        // A view wider than the bounds sits on their middle rather than jittering between edges.
        if (hi - lo <= 2 * halfView) return (lo + hi) * 0.5f;
        return std::clamp(v, lo + halfView, hi - halfView);
    };
    return {clampAxis(c.x, boundsMin.x, boundsMax.x, half.x),
            clampAxis(c.y, boundsMin.y, boundsMax.y, half.y)};
}

void Camera::snapToTarget() {
    Vec3 p = object().position();
    Vec2 goal = target ? target->position().xy() + followOffset : p.xy();
    goal = clampToBounds(goal);
    object().setPosition({goal, p.z});
    m_placed = true;
}

void Camera::onLateFrame() {
    if (!m_placed) {
        snapToTarget();
        return;
    }
    Vec3 p = object().position();
    Vec2 centre = p.xy();
    if (target) {
        Vec2 goal = target->position().xy() + followOffset;
        if (followSpeed <= 0) {
            centre = goal;
        } else {
            // Exponential approach: the same glide whatever the frame rate; still at time scale 0.
            float k = 1.0f - std::exp(-followSpeed * time().deltaTime());
            centre = centre + (goal - centre) * k;
            // The glide lags; the target itself never slips out of the view.
            const Vec2 t = target->position().xy();
            const Vec2 slack = viewSize() * 0.5f - keepInView;
            if (slack.x > 0) centre.x = std::clamp(centre.x, t.x - slack.x, t.x + slack.x);
            if (slack.y > 0) centre.y = std::clamp(centre.y, t.y - slack.y, t.y + slack.y);
        }
    }
    centre = clampToBounds(centre);
    if (centre != p.xy()) object().setPosition({centre, p.z});
}

Vec2 Camera::worldToScreen(Vec2 world) const {
    Vec2 c = object().position().xy();
    Vec2 canvas = canvasSize(object().engine());
    float unit = canvas.y / viewSize().y;  // logical units per world unit
    return {canvas.x * 0.5f + (world.x - c.x) * unit, canvas.y * 0.5f - (world.y - c.y) * unit};
}

Vec2 Camera::screenToWorld(Vec2 screen) const {
    Vec2 c = object().position().xy();
    Vec2 canvas = canvasSize(object().engine());
    float unit = canvas.y / viewSize().y;
    return {c.x + (screen.x - canvas.x * 0.5f) / unit, c.y - (screen.y - canvas.y * 0.5f) / unit};
}

}  // namespace nl
