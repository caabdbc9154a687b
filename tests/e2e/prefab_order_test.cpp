// A prefab's children may come in any order: components find their parts by name, so a designer
// who reorders the cat's parts, a coin's picture, a switch's faces or the home's walk targets
// changes nothing in play. Each run is played twice, once with the shipped assets and once with
// those prefabs' children reordered, and both runs must end in the same state.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e_support.hpp"

namespace nl {
namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

constexpr const char* kClock = "2026-12-22T10:00:00Z";

// The prefabs whose components look for their parts. In the world's prefabs every list of
// children is reversed: their parts are pictures and trigger areas (reordering solid bodies would
// change the physics' own order).
const std::set<std::string> kWorldPrefabs = {"Player",   "CoinBronze", "CoinSilver",
                                             "CoinGold", "DoorSwitch", "ElectricFence"};
// In a screen's prefab the order of children is also the order in which controls are drawn
// and hit, so there only parts that never overlap swap places: the empty markers the home
// figure walks to, and the world select's page entries.
const std::set<std::string> kScreenPrefabs = {"MainMenuScreen", "WorldSelectScreen"};

bool isMarker(const json& o) {
    return !o.contains("components") && !o.contains("children") && !o.contains("prefab");
}

bool isPageEntry(const json& o) {
    const std::string name = o.value("name", "");
    return name.size() == 10 && name.rfind("World", 0) == 0 && name.substr(6, 4) == "Page";
}

void reorderChildren(json& o, bool screen) {
    if (!o.is_object()) return;
    auto it = o.find("children");
    if (it == o.end() || !it->is_array()) return;
    json& children = *it;
    if (!screen) {
        std::reverse(children.begin(), children.end());
    } else {
        for (auto movable : {isMarker, isPageEntry}) {
            std::vector<size_t> slots;
            for (size_t i = 0; i < children.size(); ++i)
                if (movable(children[i])) slots.push_back(i);
            // The first movable child swaps with the last, the second with the one before it...
            for (size_t a = 0, b = slots.size(); a + 1 < b; ++a, --b)
                std::swap(children[slots[a]], children[slots[b - 1]]);
        }
    }
    for (json& c : children) reorderChildren(c, screen);
}

// The shipped assets with the prefabs above reordered: every other entry is a link to the
// original.
void writeReorderedAssets(const fs::path& to) {
    const fs::path from = fs::path(NL_SOURCE_DIR) / "assets";
    fs::create_directories(to / "prefabs");
    for (const auto& e : fs::directory_iterator(from))
        if (e.path().filename() != "prefabs")
            fs::create_symlink(e.path(), to / e.path().filename());
    for (const auto& e : fs::directory_iterator(from / "prefabs")) {
        const fs::path out = to / "prefabs" / e.path().filename();
        const std::string name = e.path().stem().string();
        const bool screen = kScreenPrefabs.count(name) > 0;
        if (!screen && !kWorldPrefabs.count(name)) {
            fs::create_symlink(e.path(), out);
            continue;
        }
        json prefab = test::readJson(e.path().string());
        ASSERT_TRUE(prefab.is_object()) << e.path();
        reorderChildren(prefab, screen);
        std::ofstream(out) << prefab.dump(1);
    }
}

// Lists of names or paths (a component's links) in a fixed order.
void sortNameLists(json& j) {
    if (j.is_array() && !j.empty() &&
        std::all_of(j.begin(), j.end(), [](const json& e) { return e.is_string(); }))
        std::sort(j.begin(), j.end());
    if (j.is_structured())
        for (json& e : j) sortNameLists(e);
}

// The end state with the order of objects and of log lines (which follow the order of children:
// the home objects each log as they start) taken out.
json endState(const std::string& dumpFile) {
    json dump = test::readJson(dumpFile);
    if (!dump.is_object()) return json();
    std::vector<std::string> objects;
    for (json& o : dump["objects"]) {
        sortNameLists(o);
        objects.push_back(o.dump());
    }
    std::sort(objects.begin(), objects.end());
    dump["objects"] = objects;
    sortNameLists(dump["log"]);
    return dump;
}

json play(const std::string& scene, const std::string& input, const std::string& assets) {
    test::Scratch dir;
    std::vector<std::string> args = {
        "--headless", "--scene", scene, "--store", dir.path("s.db"),     "--now",
        kClock,       "--input", input, "--dump",  dir.path("dump.json")};
    if (!assets.empty()) {
        args.push_back("--assets");
        args.push_back(assets);
    }
    EXPECT_EQ(test::runGame(args, dir.path("out.txt")), 0) << scene;
    return endState(dir.path("dump.json"));
}

// Levels with coins, a switch on a timer and fences, a walk through the home to a world's page
// and the shop's pages, played with the shipped prefabs and with their children reversed.
TEST(PrefabOrder, ReorderedChildrenPlayTheSame) {
    test::Scratch dir;
    const fs::path assets = dir.path("assets");
    writeReorderedAssets(assets);
    const fs::path routes = fs::path(NL_SOURCE_DIR) / "assets/routes";
    const std::string home =
        dir.write("home.input",
                  "30 tap HUD/MainMenuScreen/House/Computer\n"
                  "200 tap HUD/MainMenuScreen/ComputerObject/Window/PlayButton\n"
                  "260 tap HUD/WorldSelectScreen/WorldsScrollView/Viewport/"
                  "WorldsSet/World1Page2\n"
                  "420 app quit\n");
    const std::string shop =
        dir.write("shop.input",
                  "10 tap HUD/MainMenuScreen/House/Wardrobe\n"
                  "140 tap HUD/MainMenuScreen/WardrobeObject/ShopScreen/OtherButton\n"
                  "150 tap HUD/MainMenuScreen/WardrobeObject/ShopScreen/CharactersButton\n"
                  "200 app quit\n");
    const std::pair<std::string, std::string> runs[] = {
        {"1", (routes / "1.input").string()},
        {"105", (routes / "105.input").string()},
        {"HazardShowcase", (routes / "HazardShowcase.input").string()},
        {"Main", home},
        {"Main", shop},
    };
    for (const auto& [scene, input] : runs) {
        SCOPED_TRACE("scene " + scene);
        const json shipped = play(scene, input, "");
        const json reordered = play(scene, input, assets.string());
        ASSERT_TRUE(shipped.is_object() && reordered.is_object());
        EXPECT_EQ(shipped["store"], reordered["store"]);
        EXPECT_EQ(shipped["log"], reordered["log"]);
        EXPECT_EQ(shipped["objects"].size(), reordered["objects"].size());
        for (size_t i = 0; i < shipped["objects"].size() && i < reordered["objects"].size(); ++i)
            if (shipped["objects"][i] != reordered["objects"][i]) {
                ADD_FAILURE() << "first differing object:\n  shipped:   " << shipped["objects"][i]
                              << "\n  reordered: " << reordered["objects"][i];
                break;
            }
    }
}

}  // namespace
}  // namespace nl
