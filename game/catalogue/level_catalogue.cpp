/*
 * Builds the list of levels and worlds and answers lookups on it by scene, number or place. The
 * first get() turns the catalogue text, or the built-in worlds, into numbered worlds and then
 * appends one world for each accepted pack; the result is kept in a function-local static until
 * the asset folder changes or reload() is called. Worlds refer to levels by index and levels to
 * worlds by 1-based number, so both vectors only grow, in step. Numbered worlds must go in before
 * packs, because the lookups take worlds 1 to m_numberedWorlds as the numbered ones.
 */
#include "game/catalogue/level_catalogue.hpp"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "engine/core/engine.hpp"
#include "engine/core/files.hpp"
#include "engine/core/json_text.hpp"
#include "engine/core/log.hpp"

namespace nl {

namespace {
constexpr const char* kHome = "Main";
constexpr int kMaxNumber = 99999;           // far beyond any catalogue, well inside a key
constexpr size_t kMaxLevelsPerWorld = 999;  // a world's count is kept in one int
constexpr size_t kMaxPackLevels = 200;
constexpr size_t kMaxPlainName = 40;
constexpr uintmax_t kMaxSceneBytes = 16u << 20;  // a scene file; the longest shipped is ~200 KB

// The key follows the world's place in the list, not its levels: the second world gives
// "World2PlayerLevel". Moving a world within the catalogue text therefore makes it read the count
// saved for another one.
std::string numberedWorldKey(int world) { return "World" + std::to_string(world) + "PlayerLevel"; }

// Map names in the order a designer numbers them: "2" before "10", then by text.
bool mapOrder(const std::string& a, const std::string& b) {
    // Both names have passed isPlainName, so they are not empty and hold plain ASCII, which
    // isdigit needs.
    const bool da = std::all_of(a.begin(), a.end(), ::isdigit);
    const bool db = std::all_of(b.begin(), b.end(), ::isdigit);
    // For digits alone the shorter name is the smaller number, and at equal length text order is
    // number order: "9", "10", "11". With leading zeros length still decides, so "002" comes after
    // "10".
    if (da && db && a.size() != b.size()) return a.size() < b.size();
    // Names made of digits come before all others: "12" before "1b".
    if (da != db) return da;
    return a < b;
}

struct Cached {
    std::string dir;
    bool read = false;
    LevelCatalogue catalogue;
};
// A static inside a function is built at its first use, so it is ready even if something asks for
// the catalogue while other globals are still being set up.
Cached& cached() {
    static Cached c;
    return c;
}
}  // namespace

bool LevelCatalogue::isPlainName(std::string_view name) {
    if (name.empty() || name.size() > kMaxPlainName) return false;
    // The ranges are spelled out so that the locale has no say. Neither ':' nor '.' nor '/' gets
    // through, which is what lets "<pack>:<map>" be split at its first colon and keeps the parts
    // of a save key apart.
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-';
    });
}

LevelCatalogue LevelCatalogue::shipped() {
    LevelCatalogue c;
    for (int w = 0; w < kShippedWorlds; ++w) {
        std::vector<int> numbers;
        // World w = 1, the second one, gets 1 * 45 + 1 = 46 up to 90.
        for (int p = 1; p <= kShippedPerWorld; ++p) numbers.push_back(w * kShippedPerWorld + p);
        CatalogueWorld world;
        world.style = w + 1;
        c.addWorld(std::move(world), numbers);
    }
    return c;
}

// Appends a numbered world with its levels. The caller has already refused duplicate and
// out-of-range numbers; nothing is checked here.
void LevelCatalogue::addWorld(CatalogueWorld world, const std::vector<int>& numbers) {
    const int index = static_cast<int>(m_worlds.size()) + 1;
    if (world.pack.empty()) {
        world.unlockKey = numberedWorldKey(index);
        m_numberedWorlds = index;
    }
    int position = 0;
    for (int n : numbers) {
        CatalogueLevel l;
        l.number = n;
        l.scene = std::to_string(n);
        l.world = index;
        l.position = ++position;
        // An index rather than a pointer, as m_levels may move its elements while it grows. It is
        // taken before the push, so it names the level about to be added.
        world.levels.push_back(static_cast<int>(m_levels.size()));
        m_levels.push_back(std::move(l));
    }
    m_worlds.push_back(std::move(world));
}

