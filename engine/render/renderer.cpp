// The renderer system: the window's SDL renderer, and each frame the world (camera background,
// sprites by sorting layer) and then the UI canvases on top.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include <SDL.h>
#include <SDL_image.h>

#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/core/systems.hpp"
#include "engine/render/render.hpp"
#include "engine/render/sprite_atlas.hpp"
#include "engine/render/text_cache.hpp"
#include "engine/ui/focus.hpp"
#include "engine/ui/ui.hpp"

namespace nl {

struct Renderer::Assets {
    explicit Assets(SDL_Renderer* r) : atlas(r) {}
    SpriteAtlas atlas;
    TextCache texts;
};

namespace {
constexpr float kDefaultViewHeight = 11.25f;  // world units shown when a scene has no camera

Uint8 channel(float v) {
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

void tint(SDL_Texture* t, Color c) {
    SDL_SetTextureColorMod(t, channel(c.r), channel(c.g), channel(c.b));
    SDL_SetTextureAlphaMod(t, channel(c.a));
}

// Whole pixels: sprites drawn at their own size then take the renderers' plain copy (the
// software renderer's only fast one), and edges stay crisp.
float snapSize(float v) {
    float r = std::round(v);
    return std::fabs(v - r) < 0.01f ? r : v;
}

// An opaque fill needs no blending; the software renderer blends every pixel when asked to.
void fillOpaque(SDL_Renderer* r, const SDL_FRect& d) {
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    SDL_RenderFillRectF(r, &d);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
}

// A scaled copy cut to the part that lands inside `out`: the software renderer scales a copy
// that reaches past the window's edge into a picture of its whole size first, which for a
// backdrop larger than the window is megabytes a frame.
void copyInside(SDL_Renderer* r, SDL_Texture* t, const SDL_Rect& src, const SDL_FRect& d,
                const SDL_FRect& out) {
    float x0 = std::max(d.x, out.x), y0 = std::max(d.y, out.y);
    float x1 = std::min(d.x + d.w, out.x + out.w), y1 = std::min(d.y + d.h, out.y + out.h);
    if (x1 <= x0 || y1 <= y0 || d.w <= 0 || d.h <= 0) return;
    if (x0 == d.x && y0 == d.y && x1 == d.x + d.w && y1 == d.y + d.h) {
        SDL_RenderCopyF(r, t, &src, &d);
        return;
    }
    const float kx = src.w / d.w, ky = src.h / d.h;  // source pixels per output pixel
    SDL_Rect cut{src.x + int(std::floor((x0 - d.x) * kx)), src.y + int(std::floor((y0 - d.y) * ky)),
                 0, 0};
    cut.w = std::max(1, int(std::ceil((x1 - d.x) * kx)) - (cut.x - src.x));
    cut.h = std::max(1, int(std::ceil((y1 - d.y) * ky)) - (cut.y - src.y));
    cut.w = std::min(cut.w, src.x + src.w - cut.x);
    cut.h = std::min(cut.h, src.y + src.h - cut.y);
    // The output rectangle of exactly the source pixels kept, so the scale stays the same, on
    // whole pixels as the renderers place a copy (cut towards zero). An edge of the picture that
    // is kept stays exactly where the whole picture would have it: worked out from the cut
    // instead, it could fall a pixel short and open a line beside the next sprite.
    const float ox = d.x + (cut.x - src.x) / kx, oy = d.y + (cut.y - src.y) / ky;
    const float left = cut.x == src.x ? d.x : std::trunc(ox);
    const float top = cut.y == src.y ? d.y : std::trunc(oy);
    const float right = cut.x + cut.w == src.x + src.w ? d.x + d.w : left + std::trunc(cut.w / kx);
    const float bottom = cut.y + cut.h == src.y + src.h ? d.y + d.h : top + std::trunc(cut.h / ky);
    SDL_FRect to{left, top, right - left, bottom - top};
    SDL_RenderCopyF(r, t, &cut, &to);
}

// A sprite neither turned nor mirrored takes the plain copy, cut to the window: the software
// renderer makes a scaled and a turned copy of the picture for every turned or mirrored draw,
// and a scaled copy of all of one that reaches past the window's edge.
void copySprite(SDL_Renderer* r, SDL_Texture* t, const SDL_Rect* src, const SDL_FRect& d,
                double angle, const SDL_FPoint* pivot, int flip, const SDL_FRect& out) {
    if (angle == 0 && flip == SDL_FLIP_NONE && src)
        copyInside(r, t, *src, d, out);
    else
        SDL_RenderCopyExF(r, t, src, &d, angle, pivot, static_cast<SDL_RendererFlip>(flip));
}

SDL_Color sdlColor(Color c) { return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)}; }

// How a Button shows on its Image: its own sprites when given, else a darker or faded tint.
void buttonLook(const Button* b, std::string& sprite, Color& color) {
    if (!b) return;
    if (!b->interactable) {
        if (!b->disabledSprite.empty())
            sprite = b->disabledSprite;
        else
            color = {color.r * 0.55f, color.g * 0.55f, color.b * 0.55f, color.a * 0.7f};
    } else if (b->isPressed()) {
        if (!b->pressedSprite.empty())
            sprite = b->pressedSprite;
        else
            color = {color.r * 0.7f, color.g * 0.7f, color.b * 0.7f, color.a};
    }
}

// The triangles of a radial fill: a fan from the centre, clockwise from straight up, over
// `amount` of a full turn. Its rim follows the rectangle's edges (corners included), so a
// full fill is exactly the rectangle.
std::vector<SDL_Vertex> radialFan(const SDL_FRect& d, const SDL_Rect* src, int texW, int texH,
                                  float amount, SDL_Color colour) {
    constexpr float kTurn = 6.28318530718f;
    float hw = d.w * 0.5f, hh = d.h * 0.5f;
    float sweep = std::clamp(amount, 0.0f, 1.0f) * kTurn;
    float corner = std::atan2(hw, hh);  // angle of the top-right corner from straight up
    std::vector<float> angles = {0.0f};
    for (float a : {corner, kTurn * 0.5f - corner, kTurn * 0.5f + corner, kTurn - corner})
        if (a < sweep) angles.push_back(a);
    angles.push_back(sweep);
    auto rim = [&](float a) {
        float dx = std::sin(a), dy = -std::cos(a);
        float t = std::min(std::fabs(dx) > 1e-6f ? hw / std::fabs(dx) : 1e9f,
                           std::fabs(dy) > 1e-6f ? hh / std::fabs(dy) : 1e9f);
        return SDL_FPoint{d.x + hw + dx * t, d.y + hh + dy * t};
    };
    auto vertex = [&](SDL_FPoint p) {
        SDL_Vertex v;
        v.position = p;
        v.color = colour;
        float u = (p.x - d.x) / d.w, w = (p.y - d.y) / d.h;
        if (src && texW > 0 && texH > 0)
            v.tex_coord = {(src->x + u * src->w) / texW, (src->y + w * src->h) / texH};
        else
            v.tex_coord = {u, w};
        return v;
    };
    std::vector<SDL_Vertex> out;
    SDL_FPoint centre{d.x + hw, d.y + hh};
    for (size_t i = 0; i + 1 < angles.size(); ++i) {
        if (angles[i + 1] - angles[i] <= 1e-6f) continue;
        out.push_back(vertex(centre));
        out.push_back(vertex(rim(angles[i])));
        out.push_back(vertex(rim(angles[i + 1])));
    }
    return out;
}
}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// SDL's video start-up opens a D-Bus connection (screen saver, input methods) and, on purpose,
// never shuts D-Bus down, as other code in the process may share it. Its buffer is not ours to
// free; without this every sanitizer run that opens a window would report it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif

