// Rendering speed: a frame of 2,000 sprites on SDL's software renderer, the slowest renderer the
// game may meet (no GPU). Needs a display; scripts/test and the bench README run it under Xvfb.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/render/render.hpp"
#include "engine/render/sprite_atlas.hpp"

namespace {
constexpr int kSprites = 2000;
// Sprite sizes in pixels, as a level mixes them (coins and cat parts small, tiles and hazards
// a full unit of 64 pixels): drawn at their own size, which is how the art is made for 720p.
constexpr int kSizes[] = {16, 32, 32, 48, 64};
const char* const kLayers[] = {"Background", "Platforms", "Objects", "Player", "Effects"};

struct Placement {
    float x, y;
    int size;
    float rotation;
    bool mirrored;
    int layer;
};

// The same scatter for both benchmarks, over the whole 20 x 11.25 unit view; one sprite in 50
// turned and one in 50 mirrored (the cat's parts, a spinning hazard), none tinted.
std::vector<Placement> scatter() {
    std::vector<Placement> out;
    unsigned s = 12345;
    auto next = [&] {
        s = s * 1103515245u + 12345u;
        return float((s >> 8) & 0xffff) / 65535.0f;
    };
    for (int i = 0; i < kSprites; ++i)
        out.push_back({-10 + 20 * next(), -5.6f + 11.2f * next(), kSizes[i % 5],
                       i % 50 == 7 ? 360 * next() : 0, i % 50 == 31, i % 5});
    return out;
}

// A sprite folder of soft-edged discs, one image per size, with its manifest.
struct BenchSprites {
    BenchSprites() {
        dir = std::filesystem::temp_directory_path() /
              ("nl-bench-sprites-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "sprites");
        std::string manifest = R"({"pixelsPerUnit": 64, "sprites": {)";
        for (int size : {16, 32, 48, 64}) {
            SDL_Surface* s =
                SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_ARGB8888);
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    float dx = x + 0.5f - size / 2.0f, dy = y + 0.5f - size / 2.0f;
                    float edge = std::clamp(size / 2.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
                    Uint32 a = Uint32(edge * 255);
                    reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch)[x] =
                        (a << 24) | (Uint32(80 + size * 2) << 16) | (Uint32(200 - size) << 8) |
                        160u;
                }
            std::string file = "b" + std::to_string(size) + ".png";
            IMG_SavePNG(s, (dir / "sprites" / file).c_str());
            SDL_FreeSurface(s);
            manifest += std::string(size == 16 ? "" : ", ") + "\"b/" + std::to_string(size) +
                        "\": {\"file\": \"" + file + "\", \"w\": " + std::to_string(size) +
                        ", \"h\": " + std::to_string(size) + "}";
        }
        std::ofstream(dir / "sprites" / "sprites.json") << manifest << "}}";
        nl::Engine::setAssetDir(dir.string());
    }
    ~BenchSprites() {
        nl::Engine::setAssetDir("");
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir;
};

bool openWindow(benchmark::State& state, nl::Renderer& renderer) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError(
            "no DISPLAY: run under Xvfb (Xvfb :55 -screen 0 1280x720x24 & DISPLAY=:55)");
        return false;
    }
    nl::Renderer::WindowConfig config;
    config.software = true;
    config.vsync = false;
    config.title = "Nine Lives bench";
    if (!renderer.open(config)) {
        state.SkipWithError("the window does not open");
        return false;
    }
    return true;
}