// All or nothing: the first mistake in any world drops the whole text, and `why` names the place
// for the log line in get().
std::optional<LevelCatalogue> LevelCatalogue::fromText(const std::string& text, std::string& why) {
    auto doc = parseJsonText(text, why);
    if (!doc) return std::nullopt;
    // Points into *doc, so doc has to outlive the loop over the worlds.
    const nlohmann::json* worlds =
        doc->is_object() && doc->contains("worlds") ? &(*doc)["worlds"] : nullptr;
    if (!worlds || !worlds->is_array() || worlds->empty()) {
        why = "it has no \"worlds\" list";
        return std::nullopt;
    }
    LevelCatalogue c;
    // Shared by all worlds, not one set for each: a level's score key and its lookup go by number
    // alone, so a number listed twice would share one best score.
    std::set<int> seen;
    int w = 0;
    for (const auto& entry : *worlds) {
        ++w;
        const std::string where = "world " + std::to_string(w);
        if (!entry.is_object() || !entry.contains("levels") || !entry["levels"].is_array()) {
            why = where + " has no \"levels\" list";
            return std::nullopt;
        }
        std::vector<int> numbers;
        // A level is its number; [A, B] stands for the numbers A to B.
        auto add = [&](long long n) {
            if (!seen.insert(static_cast<int>(n)).second) {
                why = where + " lists level " + std::to_string(n) + ", which is listed already";
                return false;
            }
            numbers.push_back(static_cast<int>(n));
            // The number is already in the list when this is tested, so 999 levels pass and the
            // 1000th fails. The comma expression stores the reason and then yields false.
            return numbers.size() <= kMaxLevelsPerWorld ||
                   (why =
                        where + " has more than " + std::to_string(kMaxLevelsPerWorld) + " levels",
                    false);
        };
        for (const auto& item : entry["levels"]) {
            if (auto n = jsonInt(item, 1, kMaxNumber)) {
                if (!add(*n)) return std::nullopt;
            } else if (item.is_array() && item.size() == 2 && jsonInt(item[0], 1, kMaxNumber) &&
                       jsonInt(item[1], 1, kMaxNumber) &&
                       *jsonInt(item[0], 1, kMaxNumber) <= *jsonInt(item[1], 1, kMaxNumber)) {
                // Both ends count: [46, 90] adds 45 levels and [7, 7] adds one. A range that runs
                // backwards, such as [9, 3], fails the test above and is reported as a bad entry.
                for (long long k = *jsonInt(item[0], 1, kMaxNumber);
                     k <= *jsonInt(item[1], 1, kMaxNumber); ++k)
                    if (!add(k)) return std::nullopt;
            } else {
                why = where + " lists " + item.dump() + "; a level is a number from 1 to " +
                      std::to_string(kMaxNumber) + " or a range [first, last]";
                return std::nullopt;
            }
        }
        if (numbers.empty()) {
            why = where + " has no levels";
            return std::nullopt;
        }
        CatalogueWorld world;
        // Without a "style" the first three worlds take their own number and each later one takes
        // 3.
        const auto style = entry.contains("style") ? jsonInt(entry["style"], 1, kShippedWorlds)
                                                   : std::optional<long long>(std::min(w, 3));
        if (!style) {
            why =
                where + ": \"style\" is the shipped world (1 to 3) whose music and coins it takes";
            return std::nullopt;
        }
        world.style = static_cast<int>(*style);
        c.addWorld(std::move(world), numbers);
    }
    return c;
}

