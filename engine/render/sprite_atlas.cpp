#include "engine/render/sprite_atlas.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include <SDL_image.h>
#include <nlohmann/json.hpp>

#include "engine/core/engine.hpp"
#include "engine/core/files.hpp"
#include "engine/core/json_text.hpp"
#include "engine/core/log.hpp"

namespace nl {

using json = nlohmann::json;

namespace {
constexpr int kBuiltinPixels = 64;  // one world unit at the manifest's usual 64 pixels per unit

Uint32 rgba(int r, int g, int b, int a) {
    return (Uint32(r) << 24) | (Uint32(g) << 16) | (Uint32(b) << 8) | Uint32(a);
}

// Hot magenta on dark purple: unmissable, and not the pure (255, 0, 255) that picture tests
// use for things that must never be drawn.
Uint32 checkerPixel(int x, int y, int, int) {
    return ((x / 8 + y / 8) % 2) ? rgba(230, 0, 230, 255) : rgba(40, 0, 40, 255);
}
Uint32 whitePixel(int, int, int, int) { return rgba(255, 255, 255, 255); }
Uint32 circlePixel(int x, int y, int w, int h) {
    float dx = (x + 0.5f) - w * 0.5f, dy = (y + 0.5f) - h * 0.5f;
    float edge = w * 0.5f - std::sqrt(dx * dx + dy * dy);  // pixels inside the rim
    int a = static_cast<int>(std::clamp(edge + 0.5f, 0.0f, 1.0f) * 255);
    return rgba(255, 255, 255, a);
}

// The manifest's file names are data: they must stay inside assets/sprites.
bool safeRelative(const std::string& file) {
    if (file.empty() || file[0] == '/' || file.find('\\') != std::string::npos ||
        file.find('\0') != std::string::npos)
        return false;
    std::istringstream parts(file);
    std::string part;
    while (std::getline(parts, part, '/'))
        if (part == ".." || part == ".") return false;
    return true;
}
}  // namespace

SpriteAtlas::SpriteAtlas(SDL_Renderer* renderer) : m_renderer(renderer) {}

SpriteAtlas::~SpriteAtlas() {
    for (auto& [name, f] : m_files)
        if (f.texture) SDL_DestroyTexture(f.texture);
    for (auto& [name, s] : m_sprites)
        if (name.rfind("builtin/", 0) == 0 && s.texture) SDL_DestroyTexture(s.texture);
    if (m_placeholder) SDL_DestroyTexture(m_placeholder);
}

namespace {
// The layout of the window's own picture when SDL's software renderer draws straight into it
// and that layout is four bytes a pixel with no alpha (as an X server's 24-bit screen is); 0
// for any other renderer or layout.
Uint32 softwareWindowFormat(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !(info.flags & SDL_RENDERER_SOFTWARE))
        return 0;
    SDL_Window* window = SDL_RenderGetWindow(renderer);
    SDL_Surface* screen = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!screen) return 0;
    const Uint32 f = screen->format->format;
    bool plain = SDL_BYTESPERPIXEL(f) == 4 && !SDL_ISPIXELFORMAT_ALPHA(f) &&
                 !SDL_ISPIXELFORMAT_INDEXED(f) && f != SDL_PIXELFORMAT_ARGB2101010;
    return plain ? f : 0;
}
}  // namespace

