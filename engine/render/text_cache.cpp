/*
 * Turns a text into a texture once and hands the same one back while it stays in use. A request is
 * looked up by text and style; on a miss the font is fetched or opened, the text rendered to a
 * surface and the surface made into a texture. Callers pass their frame number to get() and
 * trim(), which must share one count, since trim() drops entries by age.
 */
#include "engine/render/text_cache.hpp"

#include "engine/core/log.hpp"
#include "engine/render/sprite_atlas.hpp"

namespace nl {
namespace {
constexpr long long kKeepFrames = 120;  // a text not drawn for two seconds gives its texture back
}

TextCache::TextCache() {
    m_ttfReady = TTF_Init() == 0;  // counted: each successful init is matched by one quit
    if (!m_ttfReady)
        Log::line(std::string("SDL_ttf cannot start (") + TTF_GetError() +
                  "); texts are drawn as boxes.");
}

TextCache::~TextCache() {
    // Destroying an SDL renderer frees its textures too, so this cache must go before the renderer
    // does.
    for (auto& [k, t] : m_texts) SDL_DestroyTexture(t.texture);
    for (auto& [k, f] : m_fonts)
        if (f) TTF_CloseFont(f);
    if (m_ttfReady) TTF_Quit();
}

TTF_Font* TextCache::font(int pixelSize, bool bold) {
    auto key = std::make_pair(pixelSize, bold);
    auto it = m_fonts.find(key);
    if (it != m_fonts.end()) return it->second;
    TTF_Font* f = nullptr;
    // One failed open marks the weight as missing at every size, so the log gets one line per
    // weight.
    if (m_ttfReady && !m_fontMissing[bold]) {
        const char* path = bold ? kBold : kRegular;
        f = TTF_OpenFont(path, pixelSize);
        if (!f) {
            m_fontMissing[bold] = true;
            Log::line(std::string("Font ") + path + " cannot be opened (" + TTF_GetError() +
                      "); texts are drawn as boxes. Install fonts-dejavu-core.");
        }
    }
    m_fonts[key] = f;
    return f;
}

const TextCache::Rendered* TextCache::get(SDL_Renderer* renderer, const std::string& text,
                                          int pixelSize, bool bold, int wrapPixels, Align align,
                                          long long frame) {
    if (text.empty() || pixelSize <= 0) return nullptr;
    std::string key = text;
    // The separator keeps text and size apart: without it, "Score 1" at 24 and "Score " at 124
    // would share a key.
    key += '\x1f';
    key += std::to_string(pixelSize) + (bold ? "b" : "r") + std::to_string(wrapPixels) +
           std::to_string(static_cast<int>(align));
    if (auto it = m_texts.find(key); it != m_texts.end()) {
        it->second.lastUsed = frame;
        return &it->second;
    }
    TTF_Font* f = font(pixelSize, bold);
    if (!f) return nullptr;
    // Alignment is state of the font, which texts of the same size and weight share, so it is set
    // before each rendering.
    TTF_SetFontWrappedAlign(f, align == Align::Left    ? TTF_WRAPPED_ALIGN_LEFT
                               : align == Align::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                       : TTF_WRAPPED_ALIGN_CENTER);
    SDL_Surface* s =
        TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), SDL_Color{255, 255, 255, 255},
                                       static_cast<Uint32>(wrapPixels > 0 ? wrapPixels : 0));
    if (!s) return nullptr;  // nothing to show (only spaces) or a glyph failure
    Rendered r;
    r.texture = textureFrom(renderer, s);
    r.w = s->w;
    r.h = s->h;
    r.lastUsed = frame;
    SDL_FreeSurface(s);
    if (!r.texture) return nullptr;
    // The pointer survives later insertions, as map nodes do not move, but not the trim() that
    // erases its entry.
    return &m_texts.emplace(key, r).first->second;
}

void TextCache::trim(long long frame) {
    for (auto it = m_texts.begin(); it != m_texts.end();) {
        // A text last drawn in frame 10 is kept through frame 130 and freed at 131.
        if (frame - it->second.lastUsed > kKeepFrames) {
            SDL_DestroyTexture(it->second.texture);
            it = m_texts.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace nl
