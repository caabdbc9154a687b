#include "engine/app/options.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace nl {

const char* usage() {
    return "usage: ninelives [--headless] [--scene NAME] [--frames N] [--store PATH] [--now "
           "ISO8601]\n"
           "                 [--seed N] [--input FILE] [--dump FILE] [--frame-time SECONDS]\n"
           "                 [--screenshot FILE] [--record FILE] [--assets DIR] [--map FILE]\n"
           "                 [--window WxH] [--run CODE]\n"
           "       ninelives --list-components\n";
}

std::optional<Options> parseOptions(int argc, char** argv, std::string& error) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = std::string(a) + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--scene") {
            if (!value(o.scene)) return std::nullopt;
        } else if (a == "--frames" || a == "--seed" || a == "--frame-time") {
            if (!value(v)) return std::nullopt;
            char* end = nullptr;
            if (a == "--frame-time") {
                o.frameTime = std::strtod(v.c_str(), &end);
                if (*end || !(o.frameTime > 0 && o.frameTime <= 1)) {
                    error = "--frame-time takes seconds between 0 and 1";
                    return std::nullopt;
                }
                continue;
            }
            long long n = std::strtoll(v.c_str(), &end, 10);
            if (*end || n < 0) {
                error = std::string(a) + " takes a whole number, not \"" + v + "\"";
                return std::nullopt;
            }
            if (a == "--frames")
                o.frames = n;
            else
                o.seed = static_cast<unsigned>(n);
        } else if (a == "--store") {
            if (!value(o.store)) return std::nullopt;
        } else if (a == "--now") {
            if (!value(o.now)) return std::nullopt;
        } else if (a == "--input") {
            if (!value(o.input)) return std::nullopt;
        } else if (a == "--dump") {
            if (!value(o.dump)) return std::nullopt;
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return std::nullopt;
        } else if (a == "--record") {
            if (!value(o.record)) return std::nullopt;
        } else if (a == "--window") {
            if (!value(v)) return std::nullopt;
            int w = 0, h = 0;
            char tail = 0;
            if (std::sscanf(v.c_str(), "%dx%d%c", &w, &h, &tail) != 2 || w < 160 || h < 160 ||
                w > 16384 || h > 16384) {
                error = "--window takes a size such as 2400x1080 (160 to 16384 each way), not \"" +
                        v + "\"";
                return std::nullopt;
            }
            o.windowWidth = w;
            o.windowHeight = h;
        } else if (a == "--assets") {
            if (!value(o.assets)) return std::nullopt;
        } else if (a == "--map") {
            if (!value(o.map)) return std::nullopt;
        } else if (a == "--run") {
            if (!value(o.run)) return std::nullopt;
        } else if (a == "--list-components") {
            o.listComponents = true;
        } else if (a == "--help" || a == "-h") {
            error = "";
            return std::nullopt;
        } else {
            error = "unknown option " + std::string(a);
            return std::nullopt;
        }
    }
    // A level played from its map opens the scene the map converts to (levels/maps/12.tmj: "12").
    if (!o.map.empty() && o.scene.empty()) {
        std::string_view m = o.map;
        m = m.substr(m.find_last_of('/') == std::string_view::npos ? 0 : m.find_last_of('/') + 1);
        o.scene = std::string(m.substr(0, m.find('.')));
    }
    return o;
}

std::string defaultStorePath() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::string(xdg) + "/ninelives/save.db";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/ninelives/save.db";
    return "ninelives-save.db";
}

std::string windowSizePath(const std::string& storePath) {
    std::filesystem::path p(storePath);
    return (p.has_parent_path() ? p.parent_path() / "window.txt"
                                : std::filesystem::path("window.txt"))
        .string();
}

}  // namespace nl
