#pragma once
// LevelCatalogue: which levels the game has, in which world and order, and where each keeps its
// progress. Read from the asset folder's "levels.json" (the numbered worlds) and its "packs"
// folder (a folder of one's own level scenes is a pack, a world of its own after the numbered
// ones). A level is found by its scene name: "48" for a numbered level, "<pack>:<map>" in a pack.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nl {

struct CatalogueLevel {
    std::string scene;  // the scene name the level loads as
    int number = 0;     // a numbered level's number; 0 in a pack
    int world = 0;      // 1-based index into the catalogue's worlds
    int position = 0;   // 1-based place within its world
};

struct CatalogueWorld {
    std::string pack;         // the pack's name; empty for a numbered world
    std::string unlockKey;    // int: how many of its levels are open; size + 1 once all are done
    std::string folder;       // a pack's folder, where its scene files lie
    std::vector<int> levels;  // indices into LevelCatalogue::levels(), in play order
    // The shipped world (1..3) whose music and coin worth the world plays with.
    int style = 1;
};

class LevelCatalogue {
  public:
    static constexpr int kShippedWorlds = 3;
    static constexpr int kShippedPerWorld = 45;
    static constexpr const char* kFile = "levels.json";
    static constexpr const char* kPacksFolder = "packs";

    // The catalogue of the current asset folder, read at first use and again when the asset
    // folder changes. A broken file gives the shipped three worlds of 45, said once; a folder
    // without the file (a test's, a tool's) holds them too.
    static const LevelCatalogue& get();
    // Reads the asset folder again (after its files changed).
    static void reload();

    // The three worlds of 45 levels, scenes "1" to "135".
    static LevelCatalogue shipped();
    // The numbered worlds from a catalogue text; nullopt with `why` when it cannot be used.
    static std::optional<LevelCatalogue> fromText(const std::string& text, std::string& why);
    // Adds every pack found under `folder` as a world; a broken pack is skipped with a log line.
    void addPacks(const std::string& folder);

    // A pack name (or a map name in a pack) that can name keys and files: 1 to 40 of A-Z a-z
    // 0-9 _ -. Nothing else, so it can never reach outside its folder or into another's key.
    static bool isPlainName(std::string_view name);

    const CatalogueLevel* find(std::string_view scene) const;
    const CatalogueLevel* numbered(int number) const;
    const std::vector<CatalogueLevel>& levels() const { return m_levels; }
    const std::vector<CatalogueWorld>& worlds() const { return m_worlds; }
    const CatalogueWorld* worldOf(const CatalogueLevel& level) const;
    int worldSize(int world) const;
    int numberedWorlds() const { return m_numberedWorlds; }
    int numberedCount() const;
    const CatalogueLevel* at(int world, int position) const;

    // The scene played after `level`: the next of its world, then the first of the next
    // numbered world; "Main" (home) after a world's last level in a pack and after the last.
    std::string nextScene(const CatalogueLevel& level) const;
    // Where the level keeps its best score and its best run. Numbered levels keep the keys
    // saves have always had ("Level<N>Score"); a pack level's keys name its pack and map.
    std::string scoreKey(const CatalogueLevel& level) const;
    std::string ghostKey(const CatalogueLevel& level) const;
    // The file of a pack level's scene; nullopt for scenes of the asset folder.
    std::optional<std::string> sceneFile(std::string_view scene) const;

  private:
    void addWorld(CatalogueWorld world, const std::vector<int>& numbers);
    std::vector<CatalogueLevel> m_levels;
    std::vector<CatalogueWorld> m_worlds;
    int m_numberedWorlds = 0;
};

}  // namespace nl