namespace {
// Whether drawing through the GPU pays. Without one, SDL's accelerated renderer is OpenGL on a
// software rasteriser: a second copy of every frame and some 60 MB of libraries for nothing.
// NL_RENDERER=software or =gpu overrides the guess.
bool gpuPresent() {
    if (const char* choice = std::getenv("NL_RENDERER"); choice && *choice) {
        std::string_view c = choice;
        if (c == "software") return false;
        if (c == "gpu") return true;
    }
#if defined(__linux__) && !defined(__ANDROID__)
    // Linux offers its GPUs as DRM devices; a machine without /dev/dri/card* has none.
    std::error_code ec;
    for (auto& entry : std::filesystem::directory_iterator("/dev/dri", ec))
        if (entry.path().filename().string().rfind("card", 0) == 0) return true;
    return false;
#else
    return true;
#endif
}
}  // namespace

NL_SYSTEM(Renderer, 900) {
    auto& r = engine.addService<Renderer>(engine);
    if (!env.headless) r.open(Renderer::defaultConfig());
    return &r;
}

Renderer::WindowConfig& Renderer::defaultConfig() {
    static WindowConfig config;
    return config;
}

Renderer::Renderer(Engine& engine) : m_engine(engine) {}

Renderer::~Renderer() {
    m_assets.reset();  // textures go before the renderer that owns them
    if (m_sdl) SDL_DestroyRenderer(m_sdl);
    if (m_window) SDL_DestroyWindow(m_window);
    if (m_ownsVideo) {
        IMG_Quit();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

bool Renderer::open(const WindowConfig& config) {
    if (m_sdl) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::line(std::string("No window can open: SDL video does not start (") + SDL_GetError() +
                  "). Is there a display? Run with --headless to play without one.");
        return false;
    }
    m_ownsVideo = true;
    const bool software = config.software || !gpuPresent();
    if (software) {
        // Drawing in software, present through the window system's own shared-memory picture:
        // SDL would otherwise hand every frame to OpenGL, which without a GPU is a second
        // software rasteriser doing a copy.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        if (!config.software) Log::line("No GPU found; drawing in software.");
    }
    IMG_Init(IMG_INIT_PNG);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    Uint32 flags =
        SDL_WINDOW_ALLOW_HIGHDPI | (config.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    if (config.resizable) flags |= SDL_WINDOW_RESIZABLE;
    m_window = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                SDL_WINDOWPOS_CENTERED, config.width, config.height, flags);
    if (!m_window) {
        Log::line(std::string("The window cannot be made (") + SDL_GetError() + ").");
        return false;
    }
    Uint32 rflags = software ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED;
    if (config.vsync && !software) rflags |= SDL_RENDERER_PRESENTVSYNC;
    m_sdl = SDL_CreateRenderer(m_window, -1, rflags);
    if (!m_sdl && !software) {
        Log::line(std::string("No accelerated renderer (") + SDL_GetError() +
                  "); drawing in software.");
        m_sdl = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!m_sdl) {
        Log::line(std::string("The window has no renderer (") + SDL_GetError() + ").");
        SDL_DestroyWindow(m_window);
        m_window = nullptr;
        return false;
    }
    SDL_SetRenderDrawBlendMode(m_sdl, SDL_BLENDMODE_BLEND);
    m_assets = std::make_unique<Assets>(m_sdl);
    return true;
}

Vec2 Renderer::outputSize() const {
    if (!m_sdl) return {float(kLogicalWidth), float(kLogicalHeight)};
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(m_sdl, &w, &h);
    if (w <= 0 || h <= 0) return {float(kLogicalWidth), float(kLogicalHeight)};
    return {float(w), float(h)};
}

Vec2 Renderer::canvasSize() const { return canvasForScreen(outputSize()); }

Vec2 Renderer::windowToCanvas(Vec2 p) const {
    int w = kLogicalWidth, h = kLogicalHeight;
    if (m_window) SDL_GetWindowSize(m_window, &w, &h);
    if (w <= 0 || h <= 0) return p;
    Vec2 canvas = canvasSize();
    return {p.x * canvas.x / w, p.y * canvas.y / h};
}

namespace {
// The screen's shape where no window tells it.
class ScreenShape : public System {
  public:
    Vec2 pixels{float(Renderer::kLogicalWidth), float(Renderer::kLogicalHeight)};
    std::optional<ScreenInsets> insets;  // the device's own, when it tells them
};

ScreenShape& shapeOf(Engine& engine) {
    auto* shape = engine.service<ScreenShape>();
    return shape ? *shape : engine.addService<ScreenShape>();
}

float inset(float pixels) { return std::isfinite(pixels) ? std::max(0.0f, pixels) : 0.0f; }
}  // namespace

void setScreenSize(Engine& engine, Vec2 pixels) {
    if (pixels.x < 1 || pixels.y < 1) return;
    shapeOf(engine).pixels = pixels;
}

void setScreenInsets(Engine& engine, std::optional<ScreenInsets> pixels) {
    if (pixels)
        pixels = ScreenInsets{inset(pixels->left), inset(pixels->top), inset(pixels->right),
                              inset(pixels->bottom)};
    shapeOf(engine).insets = pixels;
}

Vec2 screenSize(Engine& engine) {
    if (auto* r = engine.service<Renderer>(); r && r->isOpen()) return r->outputSize();
    if (auto* shape = engine.service<ScreenShape>()) return shape->pixels;
    return {float(Renderer::kLogicalWidth), float(Renderer::kLogicalHeight)};
}

bool isUpright(Engine& engine) {
    Vec2 s = screenSize(engine);
    return s.y > s.x;
}

Vec2 canvasForScreen(Vec2 px) {
    const float w = Renderer::kLogicalWidth, h = Renderer::kLogicalHeight;
    if (px.x <= 0 || px.y <= 0) return {w, h};
    if (px.x * h >= px.y * w) return {h * px.x / px.y, h};  // 16:9 or wider: room at the sides
    return {w, w * px.y / px.x};                            // narrower: room above and below
}

Vec2 canvasSize(Engine& engine) { return canvasForScreen(screenSize(engine)); }

Rect safeArea(Engine& engine) {
    Vec2 c = canvasSize(engine);
    if (auto* shape = engine.service<ScreenShape>(); shape && shape->insets) {
        // Screen pixels to canvas units: the canvas keeps the screen's shape.
        const float k = c.x / std::max(1.0f, screenSize(engine).x);
        const ScreenInsets& in = *shape->insets;
        // Insets wider than the screen leave a sliver in the middle, never a negative one.
        const float l = std::min(in.left * k, c.x / 2), r = std::min(in.right * k, c.x / 2);
        const float t = std::min(in.top * k, c.y / 2), b = std::min(in.bottom * k, c.y / 2);
        return {l, t, c.x - l - r, c.y - t - b};
    }
    // A quarter of the extra width, up to 60 units a side: clear of a notch and of rounded
    // corners at 19.5:9 to 21:9, and no inset at all at 16:9 and narrower.
    float inset = std::clamp((c.x - Renderer::kLogicalWidth) * 0.25f, 0.0f, 60.0f);
    return {inset, 0, c.x - 2 * inset, c.y};
}

void Renderer::render() {
    if (!m_sdl) return;
    draw();
    present();
}

void Renderer::present() {
    if (m_sdl) SDL_RenderPresent(m_sdl);
}

void Renderer::draw() {
    if (!m_sdl) return;
    ++m_drawn;
    SDL_RenderSetClipRect(m_sdl, nullptr);
    SDL_SetRenderDrawColor(m_sdl, 0, 0, 0, 255);
    SDL_RenderClear(m_sdl);
    drawWorld();
    SDL_RenderSetClipRect(m_sdl, nullptr);
    drawUi();
    if (!m_screenshotPath.empty()) writeScreenshot();
    if (m_drawn % 60 == 0) m_assets->texts.trim(m_drawn);
}

// ---------------------------------------------------------------- the world

// Each layer stands on the bottom of the view at the scale at which the background sprite
// fills the view's height (a layer without that sprite fills the height itself), so layers can
// leave out the empty sky above them and cost less to draw. It repeats sideways and scrolls by
// its share of the camera's travel, so far layers drift slowly behind the play field.
void Renderer::drawBackgroundLayers(const Camera& cam, const SDL_FRect& vp, float unit) {
    SpriteAtlas& atlas = m_assets->atlas;
    float reference = 0;  // the background's height in its own pixels
    if (!cam.backgroundSprite.empty()) {
        const SpriteInfo& bg = atlas.get(cam.backgroundSprite);
        if (!bg.placeholder) reference = bg.pixels.y;
    }
    const float camX = cam.object().position().x;
    for (size_t i = 0; i < cam.backgroundLayers.size(); ++i) {
        const SpriteInfo& s = atlas.get(cam.backgroundLayers[i]);
        if (s.placeholder || s.pixels.x <= 0 || s.pixels.y <= 0) continue;
        const float factor = i < cam.backgroundParallax.size() ? cam.backgroundParallax[i] : 0.0f;
        const float scale = vp.h / (reference > 0 ? reference : s.pixels.y);
        const float h = std::round(s.pixels.y * scale), w = std::round(s.pixels.x * scale);
        if (w < 1 || h < 1) continue;
        float shift = std::fmod(camX * unit * factor, w);
        if (shift < 0) shift += w;
        prepareTexture(s, Color::white());
        for (float x = vp.x - shift; x < vp.x + vp.w; x += w) {
            SDL_FRect d{x, vp.y + vp.h - h, w, h};
            SDL_RenderCopyF(m_sdl, s.texture, &s.src, &d);
        }
    }
}

void Renderer::drawWorld() {
    SpriteAtlas& atlas = m_assets->atlas;
    // The world fills the whole window: a wider or taller screen shows more of it, at the
    // same scale, never stretched.
    Vec2 out = outputSize();
    SDL_FRect vp{0, 0, out.x, out.y};

    Camera* cam = activeCamera(m_engine);
    Vec2 centre = cam ? cam->object().position().xy() : Vec2{};
    float viewHeight =
        cam ? cam->viewSize().y : kDefaultViewHeight * canvasSize().y / kLogicalHeight;
    Color bg = cam ? cam->background : Color{0, 0, 0, 1};
    SDL_SetRenderDrawColor(m_sdl, channel(bg.r), channel(bg.g), channel(bg.b), 255);
    fillOpaque(m_sdl, vp);
    if (cam && !cam->backgroundSprite.empty()) {
        // Fixed to the view and covering it, cropped rather than stretched out of shape.
        const SpriteInfo& s = atlas.get(cam->backgroundSprite);
        float scale = std::max(vp.w / s.pixels.x, vp.h / s.pixels.y);
        SDL_FRect d{vp.x + (vp.w - s.pixels.x * scale) * 0.5f,
                    vp.y + (vp.h - s.pixels.y * scale) * 0.5f, s.pixels.x * scale,
                    s.pixels.y * scale};
        prepareTexture(s, Color::white());
        copyInside(m_sdl, s.texture, s.src, d, vp);
    }

    const float unit = vp.h / viewHeight;  // pixels per world unit
    if (cam) drawBackgroundLayers(*cam, vp, unit);
    const float ppu = atlas.pixelsPerUnit();
    const float cx = vp.x + vp.w * 0.5f, cy = vp.y + vp.h * 0.5f;
    // The whole pixel a world coordinate falls on. Upright tiles take their edges from here,
    // each from its own place in the world: where two meet in the world (tiles of one sprite,
    // or the ground's pieces side by side) they meet on the screen at any scale, with no line
    // of background left between them.
    auto pixelX = [&](float wx) { return std::round(cx + (wx - centre.x) * unit); };
    auto pixelY = [&](float wy) { return std::round(cy - (wy - centre.y) * unit); };
    auto edges = [](float x0, float y0, float x1, float y1) {
        // A sliver still shows.
        return SDL_FRect{x0, y0, std::max(1.0f, x1 - x0), std::max(1.0f, y1 - y0)};
    };
    for (SpriteRenderer* sr : spriteDrawOrder(m_engine)) {
        const SpriteInfo& s = atlas.get(sr->sprite);
        GameObject& o = sr->object();
        Vec3 wp = o.position();
        Vec2 ls = o.lossyScale();
        Vec2 natural = s.pixels / ppu;
        Vec2 extent{sr->size.x > 0 ? sr->size.x : natural.x,
                    sr->size.y > 0 ? sr->size.y : natural.y};
        float w = snapSize(extent.x * std::fabs(ls.x) * unit),
              h = snapSize(extent.y * std::fabs(ls.y) * unit);
        if (w <= 0 || h <= 0 || sr->color.a <= 0) continue;
        SDL_FPoint at{cx + (wp.x - centre.x) * unit, cy - (wp.y - centre.y) * unit};
        // Off the view, whatever the rotation: skip.
        float reach = w + h;
        if (at.x + reach < vp.x || at.x - reach > vp.x + vp.w || at.y + reach < vp.y ||
            at.y - reach > vp.y + vp.h)
            continue;
        bool fh = sr->flipX != (ls.x < 0), fv = sr->flipY != (ls.y < 0);
        int flip = (fh ? SDL_FLIP_HORIZONTAL : 0) | (fv ? SDL_FLIP_VERTICAL : 0);
        // The pivot as a fraction from the drawn image's top-left corner.
        float px = fh ? 1 - s.pivot.x : s.pivot.x;
        float py = fv ? s.pivot.y : 1 - s.pivot.y;
        double angle = -o.rotation();  // the world turns anticlockwise, SDL clockwise
        prepareTexture(s, sr->color);

        if (!sr->tiled || s.placeholder) {
            SDL_FRect d{std::round(at.x - px * w), std::round(at.y - py * h), w, h};
            SDL_FPoint pivot{px * w, py * h};
            copySprite(m_sdl, s.texture, &s.src, d, angle, &pivot, flip, vp);
            continue;
        }
        // Tiled: whole tiles from the bottom-left corner, the last row and column cut short.
        float tw = snapSize(natural.x * std::fabs(ls.x) * unit),
              th = snapSize(natural.y * std::fabs(ls.y) * unit);
        if (tw < 1 || th < 1) continue;
        // The sprite's extent in the world, and its left and top edges there.
        const float worldW = extent.x * std::fabs(ls.x), worldH = extent.y * std::fabs(ls.y);
        const float left = wp.x - px * worldW, top = wp.y + py * worldH;
        double rad = angle * 3.14159265358979 / 180.0;
        float ca = float(std::cos(rad)), sa = float(std::sin(rad));
        for (float y = 0; y < h - 0.01f; y += th) {
            float rowH = std::min(th, h - y);
            for (float x = 0; x < w - 0.01f; x += tw) {
                float colW = std::min(tw, w - x);
                SDL_Rect src = s.src;
                src.w = std::max(1, int(std::lround(src.w * colW / tw)));
                int fullH = src.h;
                src.h = std::max(1, int(std::lround(fullH * rowH / th)));
                src.y += fullH - src.h;  // the row is cut at its top: keep the tile's bottom
                // Tile rectangle in the unflipped sprite, y down from the top edge.
                float lx = x, ly = h - y - rowH;
                if (fh) lx = w - lx - colW;
                if (fv) ly = h - ly - rowH;
                // Its centre relative to the pivot, turned with the sprite.
                float dx = lx + colW * 0.5f - px * w, dy = ly + rowH * 0.5f - py * h;
                float rx = dx * ca - dy * sa, ry = dx * sa + dy * ca;
                SDL_FRect d{std::round(at.x + rx - colW * 0.5f),
                            std::round(at.y + ry - rowH * 0.5f), colW, rowH};
                if (angle == 0) {
                    // The tile's edges in the world, each worked out the same way as its
                    // neighbour's, so the tiles share them exactly; the sprite's own edges as
                    // the world has them, so they meet the next sprite's.
                    auto across = [&](float u) { return u >= w - 0.01f ? worldW : u / unit; };
                    auto down = [&](float v) { return v >= h - 0.01f ? worldH : v / unit; };
                    const float u0 = fh ? w - (x + colW) : x, u1 = fh ? w - x : x + colW;
                    const float v0 = fv ? y : h - (y + rowH), v1 = fv ? y + rowH : h - y;
                    d = edges(pixelX(left + across(u0)), pixelY(top - down(v0)),
                              pixelX(left + across(u1)), pixelY(top - down(v1)));
                }
                copySprite(m_sdl, s.texture, &src, d, angle, nullptr, flip, vp);
            }
        }
    }
}

// ---------------------------------------------------------------- the UI

namespace {
struct UiPass {
    SDL_Renderer* sdl;
    SpriteAtlas& atlas;
    TextCache& texts;
    float scale;  // pixels per canvas unit
    long long frame;
    // The UI layout knows no scale, but a negative x scale mirrors: the object and everything
    // under it are reflected about the vertical line through its pivot, images flipped with
    // them. Reflections compose into x -> mirrorSign * x + mirrorShift (output pixels).
    float mirrorSign = 1, mirrorShift = 0;

    bool mirrored() const { return mirrorSign < 0; }
    float mirrorX(float x) const { return mirrorSign * x + mirrorShift; }
    SDL_FRect mirror(SDL_FRect d) const {
        d.x = mirrored() ? mirrorX(d.x + d.w) : mirrorX(d.x);
        return d;
    }
    void blit(SDL_Texture* texture, const SDL_Rect* src, SDL_FRect d) {
        d = mirror(d);
        if (mirrored())
            SDL_RenderCopyExF(sdl, texture, src, &d, 0, nullptr, SDL_FLIP_HORIZONTAL);
        else
            SDL_RenderCopyF(sdl, texture, src, &d);
    }

    // Edges on whole pixels, so panels and bars stay sharp at any window size.
    SDL_FRect toPixels(const Rect& r) const {
        float x0 = std::round(r.x * scale), y0 = std::round(r.y * scale);
        float x1 = std::round((r.x + r.w) * scale), y1 = std::round((r.y + r.h) * scale);
        return {x0, y0, x1 - x0, y1 - y0};
    }

    void image(SDL_FRect d, const Image& img, const Button* button) {
        std::string spriteName = img.sprite;
        Color color = img.color;
        buttonLook(button, spriteName, color);
        if (color.a <= 0 || d.w <= 0 || d.h <= 0) return;
        const SpriteInfo* s = spriteName.empty() ? nullptr : &atlas.get(spriteName);
        if (s && img.preserveAspect && s->pixels.x > 0 && s->pixels.y > 0) {
            float k = std::min(d.w / s->pixels.x, d.h / s->pixels.y);
            float w = s->pixels.x * k, h = s->pixels.y * k;
            d = {d.x + (d.w - w) * 0.5f, d.y + (d.h - h) * 0.5f, w, h};
        }
        SDL_Rect src = s ? s->src : SDL_Rect{0, 0, 1, 1};
        if (s && img.cover && !img.preserveAspect && !s->sliced() && d.w > 0 && d.h > 0) {
            // Cut the sprite to the rectangle's shape about its middle: a backdrop made for
            // 16:9 keeps its proportions on a 4:3 or a 21:9 screen.
            float want = d.w / d.h, have = float(src.w) / float(src.h);
            if (have > want) {
                int w = std::max(1, int(std::lround(src.h * want)));
                src.x += (src.w - w) / 2;
                src.w = w;
            } else if (have < want) {
                int h = std::max(1, int(std::lround(src.w / want)));
                src.y += (src.h - h) / 2;
                src.h = h;
            }
        }
        float amount = std::clamp(img.fillAmount, 0.0f, 1.0f);
        // A sliced sprite fills by drawing the filled part whole, so a bar keeps its round ends.
        bool crop = !(s && s->sliced());
        switch (img.fillMethod) {
            case FillMethod::None:
                break;
            case FillMethod::Horizontal:  // fills from the left
                d.w = std::round(d.w * amount);
                if (crop) src.w = int(std::lround(src.w * amount));
                break;
            case FillMethod::Vertical: {  // fills from the bottom
                float cut = std::round(d.h * (1 - amount));
                d.y += cut;
                d.h -= cut;
                if (crop) {
                    int keep = int(std::lround(src.h * amount));
                    src.y += src.h - keep;
                    src.h = keep;
                }
                break;
            }
            case FillMethod::Radial: {
                if (amount <= 0) return;
                int tw = 0, th = 0;
                if (s) SDL_QueryTexture(s->texture, nullptr, nullptr, &tw, &th);
                if (s) {  // the vertices carry the colour; the fan is always blended
                    tint(s->texture, Color::white());
                    SDL_SetTextureBlendMode(s->texture, SDL_BLENDMODE_BLEND);
                }
                auto verts = radialFan(d, s ? &s->src : nullptr, tw, th, amount, sdlColor(color));
                for (SDL_Vertex& v : verts) v.position.x = mirrorX(v.position.x);
                SDL_RenderGeometry(sdl, s ? s->texture : nullptr, verts.data(), int(verts.size()),
                                   nullptr, 0);
                return;
            }
        }
        if (d.w <= 0.01f || d.h <= 0.01f || src.w <= 0 || src.h <= 0) return;
        if (s && s->sliced()) {
            prepareTexture(*s, color);
            nineSlice(*s, src, d);
        } else if (s) {
            prepareTexture(*s, color);
            blit(s->texture, &src, d);
        } else {
            d = mirror(d);
            SDL_SetRenderDrawColor(sdl, channel(color.r), channel(color.g), channel(color.b),
                                   channel(color.a));
            if (color.a >= 1)
                fillOpaque(sdl, d);
            else
                SDL_RenderFillRectF(sdl, &d);
        }
    }

    // Corners at their own size (shrunk only when the rectangle is smaller than they are),
    // edges stretched along, the middle stretched both ways.
    void nineSlice(const SpriteInfo& s, const SDL_Rect& src, const SDL_FRect& d) {
        const float l = float(s.slice[0]), b = float(s.slice[1]), r = float(s.slice[2]),
                    t = float(s.slice[3]);
        float k = std::min({scale, d.w / std::max(1.0f, l + r), d.h / std::max(1.0f, t + b)});
        // Source and destination edges, left to right and top to bottom.
        const float sx[4] = {float(src.x), src.x + l, src.x + src.w - r, float(src.x + src.w)};
        const float sy[4] = {float(src.y), src.y + t, src.y + src.h - b, float(src.y + src.h)};
        const float dx[4] = {d.x, std::round(d.x + l * k), std::round(d.x + d.w - r * k),
                             d.x + d.w};
        const float dy[4] = {d.y, std::round(d.y + t * k), std::round(d.y + d.h - b * k),
                             d.y + d.h};
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                SDL_Rect from{int(sx[col]), int(sy[row]), int(sx[col + 1] - sx[col]),
                              int(sy[row + 1] - sy[row])};
                SDL_FRect to{dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]};
                if (from.w <= 0 || from.h <= 0 || to.w <= 0 || to.h <= 0) continue;
                blit(s.texture, &from, to);
            }
    }

    void text(SDL_FRect d, const Text& t) {
        if (t.text.empty() || t.color.a <= 0) return;
        int px = std::max(1, int(std::lround(t.fontSize * scale)));
        auto align = t.align == TextAlign::Left    ? TextCache::Align::Left
                     : t.align == TextAlign::Right ? TextCache::Align::Right
                                                   : TextCache::Align::Center;
        const TextCache::Rendered* r = texts.get(sdl, t.text, px, t.bold, int(d.w), align, frame);
        if (!r) {
            // No font: a faint bar where the text would be, so the layout still shows.
            SDL_FRect bar = mirror({d.x, d.y + (d.h - px) * 0.5f, d.w, float(px)});
            SDL_SetRenderDrawColor(sdl, channel(t.color.r), channel(t.color.g), channel(t.color.b),
                                   64);
            SDL_RenderFillRectF(sdl, &bar);
            return;
        }
        float x = t.align == TextAlign::Left    ? d.x
                  : t.align == TextAlign::Right ? d.x + d.w - r->w
                                                : d.x + (d.w - r->w) * 0.5f;
        SDL_FRect dst{std::round(x), std::round(d.y + (d.h - r->h) * 0.5f), float(r->w),
                      float(r->h)};
        // Under a mirror a text moves to its mirrored place but stays readable.
        dst = mirror(dst);
        if (t.outline.a > 0) {
            // The edge: the letters in the outline colour, shifted round the eight compass points.
            const float e = std::max(1.0f, std::round(px / 14.0f));
            tint(r->texture, {t.outline.r, t.outline.g, t.outline.b, t.outline.a * t.color.a});
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    if (!dx && !dy) continue;
                    SDL_FRect o{dst.x + dx * e, dst.y + dy * e, dst.w, dst.h};
                    SDL_RenderCopyF(sdl, r->texture, nullptr, &o);
                }
        }
        tint(r->texture, t.color);
        SDL_RenderCopyF(sdl, r->texture, nullptr, &dst);
    }

    void node(const GameObject& o) {
        if (!o.activeInHierarchy()) return;
        const float sign = mirrorSign, shift = mirrorShift;
        if (const UiRect* rect = o.getComponent<UiRect>()) {
            SDL_FRect d = toPixels(rect->screenRect());
            if (o.localScale().x < 0) {
                // Reflected about the pivot first, then by whatever mirrors lie above.
                mirrorShift = 2 * mirrorSign * (d.x + rect->pivot.x * d.w) + mirrorShift;
                mirrorSign = -mirrorSign;
            }
            const Image* img = o.getComponent<Image>();
            if (img && img->enabled() && img->sortingLayer != "Hidden") {
                const Button* b = o.getComponent<Button>();
                image(d, *img, b && b->enabled() ? b : nullptr);
            }
            if (const Text* t = o.getComponent<Text>(); t && t->enabled()) text(d, *t);
        }
        for (auto& ch : o.children())
            if (!isOwnLayer(*ch)) node(*ch);
        mirrorSign = sign;
        mirrorShift = shift;
    }
};

}  // namespace