// Textures are ARGB8888: SDL's software renderer blends them onto a window's surface with its
// fast path, several times quicker than any other order of the channels.
SDL_Texture* textureFrom(SDL_Renderer* renderer, SDL_Surface* surface, bool* opaque) {
    SDL_Surface* argb = surface->format->format == SDL_PIXELFORMAT_ARGB8888
                            ? surface
                            : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!argb) return nullptr;
    if (opaque) {
        *opaque = true;
        for (int y = 0; y < argb->h && *opaque; ++y) {
            auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb->pixels) +
                                                        y * argb->pitch);
            for (int x = 0; x < argb->w; ++x)
                if ((row[x] >> 24) != 0xff) {
                    *opaque = false;
                    break;
                }
        }
    }
    // An opaque picture drawn in software in the window's own layout: SDL's software renderer
    // scales a picture of another layout into a scratch picture the size of the drawn rectangle
    // before converting it onto the window (for a backdrop filling a 2520x1080 window, 8 MB made
    // and freed every frame); in the window's layout it scales straight onto the window, and an
    // unscaled copy is a plain row copy. The colours drawn are the same, but for a level of
    // rounding in a faded copy; a turned copy loses the dark fringe SDL drew along its edges.
    SDL_Texture* t = nullptr;
    if (Uint32 format = opaque && *opaque ? softwareWindowFormat(renderer) : 0) {
        if (SDL_Surface* own = SDL_ConvertSurfaceFormat(argb, format, 0)) {
            t = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STATIC, own->w, own->h);
            if (t && SDL_UpdateTexture(t, nullptr, own->pixels, own->pitch) != 0) {
                SDL_DestroyTexture(t);
                t = nullptr;
            }
            SDL_FreeSurface(own);
        }
    }
    if (!t) t = SDL_CreateTextureFromSurface(renderer, argb);
    if (argb != surface) SDL_FreeSurface(argb);
    if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return t;
}

void prepareTexture(const SpriteInfo& s, Color c) {
    auto channel = [](float v) {
        return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    SDL_SetTextureColorMod(s.texture, channel(c.r), channel(c.g), channel(c.b));
    SDL_SetTextureAlphaMod(s.texture, channel(c.a));
    SDL_SetTextureBlendMode(s.texture,
                            s.opaque && c.a >= 1 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
}

SDL_Texture* SpriteAtlas::makeTexture(int w, int h, Uint32 (*pixel)(int, int, int, int),
                                      bool* opaque) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA8888);
    if (!s) return nullptr;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < w; ++x) row[x] = pixel(x, y, w, h);
    }
    SDL_Texture* t = textureFrom(m_renderer, s, opaque);
    SDL_FreeSurface(s);
    return t;
}

void SpriteAtlas::loadManifest() {
    m_manifestRead = true;
    std::string path = Engine::assetDir() + "/sprites/sprites.json";
    std::string text;
    if (!readFile(path, text)) {
        Log::line("Sprite manifest " + path + " is missing; every sprite shows as a placeholder.");
        return;
    }
    std::string why;
    std::optional<json> parsed = parseJsonText(text, why);
    if (!parsed) {
        Log::line("Sprite manifest " + path + ": " + why +
                  "; every sprite shows as a placeholder.");
        return;
    }
    const json& j = *parsed;
    if (!j.is_object() || !j.contains("sprites") || !j["sprites"].is_object()) {
        Log::line("Sprite manifest " + path +
                  " has no \"sprites\" object; every sprite shows as a placeholder.");
        return;
    }
    // Sizes and sheet offsets are pixels: anything a texture could hold, and never negative.
    constexpr double kMaxPixelsPerUnit = 1e4;
    constexpr long long kMaxPixels = 1 << 16;
    if (j.contains("pixelsPerUnit"))
        if (auto ppu = jsonFloat(j["pixelsPerUnit"], kMaxPixelsPerUnit); ppu && *ppu > 0)
            m_pixelsPerUnit = *ppu;
    for (auto& [name, entry] : j["sprites"].items()) {
        const json& v = entry;  // named, so that the lambda below can capture it
        if (!v.is_object() || !v.contains("file") || !v["file"].is_string()) {
            Log::line("Sprite manifest " + path + ": sprite \"" + name +
                      "\" needs a \"file\"; it shows as a placeholder.");
            continue;
        }
        Entry e;
        e.file = v["file"].get<std::string>();
        auto num = [&](const char* key, int fallback) {
            if (!v.contains(key)) return fallback;
            return static_cast<int>(jsonInt(v[key], 0, kMaxPixels).value_or(fallback));
        };
        e.w = num("w", 0);
        e.h = num("h", 0);
        e.sheet = v.contains("x") || v.contains("y");
        e.x = num("x", 0);
        e.y = num("y", 0);
        if (v.contains("pivot") && v["pivot"].is_array() && v["pivot"].size() == 2) {
            auto px = jsonFloat(v["pivot"][0], kMaxPixels),
                 py = jsonFloat(v["pivot"][1], kMaxPixels);
            if (px && py) e.pivot = {*px, *py};
        }
        if (v.contains("slice") && v["slice"].is_array() && v["slice"].size() == 4) {
            for (int i = 0; i < 4; ++i)
                if (auto b = jsonInt(v["slice"][i], 0, kMaxPixels))
                    e.slice[i] = static_cast<int>(*b);
        }
        m_manifest[name] = std::move(e);
    }
}