void LevelCatalogue::addPacks(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Having no packs folder is an ordinary case: the error code overload returns false instead of
    // throwing, and nothing is logged.
    if (!fs::is_directory(folder, ec)) return;
    std::vector<fs::path> packs;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec)) packs.push_back(it->path());
    // A directory is listed in no promised order; sorting gives the packs the same world numbers
    // on each run as long as the folders stay the same.
    std::sort(packs.begin(), packs.end());
    for (const fs::path& dir : packs) {
        const std::string name = dir.filename().string();
        if (!isPlainName(name)) {
            Log::line("Level pack \"" + name +
                      "\" skipped: a pack's folder name is 1 to 40 letters, digits, _ or -.");
            continue;
        }
        std::vector<std::string> maps;
        bool broken = false;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            // Other files may lie in a pack and are passed over. The match is exact, so ".JSON" is
            // passed over too.
            if (it->path().extension() != ".json") continue;
            const std::string map = it->path().stem().string();
            // Kept apart from ec, which has to go on telling whether the listing itself failed.
            // When the size cannot be read, file_size gives the largest uintmax_t, so the file is
            // refused as too big.
            std::error_code sizeError;
            // Symbolic links are not followed: a pack's scenes lie in its own folder.
            if (!isPlainName(map) || !it->is_regular_file(sizeError) || it->is_symlink() ||
                it->file_size(sizeError) > kMaxSceneBytes) {
                Log::line("Level pack \"" + name + "\" skipped: " + it->path().filename().string() +
                          " is not a level scene (a plain name, a file of at most 16 MB).");
                broken = true;
                break;
            }
            maps.push_back(map);
        }
        // A scene that is no scene at all is found now, not when the player taps its level.
        for (const std::string& map : maps) {
            if (broken) break;
            std::string text, why;
            // The parsed scene is thrown away; this pass only proves that the file can be read and
            // has an "objects" list.
            const auto doc = readFile((dir / (map + ".json")).string(), text)
                                 ? parseJsonText(text, why)
                                 : std::nullopt;
            if (!doc || !doc->is_object() || !doc->contains("objects") ||
                !(*doc)["objects"].is_array()) {
                Log::line("Level pack \"" + name + "\" skipped: " + map +
                          ".json is not a level scene (" +
                          (why.empty() ? "no \"objects\" list" : why) + ").");
                broken = true;
            }
        }
        if (broken) continue;
        // Here ec holds the outcome of listing this pack's folder. A listing that stopped halfway
        // refuses the pack, rather than giving a world with some of its maps missing.
        if (ec || maps.empty() || maps.size() > kMaxPackLevels) {
            Log::line("Level pack \"" + name + "\" skipped: it holds " +
                      (ec ? std::string("a folder that cannot be read")
                          : std::to_string(maps.size()) + " level scenes (1 to " +
                                std::to_string(kMaxPackLevels) + " N.json files)") +
                      ".");
            continue;
        }
        std::sort(maps.begin(), maps.end(), mapOrder);
        CatalogueWorld world;
        world.pack = name;
        world.folder = dir.string();
        world.unlockKey = "Pack." + name + ".Open";
        // Counts on from the numbered worlds and earlier packs, as addWorld does, but leaves
        // m_numberedWorlds alone; nextScene tells a pack by that.
        const int index = static_cast<int>(m_worlds.size()) + 1;
        int position = 0;
        for (const std::string& map : maps) {
            // The number stays 0, which marks a pack level for numbered(), scoreKey() and
            // ghostKey().
            CatalogueLevel l;
            l.scene = name + ":" + map;
            l.world = index;
            l.position = ++position;
            world.levels.push_back(static_cast<int>(m_levels.size()));
            m_levels.push_back(std::move(l));
        }
        m_worlds.push_back(std::move(world));
    }
}

// The returned object stays in place, but a later call that reads again replaces its contents, so
// level and world pointers taken from it must not be kept across a reload or a change of asset
// folder.
const LevelCatalogue& LevelCatalogue::get() {
    Cached& c = cached();
    const std::string dir = Engine::assetDir();
    if (c.read && c.dir == dir) return c.catalogue;
    c.read = true;
    c.dir = dir;
    const std::string file = dir + "/" + kFile;
    std::string text, why;
    std::optional<LevelCatalogue> read;
    // A folder without the file (a test's, a tool's) holds the shipped worlds.
    if (!readFile(file, text))
        read = shipped();
    else
        read = fromText(text, why);
    if (!read) {
        Log::line("The level catalogue " + file + " cannot be used (" + why +
                  "): the game has its three worlds of 45 levels.");
        read = shipped();
    }
    // Packs are added whichever way the numbered worlds came about, so a broken catalogue text
    // does not cost the player the packs.
    read->addPacks(dir + "/" + kPacksFolder);
    c.catalogue = std::move(*read);
    return c.catalogue;
}