void Renderer::drawUi() {
    // Canvases by sortOrder, then as they stand in the scene tree; a canvas inside another is
    // a layer of its own, left out of the outer one's walk.
    UiPass pass{m_sdl, m_assets->atlas, m_assets->texts, outputSize().y / canvasSize().y, m_drawn};
    for (GameObject* layer : uiLayers(m_engine)) pass.node(*layer);
    // The keyboard and pad focus: a ring just outside the focused control, over everything.
    if (const UiFocus* focus = m_engine.service<UiFocus>())
        if (auto r = focus->ring()) {
            constexpr float kGap = 5, kWidth = 5;  // logical units
            const Rect outer{r->x - kGap - kWidth, r->y - kGap - kWidth, r->w + 2 * (kGap + kWidth),
                             r->h + 2 * (kGap + kWidth)};
            const Rect edges[] = {{outer.x, outer.y, outer.w, kWidth},
                                  {outer.x, outer.y + outer.h - kWidth, outer.w, kWidth},
                                  {outer.x, outer.y, kWidth, outer.h},
                                  {outer.x + outer.w - kWidth, outer.y, kWidth, outer.h}};
            for (int pass2 = 0; pass2 < 2; ++pass2)
                for (const Rect& e : edges) {
                    // A dark edge under a bright one, so the ring reads on light and dark panels.
                    const float grow = pass2 == 0 ? 2.0f : 0.0f;
                    SDL_FRect d =
                        pass.toPixels({e.x - grow, e.y - grow, e.w + 2 * grow, e.h + 2 * grow});
                    if (pass2 == 0)
                        SDL_SetRenderDrawColor(m_sdl, 40, 20, 60, 255);
                    else
                        SDL_SetRenderDrawColor(m_sdl, 255, 214, 64, 255);
                    SDL_RenderFillRectF(m_sdl, &d);
                }
        }
}

