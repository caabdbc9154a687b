// Every route's end state, pinned: a change that is not meant to alter play (a faster physics
// step, a leaner loader) proves it by leaving each route's end-of-route dump byte for byte as it
// was. assets/routes/hashes.json holds a hash of each dump; after a change that is meant to alter
// play, `cmake --build build --target route_hashes` records them again. The hashes are the GCC
// builds' (optimised and Debug alike); clang rounds the ambient details' drift otherwise.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "e2e_support.hpp"

namespace nl {
namespace {

using json = nlohmann::json;

// The clock every route starts from, so the saved date-times in the dump repeat.
constexpr const char* kRouteClock = "2026-12-22T10:00:00Z";

// FNV-1a, 64 bits: enough to notice any change to a dump of a few hundred kilobytes.
std::string hashOf(const std::string& bytes) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    std::ostringstream out;
    out << std::hex << std::setw(16) << std::setfill('0') << h;
    return out.str();
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct Played {
    std::string hash;  // "" when the run or its dump failed
    std::string why;
};

Played playRoute(const std::string& scene, const std::string& route) {
    test::Scratch dir;
    const std::string dump = dir.path("dump.json");
    const int code = test::runGame({"--headless", "--scene", scene, "--store", dir.path("s.db"),
                                    "--now", kRouteClock, "--input", route, "--dump", dump},
                                   dir.path("out.txt"));
    const std::string bytes = readBytes(dump);
    if (code != 0 || bytes.empty())
        return {"", "the game exited with " + std::to_string(code) + ":\n" +
                        readBytes(dir.path("out.txt"))};
    return {hashOf(bytes), ""};
}

// Each route in assets/routes, played from a fresh store at a fixed clock, ends in the state
// whose hash was recorded beside it; every route has a hash and every hash a route.
TEST(RouteHashes, EveryRouteEndsInTheStateRecordedForIt) {
    const std::filesystem::path routes = std::filesystem::path(NL_SOURCE_DIR) / "assets/routes";
    const std::string hashFile = (routes / "hashes.json").string();
    std::vector<std::string> scenes;
    for (const auto& entry : std::filesystem::directory_iterator(routes))
        if (entry.path().extension() == ".input") scenes.push_back(entry.path().stem().string());
    std::sort(scenes.begin(), scenes.end());
    ASSERT_FALSE(scenes.empty());

    std::vector<Played> played(scenes.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool;
    for (int w = 0; w < 2; ++w)  // the machine's share for one test
        pool.emplace_back([&] {
            for (size_t i = next++; i < scenes.size(); i = next++)
                played[i] = playRoute(scenes[i], (routes / (scenes[i] + ".input")).string());
        });
    for (auto& t : pool) t.join();

    std::map<std::string, std::string> fresh;
    for (size_t i = 0; i < scenes.size(); ++i) {
        EXPECT_FALSE(played[i].hash.empty())
            << "route " << scenes[i] << " did not play to its end: " << played[i].why;
        fresh[scenes[i]] = played[i].hash;
    }

    if (const char* out = std::getenv("NL_ROUTE_HASHES"); out && *out) {
        std::ofstream(out, std::ios::binary) << json(fresh).dump(1) << "\n";
        std::cout << "wrote " << out << "\n";
        return;
    }
    const json recorded = test::readJson(hashFile);
    ASSERT_TRUE(recorded.is_object()) << hashFile << " is missing or broken; record it with "
                                      << "`cmake --build build --target route_hashes`";
    const std::string fix =
        "\nIf the change is meant to alter play, record the hashes again with "
        "`cmake --build build --target route_hashes`.";
    for (const auto& [scene, hash] : fresh) {
        if (!recorded.contains(scene)) {
            ADD_FAILURE() << "route " << scene << " has no recorded hash." << fix;
            continue;
        }
        EXPECT_EQ(recorded[scene].get<std::string>(), hash)
            << "route " << scene << " (assets/routes/" << scene
            << ".input) ends in another state than the one recorded." << fix;
    }
    for (const auto& [scene, hash] : recorded.items())
        EXPECT_TRUE(fresh.count(scene)) << "a hash is recorded for " << scene
                                        << ", which has no route in assets/routes." << fix;
}

}  // namespace
}  // namespace nl