// Frames per second and milliseconds per whole frame (drawing and presenting), and apart from
// those the milliseconds spent drawing: under Xvfb the present is the X server copying the
// picture, which a real screen does not pay in the same way.
void reportFrames(benchmark::State& state, double drawSeconds) {
    double frames = double(state.iterations());
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    // Shown with a unit of "s" by the library; the figure is milliseconds.
    state.counters["ms_per_frame"] = benchmark::Counter(
        frames / 1000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["draw_ms"] = frames > 0 ? drawSeconds * 1000.0 / frames : 0.0;
}

// Times one frame's drawing (flushed, as SDL batches draw calls until the present), then
// presents it.
template <class Draw>
void timedFrame(SDL_Renderer* sdl, double& drawSeconds, Draw draw) {
    Uint64 start = SDL_GetPerformanceCounter();
    draw();
    SDL_RenderFlush(sdl);
    drawSeconds +=
        double(SDL_GetPerformanceCounter() - start) / double(SDL_GetPerformanceFrequency());
    SDL_RenderPresent(sdl);
}

// The engine's way: sprite renderers on scene objects under a camera, sorted by layer and
// drawn by the Renderer system, presented to the window.
void BM_RenderSprites(benchmark::State& state) {
    nl::Log::setEcho(false);
    BenchSprites sprites;
    nl::Engine engine;
    auto& renderer = engine.addService<nl::Renderer>(engine);
    if (!openWindow(state, renderer)) return;
    engine.loadSceneFromText(
        "bench", R"({"objects": [{"name": "Camera", "components": [{"type": "Camera"}]}]})",
        "bench");
    int i = 0;
    for (const Placement& p : scatter()) {
        nl::GameObject* o = engine.createObject("Sprite");
        o->setLocalPosition({p.x, p.y, 0});
        o->setLocalScale({p.mirrored ? -1.0f : 1.0f, 1});
        o->setLocalRotation(p.rotation);
        auto* sr = o->addComponent<nl::SpriteRenderer>();
        sr->sprite = "b/" + std::to_string(p.size);
        sr->sortingLayer = kLayers[p.layer];
        sr->sortingOrder = i++ % 3;
    }
    engine.frame(1.0f / 60);  // textures made and the first frame drawn outside the timing
    double drawSeconds = 0;
    for (auto _ : state) timedFrame(renderer.sdlRenderer(), drawSeconds, [&] { renderer.draw(); });
    reportFrames(state, drawSeconds);
    engine.clear();
}
BENCHMARK(BM_RenderSprites)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor under it: the same images at the same places as straight SDL draw calls, sorted
// once beforehand, with no scene, no transforms and no sorting per frame.
void BM_RenderSprites_Baseline(benchmark::State& state) {
    nl::Log::setEcho(false);
    BenchSprites sprites;
    nl::Engine engine;
    auto& renderer = engine.addService<nl::Renderer>(engine);
    if (!openWindow(state, renderer)) return;
    SDL_Renderer* sdl = renderer.sdlRenderer();
    std::map<int, SDL_Texture*> textures;
    for (int size : {16, 32, 48, 64}) {
        std::string path =
            (sprites.dir / "sprites" / ("b" + std::to_string(size) + ".png")).string();
        SDL_Surface* s = IMG_Load(path.c_str());
        textures[size] = nl::textureFrom(sdl, s);
        SDL_FreeSurface(s);
    }
    std::vector<Placement> placements = scatter();
    std::stable_sort(placements.begin(), placements.end(),
                     [](const Placement& a, const Placement& b) { return a.layer < b.layer; });
    double drawSeconds = 0;
    for (auto _ : state) {
        timedFrame(sdl, drawSeconds, [&] {
            SDL_SetRenderDrawColor(sdl, 115, 179, 242, 255);
            SDL_RenderClear(sdl);
            for (const Placement& p : placements) {
                SDL_FRect d{std::round(640 + p.x * 64 - p.size / 2.0f),
                            std::round(360 - p.y * 64 - p.size / 2.0f), float(p.size),
                            float(p.size)};
                SDL_RenderCopyExF(sdl, textures[p.size], nullptr, &d, -p.rotation, nullptr,
                                  p.mirrored ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
            }
        });
    }
    reportFrames(state, drawSeconds);
    for (auto& [size, t] : textures) SDL_DestroyTexture(t);
}
BENCHMARK(BM_RenderSprites_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime();

// A world's backdrop as the levels show it: world 2's sky with its far and near layers, the
// camera travelling sideways so the layers scroll and their copies join somewhere on screen.
const char* const kBackdrop[] = {"bg/world2", "bg/world2_far", "bg/world2_near"};

void BM_RenderBackdrop(benchmark::State& state) {
    nl::Log::setEcho(false);
    nl::Engine::setAssetDir(NL_ASSET_DIR);
    nl::Engine engine;
    auto& renderer = engine.addService<nl::Renderer>(engine);
    if (!openWindow(state, renderer)) return;
    engine.loadSceneFromText("bench",
                             std::string(R"({"objects": [{"name": "Camera", "components": [
        {"type": "Camera", "fields": {"viewHeight": 8, "backgroundSprite": ")") +
                                 kBackdrop[0] + R"(", "backgroundLayers": [")" + kBackdrop[1] +
                                 R"(", ")" + kBackdrop[2] +
                                 R"("], "backgroundParallax": [0.15, 0.4]}}]}]})",
                             "bench");
    nl::GameObject* camera = engine.find("Camera");
    engine.frame(1.0f / 60);
    double drawSeconds = 0;
    float x = 0;
    for (auto _ : state) {
        camera->setPosition({x += 0.37f, 0, 0});
        timedFrame(renderer.sdlRenderer(), drawSeconds, [&] { renderer.draw(); });
    }
    reportFrames(state, drawSeconds);
    engine.clear();
}
BENCHMARK(BM_RenderBackdrop)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor under it: the same three pictures at the same places as straight SDL copies.
void BM_RenderBackdrop_Baseline(benchmark::State& state) {
    nl::Log::setEcho(false);
    nl::Engine engine;
    auto& renderer = engine.addService<nl::Renderer>(engine);
    if (!openWindow(state, renderer)) return;
    SDL_Renderer* sdl = renderer.sdlRenderer();
    SDL_Texture* textures[3];
    int heights[3];
    for (int i = 0; i < 3; ++i) {
        const std::string path = std::string(NL_ASSET_DIR) + "/sprites/" + kBackdrop[i] + ".png";
        SDL_Surface* s = IMG_Load(path.c_str());
        if (!s) {
            state.SkipWithError(("cannot load " + path).c_str());
            return;
        }
        heights[i] = s->h;
        bool opaque = false;
        textures[i] = nl::textureFrom(sdl, s, &opaque);
        SDL_SetTextureBlendMode(textures[i], opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_FreeSurface(s);
    }
    const float parallax[3] = {0, 0.15f, 0.4f};
    const float unit = 720.0f / 8;
    double drawSeconds = 0;
    float x = 0;
    for (auto _ : state) {
        x += 0.37f;
        timedFrame(sdl, drawSeconds, [&] {
            for (int i = 0; i < 3; ++i) {
                const float shift = std::fmod(x * unit * parallax[i], 1280.0f);
                for (float left = -shift; left < 1280; left += 1280) {
                    SDL_FRect d{left, float(720 - heights[i]), 1280, float(heights[i])};
                    SDL_RenderCopyF(sdl, textures[i], nullptr, &d);
                    if (i == 0) break;
                }
            }
        });
    }
    reportFrames(state, drawSeconds);
    for (SDL_Texture* t : textures) SDL_DestroyTexture(t);
}
BENCHMARK(BM_RenderBackdrop_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
