#pragma once
// Private to the renderer: the sprite manifest (assets/sprites/sprites.json) and the textures
// made from it, plus the built-in sprites and the placeholder for anything missing.
//
// Manifest: {"pixelsPerUnit": 64,
//            "sprites": {"cat/Beta/Head": {"file": "cat/beta_head.png", "w": 40, "h": 36,
//                                           "pivot": [0.5, 0.5], "x": 0, "y": 0}}}
// "file" is relative to assets/sprites; "x"/"y" (optional) pick the sprite out of a sheet;
// "pivot" is a fraction of the sprite from its bottom-left corner (y up, like the world);
// "slice" (optional) gives nine-slice borders in pixels: [left, bottom, right, top].
#include <string>
#include <unordered_map>

#include <SDL.h>

#include "engine/core/math.hpp"

namespace nl {

struct SpriteInfo;

// A texture of the surface's picture, in the layout the renderers draw fastest; `opaque`
// (when given) tells whether every pixel is fully opaque.
SDL_Texture* textureFrom(SDL_Renderer* renderer, SDL_Surface* surface, bool* opaque = nullptr);
// Sets a sprite's tint and its blending for one draw: an opaque picture drawn at full opacity
// is copied, not blended (several times faster on the software renderer).
void prepareTexture(const SpriteInfo& sprite, Color color);

struct SpriteInfo {
    SDL_Texture* texture = nullptr;
    SDL_Rect src{0, 0, 1, 1};
    Vec2 pixels{1, 1};       // size in the manifest's pixels
    Vec2 pivot{0.5f, 0.5f};  // fraction from the bottom-left corner
    // Nine-slice borders in the manifest's pixels (left, bottom, right, top); all 0: none.
    // A UI image of a sliced sprite stretches only its middle, so panels keep their corners.
    int slice[4] = {0, 0, 0, 0};
    bool sliced() const { return slice[0] + slice[1] + slice[2] + slice[3] > 0; }
    bool placeholder = false;
    bool opaque = false;  // every pixel of its image fully opaque
};

class SpriteAtlas {
  public:
    explicit SpriteAtlas(SDL_Renderer* renderer);
    ~SpriteAtlas();
    SpriteAtlas(const SpriteAtlas&) = delete;
    SpriteAtlas& operator=(const SpriteAtlas&) = delete;

    // Never fails: a sprite that is unknown or whose image does not load logs one line naming
    // it and comes back as a magenta checker of its size.
    const SpriteInfo& get(const std::string& name);
    float pixelsPerUnit() const { return m_pixelsPerUnit; }

  private:
    struct Entry {
        std::string file;
        int x = 0, y = 0, w = 0, h = 0;
        bool sheet = false;  // x/y given: a part of a larger image
        Vec2 pivot{0.5f, 0.5f};
        int slice[4] = {0, 0, 0, 0};
    };
    void loadManifest();
    struct File;
    const File& loadFile(const std::string& file);
    SDL_Texture* makeTexture(int w, int h, Uint32 (*pixel)(int x, int y, int w, int h),
                             bool* opaque);

    SDL_Renderer* m_renderer;
    bool m_manifestRead = false;
    float m_pixelsPerUnit = 64;
    std::unordered_map<std::string, Entry> m_manifest;
    std::unordered_map<std::string, SpriteInfo> m_sprites;
    struct File {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        bool opaque = false;
    };
    std::unordered_map<std::string, File> m_files;
    SDL_Texture* m_placeholder = nullptr;
};

}  // namespace nl
