/*
 * Plays the real game headless, one process per run, and checks how progress saved by one run
 * decides what the next one shows at home. GameAssets prepares the asset folder, ProgressionRun
 * launches the game on it, and small helpers read locks, stars and stored values from the JSON
 * dump a run leaves. Runs within a test share one store file, so their order matters: the home run
 * that fills a fresh store comes before the level or the edits.
 */
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "e2e_support.hpp"
#include "engine/store/save_store.hpp"

namespace nl {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

const fs::path kAssets = fs::path(NL_SOURCE_DIR) / "assets";

// The game's assets, with level 1 carrying the level catalogue itself, as it does when it is
// entered from home: the catalogue is kept from "Main", and this lets level 1 be played on its
// own with its recorded route.
class GameAssets {
  public:
    // Links everything except the scenes folder and 1.json. Those two must be real, because
    // writing the changed level through a link would overwrite the file in the source tree.
    explicit GameAssets(const test::Scratch& dir) : m_dir(dir.path("assets")) {
        fs::create_directories(m_dir / "scenes");
        for (auto& e : fs::directory_iterator(kAssets))
            if (e.path().filename() != "scenes")
                fs::create_symlink(e.path(), m_dir / e.path().filename());
        for (auto& e : fs::directory_iterator(kAssets / "scenes"))
            if (e.path().filename() != "1.json")
                fs::create_symlink(e.path(), m_dir / "scenes" / e.path().filename());
        std::ifstream in(kAssets / "scenes/1.json");
        json level = json::parse(in);
        level["objects"].push_back(
            {{"name", "LevelManager"}, {"components", json::array({{{"type", "LevelManager"}}})}});
        std::ofstream(m_dir / "scenes/1.json") << level.dump(1);
    }
    std::string dir() const { return m_dir.string(); }

  private:
    fs::path m_dir;
};

class ProgressionRun : public ::testing::Test {
  protected:
    ProgressionRun() : assets(scratch) {}

    // Passing extra replaces the default three-frame limit instead of adding to it, so the level
    // run, which gives only --input, sets no frame count. The store is left as it is between
    // calls.
    json run(const std::string& scene, std::vector<std::string> extra = {"--frames", "3"}) {
        const std::string dump = scratch.path("dump.json");
        std::vector<std::string> args = {"--headless", "--assets", assets.dir(), "--scene", scene,
                                         "--store",    store,      "--dump",     dump};
        args.insert(args.end(), extra.begin(), extra.end());
        EXPECT_EQ(test::runGame(args, scratch.path("run.log")), 0) << scene;
        json d = test::readJson(dump);
        EXPECT_FALSE(d.is_discarded()) << scene;
        return d;
    }
    // A missing object counts as not shown. The flag read is the object's own, so locks and stars
    // can be checked while the level select screen around them is closed.
    static bool shown(const json& d, const std::string& path) {
        const json* o = test::dumpObject(d, path);
        return o && (*o)["activeSelf"].get<bool>();
    }
    static std::string levelButton(int n) {
        // Levels count from 1, with 45 to a world and 15 to a page. Level 45 gives 44 / 45 + 1 =
        // world 1 and 44 / 15 + 1 = page 3; level 46 gives world 2, page 1.
        const int world = (n - 1) / 45 + 1, page = (n - 1) % 45 / 15 + 1;
        return "HUD/LevelSelectScreen/Background/World" + std::to_string(world) + "/Page" +
               std::to_string(page) + "/Levels/Level" + std::to_string(n);
    }
    static bool locked(const json& d, int n) { return shown(d, levelButton(n) + "/Lock"); }
    static int marks(const json& d, int n) {
        int count = 0;
        for (int s = 1; s <= 3; ++s)
            count += shown(d, levelButton(n) + "/Stars/Star" + std::to_string(s));
        return count;
    }

    // Declared first because assets and store both take their paths from it when they are built.
    test::Scratch scratch;
    GameAssets assets;
    std::string store = scratch.path("save.db");
};

TEST_F(ProgressionRun, AFreshStoreOpensLevelOneAndCompletingItOpensLevelTwo) {
    json home = run("Main");
    const json& s = home["store"];
    EXPECT_EQ(s["World1PlayerLevel"], 1);
    EXPECT_EQ(s["World2PlayerLevel"], 0);
    EXPECT_EQ(s["World3PlayerLevel"], 0);
    EXPECT_EQ(s["MusicMuted"], 1);
    EXPECT_EQ(s["SFXMuted"], 1);
    EXPECT_EQ(s["Coins"], 0);
    EXPECT_EQ(s["Beta"], 1);
    EXPECT_EQ(s["ActiveChar"], "Beta");
    EXPECT_FALSE(s.contains("Level1Score"));
    EXPECT_FALSE(locked(home, 1));
    EXPECT_TRUE(locked(home, 2));
    EXPECT_FALSE(shown(home, "HUD/LevelSelectScreen"));
    EXPECT_FALSE(shown(home, "HUD/WorldSelectScreen"));

    // Level 1 played by its recorded route to the open exit.
    json level = run("1", {"--input", (kAssets / "routes/1.input").string()});
    const json* hud = test::dumpObject(level, "HUD");
    ASSERT_NE(hud, nullptr);
    const float score = (*hud)["components"]["ScoreTracker"]["score"].get<float>();
    ASSERT_TRUE((*hud)["components"]["ScoreTracker"]["triggerOnce"].get<bool>())
        << "the route did not win";
    ASSERT_TRUE(level["store"].contains("Level1Score"));
    // The stored score drops the fraction: 712.9 would be kept as 712, so the comparison truncates
    // the same way.
    EXPECT_EQ(level["store"]["Level1Score"], static_cast<int>(score));
    EXPECT_EQ(level["store"]["World1PlayerLevel"], 2);

    // Home again: level 2 is open, 3 is not, and level 1 shows the stars of its score.
    home = run("Main");
    EXPECT_FALSE(locked(home, 2));
    EXPECT_TRUE(locked(home, 3));
    const int best = static_cast<int>(score);
    EXPECT_EQ(marks(home, 1), best >= 650 ? 3 : best >= 350 ? 2 : best >= 1 ? 1 : 0);
    EXPECT_EQ(marks(home, 2), 0);
}

TEST_F(ProgressionRun, AStoreWithoutTheWorldOneCountIsAFirstRunAgain) {
    run("Main");
    {
        // The inner block and close() let go of the store before the next game process opens it.
        auto s = SaveStore::open(store);
        s->setInt("World1PlayerLevel", 12);
        s->setInt("Coins", 900);
        s->setInt("Beta", 0);
        s->setString("ActiveChar", "Venom");
        s->setInt("Level5Score", 640);
        s->close();
    }
    json home = run("Main");
    EXPECT_EQ(home["store"]["Coins"], 900);  // not a first run
    EXPECT_EQ(home["store"]["ActiveChar"], "Venom");
    EXPECT_FALSE(locked(home, 12));

    {
        auto s = SaveStore::open(store);
        // Only this key goes. Coins are still 900 and the character still Venom at this point, so
        // the values checked next must come from the run resetting them.
        s->remove("World1PlayerLevel");
        s->close();
    }
    home = run("Main");
    const json& s = home["store"];
    EXPECT_EQ(s["World1PlayerLevel"], 1);
    EXPECT_EQ(s["Coins"], 0);
    EXPECT_EQ(s["Beta"], 1);
    EXPECT_EQ(s["ActiveChar"], "Beta");
    EXPECT_EQ(s["Level5Score"], 640);  // scores are not first-run keys
    EXPECT_TRUE(locked(home, 2));
}

}  // namespace
}  // namespace nl