// ---------------------------------------------------------------- screenshots

void Renderer::writeScreenshot() {
    std::string path = std::move(m_screenshotPath);
    m_screenshotPath.clear();
    Vec2 out = outputSize();
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormat(0, int(out.x), int(out.y), 24, SDL_PIXELFORMAT_RGB24);
    bool ok =
        s &&
        SDL_RenderReadPixels(m_sdl, nullptr, SDL_PIXELFORMAT_RGB24, s->pixels, s->pitch) == 0 &&
        IMG_SavePNG(s, path.c_str()) == 0;
    // The writer may call a picture saved whose last bytes never reached the disk (a full
    // disk, a device): it is only written if it reads back whole, of the same size.
    if (ok) {
        SDL_Surface* back = IMG_Load(path.c_str());
        ok = back && back->w == s->w && back->h == s->h;
        if (back) SDL_FreeSurface(back);
        if (!ok) SDL_SetError("it did not read back whole; is the disk full?");
    }
    if (ok) {
        m_screenshotWritten = true;
        Log::line("Screenshot of frame " + std::to_string(m_engine.frameCount()) + " written to " +
                  path);
    } else {
        Log::line("The screenshot " + path + " cannot be written (" + SDL_GetError() + ").");
    }
    if (s) SDL_FreeSurface(s);
}

}  // namespace nl