// Only drops the mark; the files are read at the next get().
void LevelCatalogue::reload() { cached().read = false; }

// The engine asks for pack scenes ("<pack>:<map>") here; a name without a colon never leaves
// the asset folder's scenes.
const bool kPackScenesFound = (Engine::setSceneFinder([](const std::string& name) {
                                   // The colon is looked for first, so loading an ordinary scene
                                   // does not cause the catalogue to be read.
                                   return name.find(':') == std::string::npos
                                              ? std::nullopt
                                              : LevelCatalogue::get().sceneFile(name);
                               }),
                               true);

const CatalogueLevel* LevelCatalogue::find(std::string_view scene) const {
    for (const CatalogueLevel& l : m_levels)
        if (l.scene == scene) return &l;
    return nullptr;
}

const CatalogueLevel* LevelCatalogue::numbered(int number) const {
    // Pack levels all carry number 0, so without this test 0 would find the first of them.
    if (number < 1) return nullptr;
    for (const CatalogueLevel& l : m_levels)
        if (l.number == number) return &l;
    return nullptr;
}

const CatalogueWorld* LevelCatalogue::worldOf(const CatalogueLevel& level) const {
    return level.world >= 1 && level.world <= static_cast<int>(m_worlds.size())
               ? &m_worlds[static_cast<size_t>(level.world - 1)]
               : nullptr;
}

// Gives 0 for a world that does not exist, which at() relies on to refuse a bad world without a
// test of its own.
int LevelCatalogue::worldSize(int world) const {
    return world >= 1 && world <= static_cast<int>(m_worlds.size())
               ? static_cast<int>(m_worlds[static_cast<size_t>(world - 1)].levels.size())
               : 0;
}

int LevelCatalogue::numberedCount() const {
    int count = 0;
    for (int w = 1; w <= m_numberedWorlds; ++w) count += worldSize(w);
    return count;
}

const CatalogueLevel* LevelCatalogue::at(int world, int position) const {
    if (position < 1 || position > worldSize(world)) return nullptr;
    return &m_levels[static_cast<size_t>(
        m_worlds[static_cast<size_t>(world - 1)].levels[static_cast<size_t>(position - 1)])];
}

// With the shipped worlds, level 45 has no position 46 in world 1 and leads to "46", the first of
// world 2; level 135 leads to "Main". A pack's world number is above m_numberedWorlds, so its last
// level leads home and not into the next pack.
std::string LevelCatalogue::nextScene(const CatalogueLevel& level) const {
    if (const CatalogueLevel* next = at(level.world, level.position + 1)) return next->scene;
    if (level.world < m_numberedWorlds)
        if (const CatalogueLevel* first = at(level.world + 1, 1)) return first->scene;
    return kHome;
}

// Level 48 gives "Level48Score"; map "10" of a pack "caves" gives "Pack.caves.10.Score".
std::string LevelCatalogue::scoreKey(const CatalogueLevel& level) const {
    if (level.number > 0) return "Level" + std::to_string(level.number) + "Score";
    const CatalogueWorld* w = worldOf(level);
    const std::string map = level.scene.substr(level.scene.find(':') + 1);
    return "Pack." + (w ? w->pack : std::string()) + "." + map + ".Score";
}

std::string LevelCatalogue::ghostKey(const CatalogueLevel& level) const {
    // A run code names its level by number: pack levels keep no ghost.
    return level.number > 0 ? "Level" + std::to_string(level.number) + "Ghost" : std::string();
}

// A path is built only for a scene the catalogue lists, never from the asked name alone:
// "caves:10" gives "10.json" in that pack's folder, an unknown map gives nullopt.
std::optional<std::string> LevelCatalogue::sceneFile(std::string_view scene) const {
    const CatalogueLevel* l = find(scene);
    const CatalogueWorld* w = l ? worldOf(*l) : nullptr;
    if (!w || w->pack.empty()) return std::nullopt;
    return w->folder + "/" + l->scene.substr(l->scene.find(':') + 1) + ".json";
}

}  // namespace nl
