#pragma once
// Private to the renderer: DejaVu Sans at the sizes the UI asks for, and the textures of texts
// drawn lately. Texts are rendered white at their pixel size and tinted when drawn, so a colour
// change costs nothing and a counter that changes every frame makes one texture a frame.
#include <map>
#include <string>
#include <unordered_map>

#include <SDL.h>
#include <SDL_ttf.h>

namespace nl {

class TextCache {
  public:
    struct Rendered {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        long long lastUsed = 0;
    };
    enum class Align { Left, Center, Right };

    TextCache();
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // The text at a pixel size, wrapped at wrapPixels (0: only at line breaks); null when the
    // font cannot be opened (logged once) or the text is empty.
    const Rendered* get(SDL_Renderer* renderer, const std::string& text, int pixelSize, bool bold,
                        int wrapPixels, Align align, long long frame);
    // Frees the textures no frame has used for a while.
    void trim(long long frame);

    static constexpr const char* kRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static constexpr const char* kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

  private:
    TTF_Font* font(int pixelSize, bool bold);

    bool m_ttfReady = false;
    std::map<std::pair<int, bool>, TTF_Font*> m_fonts;
    std::map<bool, bool> m_fontMissing;
    std::unordered_map<std::string, Rendered> m_texts;
};

}  // namespace nl