const SpriteAtlas::File& SpriteAtlas::loadFile(const std::string& file) {
    auto it = m_files.find(file);
    if (it == m_files.end()) {
        File f;
        std::string path = Engine::assetDir() + "/sprites/" + file;
        if (!safeRelative(file)) {
            Log::line("Sprite image \"" + file +
                      "\" would lie outside assets/sprites; it shows as a placeholder.");
        } else if (SDL_Surface* s = IMG_Load(path.c_str())) {
            f.w = s->w;
            f.h = s->h;
            f.texture = textureFrom(m_renderer, s, &f.opaque);
            SDL_FreeSurface(s);
        } else {
            Log::line("Sprite image " + path + " cannot be loaded (" + IMG_GetError() +
                      "); it shows as a placeholder.");
        }
        it = m_files.emplace(file, f).first;
    }
    return it->second;
}

const SpriteInfo& SpriteAtlas::get(const std::string& name) {
    auto found = m_sprites.find(name);
    if (found != m_sprites.end()) return found->second;

    SpriteInfo info;
    if (name == "builtin/square" || name == "builtin/circle") {
        info.texture =
            makeTexture(kBuiltinPixels, kBuiltinPixels,
                        name == "builtin/square" ? whitePixel : circlePixel, &info.opaque);
        info.src = {0, 0, kBuiltinPixels, kBuiltinPixels};
        info.pixels = {float(kBuiltinPixels), float(kBuiltinPixels)};
        // Built-ins are one world unit whatever the manifest's scale.
        if (!m_manifestRead) loadManifest();
        info.pixels = info.pixels * (m_pixelsPerUnit / kBuiltinPixels);
        return m_sprites.emplace(name, info).first->second;
    }

    if (!m_manifestRead) loadManifest();
    auto entry = m_manifest.find(name);
    int fw = 0, fh = 0;
    SDL_Texture* tex = nullptr;
    if (entry == m_manifest.end()) {
        Log::line("Sprite \"" + name +
                  "\" is not in assets/sprites/sprites.json; it shows as a placeholder.");
    } else {
        const File& f = loadFile(entry->second.file);
        tex = f.texture;
        fw = f.w;
        fh = f.h;
        info.opaque = f.opaque;
    }
    if (tex) {
        const Entry& e = entry->second;
        int w = e.w > 0 ? e.w : fw, h = e.h > 0 ? e.h : fh;
        info.texture = tex;
        info.src = e.sheet ? SDL_Rect{e.x, e.y, w, h} : SDL_Rect{0, 0, fw, fh};
        // The manifest's size is the size in the world; the image may be drawn at a finer scale.
        info.pixels = {float(w), float(h)};
        info.pivot = e.pivot;
        // Borders that do not fit the sprite are no borders.
        if (e.slice[0] + e.slice[2] < w && e.slice[1] + e.slice[3] < h)
            for (int i = 0; i < 4; ++i) info.slice[i] = e.slice[i];
    } else {
        if (!m_placeholder) m_placeholder = makeTexture(32, 32, checkerPixel, nullptr);
        info.texture = m_placeholder;
        info.src = {0, 0, 32, 32};
        bool sized = entry != m_manifest.end() && entry->second.w > 0 && entry->second.h > 0;
        info.pixels = sized ? Vec2{float(entry->second.w), float(entry->second.h)}
                            : Vec2{m_pixelsPerUnit, m_pixelsPerUnit};
        if (entry != m_manifest.end()) info.pivot = entry->second.pivot;
        info.placeholder = true;
    }
    return m_sprites.emplace(name, info).first->second;
}

}  // namespace nl
