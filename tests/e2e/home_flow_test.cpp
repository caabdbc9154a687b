// The home scene played through the real binary: the walk over the stairs, upgrades caught up
// across restarts with the device clock, and purchases killed mid-stream.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "e2e_support.hpp"
#include "engine/store/save_store.hpp"

namespace nl {
namespace {

// Ends in a slash so that object paths can be appended directly; wrap it in std::string before
// adding a literal, since two char pointers cannot be added.
constexpr const char* kMenu = "HUD/MainMenuScreen/";

// Every run made with the same scratch folder shares s.db, so a later run continues from an
// earlier one's save. An empty input or dump leaves that option out.
std::vector<std::string> args(const test::Scratch& dir, const std::string& now,
                              const std::string& input, const std::string& dump) {
    std::vector<std::string> a = {"--headless",     "--scene", "Main", "--store",
                                  dir.path("s.db"), "--now",   now};
    if (!input.empty()) a.insert(a.end(), {"--input", input});
    if (!dump.empty()) a.insert(a.end(), {"--dump", dump});
    return a;
}

// The first start writes the defaults; then the wallet is filled.
void firstStart(const test::Scratch& dir, int coins, int gems) {
    std::string quit = dir.write("quit.txt", "5 app quit\n");
    ASSERT_EQ(test::runGame(args(dir, "2026-12-22T10:00:00Z", quit, "")), 0);
    auto store = SaveStore::open(dir.path("s.db"));
    store->setInt("Coins", coins);
    store->setInt("Gems", gems);
    // Closed before the next game process opens the same file.
    store->close();
}

// Hands back a reference, so callers keep the parsed dump in a named variable for as long as they
// read the component.
const nlohmann::json& component(const nlohmann::json& dump, const std::string& path,
                                const char* type) {
    return test::dumpComponent(dump, path, type);
}

bool active(const nlohmann::json& dump, const std::string& path) {
    return test::dumpActive(dump, path);
}

TEST(HomeFlow, TappingTheFridgeFromTheUpperFloorTakesTheStairsAndOpensIt) {
    test::Scratch dir;
    std::string in =
        dir.write("walk.txt", std::string("10 tap ") + kMenu + "House/Bank\n" +  // up to the bank
                                  "200 tap " + kMenu + "BankObject/Window/Close\n" + "210 tap " +
                                  kMenu + "House/Fridge\n");
    struct Stop {
        int frames;
        int floor;
        float x, y;
        const char* window;
    } stops[] = {
        {150, 2, 0.4f, 0.47f, "BankObject/Window"},  // arrived at the bank over the stairs
        {240, 2, -1, 0.47f, nullptr},                // heading for the top of the stairs
        {450, 1, 7.9f, -5.0f, "FridgeObject/Window"},
    };
    // Each stop replays the whole script from an empty store and cuts it off with --frames, since
    // the script has no quit of its own. The three dumps are thus snapshots of one walk at frames
    // 150, 240 and 450.
    for (const Stop& s : stops) {
        SCOPED_TRACE(s.frames);
        std::string dump = dir.path("d.json");
        std::error_code ec;
        std::filesystem::remove(dir.path("s.db"), ec);
        auto a = args(dir, "2026-12-22T10:00:00Z", in, dump);
        a.insert(a.end(), {"--frames", std::to_string(s.frames)});
        ASSERT_EQ(test::runGame(a), 0);
        auto d = test::readJson(dump);
        const auto& nav = component(d, "HUD", "HomeNavigation");
        EXPECT_EQ(nav["currentFloor"], s.floor);
        const auto* figure = test::dumpObject(d, std::string(kMenu) + "House/PlayerMain");
        ASSERT_TRUE(figure);
        // A negative x in the table means the position is not checked: at frame 240 the figure is
        // still on its way.
        if (s.x >= 0) {
            EXPECT_NEAR((*figure)["position"][0].get<float>(), s.x, 0.01);
        }
        // The lower floor's y is exactly -5, so this bound must stay inclusive or the last stop
        // would lose its height check.
        if (s.y >= -5) {
            EXPECT_NEAR((*figure)["position"][1].get<float>(), s.y, 0.01);
        }
        if (s.window) {
            EXPECT_TRUE(active(d, std::string(kMenu) + s.window));
        } else {
            EXPECT_FALSE(active(d, std::string(kMenu) + "BankObject/Window"));
            EXPECT_EQ(nav["playerMainFacing"][0], -1.0);  // walking left to the stairs
        }
    }
}

// An upgrade bought through the windows, the app quit, then started again with the clock.
TEST(HomeFlow, AnUpgradeCatchesUpAcrossRestartsAndNeverLosesTimeToTheClock) {
    test::Scratch dir;
    firstStart(dir, 150, 0);
    // The upgrade button is tapped at frame 160 because the walk to the bank takes time; the
    // window must be open by then. The script quits ten frames after the accept.
    std::string buy =
        dir.write("buy.txt", std::string("10 tap ") + kMenu + "House/Bank\n" + "160 tap " + kMenu +
                                 "BankObject/Window/UpgradeButton\n" + "170 tap " + kMenu +
                                 "UpgradeConfirmation/BankPanel/Accept\n" + "180 app quit\n");
    std::string dump = dir.path("d.json");
    ASSERT_EQ(test::runGame(args(dir, "2026-12-22T10:00:00Z", buy, dump)), 0);
    auto d = test::readJson(dump);
    // The upgrade costs 100 of the 150 coins.
    EXPECT_EQ(d["store"]["Coins"], 50);
    EXPECT_EQ(d["store"]["bIsUp"], 1);
    const float atQuit = d["store"]["bUpTimer"].get<float>();
    EXPECT_NEAR(atQuit, 7200 - 10.0 / 60, 0.05);  // bought in frame 170, quit in frame 180

    // Three frames are enough for the catch-up at start, and add only 0.05 s of play to each
    // restart.
    std::string look = dir.write("look.txt", "3 app quit\n");
    struct Restart {
        const char* what;
        const char* now;
        double away;  // seconds after the quit's stamp (10:00:03)
        int rank;
        int isUp;
    } restarts[] = {
        {"an hour later", "2026-12-22T11:00:03Z", 3600, 0, 1},
        {"the clock set back a day", "2026-12-21T11:00:03Z", 0, 0, 1},
        {"after it would have finished", "2026-12-22T14:00:03Z", 3 * 3600, 1, 0},
    };
    float remaining = atQuit;
    // The restarts run in order on one store, each building on the save before it. About 7199.8 s
    // are left at the quit; an hour away leaves about 3599.8, the clock set back takes nothing
    // off, and the last absence outlasts the rest.
    for (const Restart& r : restarts) {
        SCOPED_TRACE(r.what);
        ASSERT_EQ(test::runGame(args(dir, r.now, look, dump)), 0);
        auto s = test::readJson(dump);
        const auto& bank = component(s, std::string(kMenu) + "BankObject", "Bank");
        EXPECT_EQ(bank["savedUpgradeRank"], r.rank);
        EXPECT_EQ(s["store"]["bIsUp"], r.isUp);
        if (r.isUp) {
            remaining -= static_cast<float>(r.away);
            EXPECT_NEAR(bank["currentUpgradeTime"].get<float>(), remaining - 3.0f / 60, 0.1);
            // Taken afresh from the store, so that the frames played in one restart do not add up
            // as error in the next.
            remaining = s["store"]["bUpTimer"].get<float>();
        } else {
            EXPECT_EQ(s["store"]["bUpCap"], 1);
            EXPECT_EQ(s["store"]["bUpCost"], 600);
            EXPECT_EQ(s["store"]["bUpTime"], 10800.0);
        }
    }
}

// Two stamps a minute apart: the later one counts.
TEST(HomeFlow, TheCatchUpMeasuresFromTheLatestSave) {
    test::Scratch dir;
    firstStart(dir, 150, 0);
    // The computer's Play saves the home objects; a minute later the app quits and saves again.
    std::string in = dir.write(
        "in.txt", std::string("10 tap ") + kMenu + "House/Bank\n160 tap " + kMenu +
                      "BankObject/Window/UpgradeButton\n" + "170 tap " + kMenu +
                      "UpgradeConfirmation/BankPanel/Accept\n" + "175 tap " + kMenu +
                      "BankObject/Window/Close\n180 clock 2026-12-22T10:01:03Z\n190 app quit\n");
    std::string dump = dir.path("d.json");
    ASSERT_EQ(test::runGame(args(dir, "2026-12-22T10:00:00Z", in, dump)), 0);
    auto d = test::readJson(dump);
    const float saved = d["store"]["bUpTimer"].get<float>();
    ASSERT_EQ(
        test::runGame(args(dir, "2026-12-22T10:11:03Z", dir.write("q.txt", "1 app quit\n"), dump)),
        0);
    auto s = test::readJson(dump);
    const auto& bank = component(s, std::string(kMenu) + "BankObject", "Bank");
    // The clock jumps to 10:01:03 at frame 180 and the next start is at 10:11:03, hence 600 s.
    // Measuring from a save made before the jump would give about 660, far outside the tolerance.
    EXPECT_NEAR(bank["timeSinceLastOpenedGame"].get<float>(), 600, 0.5);
    EXPECT_NEAR(bank["currentUpgradeTime"].get<float>(), saved - 600 - 1.0f / 60, 0.5);
}

// Killed at random moments during a stream of purchases: what was paid always matches what
// is owned.
TEST(HomeFlow, AKillDuringPurchasesNeverSplitsPaymentFromItem) {
    test::Scratch dir;
    // Large enough that the stream never runs dry: its 14963 rounds would spend 74815 gems at 5 a
    // pack, and each round gains 350 coins net.
    const int coins0 = 100000, gems0 = 100000;
    std::string script = std::string("10 tap ") + kMenu + "House/Wardrobe\n" + "140 tap " + kMenu +
                         "WardrobeObject/ShopScreen/OtherButton\n";
    const std::string other =
        std::string(kMenu) + "WardrobeObject/ShopScreen/OtherSet/View/Content/";
    const std::string accept = std::string(kMenu) + "WardrobeObject/ShopScreen/Confirm/Box/Accept";
    // One round is four frames: tap Skip, accept, tap Gold, accept. Skip always comes first, which
    // the last check on the counts relies on.
    for (int f = 150; f < 60000; f += 4)
        script += std::to_string(f) + " tap " + other + "Skip/Buy\n" + std::to_string(f + 1) +
                  " tap " + accept + "\n" + std::to_string(f + 2) + " tap " + other + "Gold/Buy\n" +
                  std::to_string(f + 3) + " tap " + accept + "\n";
    std::string in = dir.write("stream.txt", script);
    int checked = 0;
#ifdef __SANITIZE_ADDRESS__
    const int slowdown = 5;  // the sanitizer build takes several times as long to reach the shop
#else
    const int slowdown = 1;
#endif
    for (int delayMs : {300, 600, 900, 1200, 1500}) {
        delayMs *= slowdown;
        SCOPED_TRACE(delayMs);
        std::error_code ec;
        // A killed run can leave the database's side files behind; removing s.db alone would let a
        // new store meet the log of the previous one.
        for (const char* ext : {"", "-wal", "-shm"})
            std::filesystem::remove(dir.path("s.db") + ext, ec);
        firstStart(dir, coins0, gems0);
        // Forked here instead of going through test::runGame, because the test needs the process
        // id to kill the game while it is still running.
        pid_t pid = fork();
        if (pid == 0) {
            std::vector<std::string> a = args(dir, "2026-12-22T10:00:00Z", in, "");
            std::vector<char*> argv;
            std::string bin = NL_BINARY;
            // These pointers refer into bin and a, which must stay alive and unchanged until
            // execv; the list has to end in a null pointer.
            argv.push_back(bin.data());
            for (auto& s : a) argv.push_back(s.data());
            argv.push_back(nullptr);
            FILE* out = std::fopen("/dev/null", "w");
            if (out) {
                dup2(fileno(out), 1);
                dup2(fileno(out), 2);
            }
            execv(bin.c_str(), argv.data());
            // Reached only if execv fails. _exit ends the child without running the test process's
            // exit handlers or flushing its copied buffers.
            _exit(127);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        // SIGKILL cannot be caught, so the game gets no chance to save on its way out and the
        // store holds just what was already written.
        kill(pid, SIGKILL);
        int status = 0;
        // Waits until the game is really gone, and reaps it, before the store is opened here.
        waitpid(pid, &status, 0);
        auto store = SaveStore::open(dir.path("s.db"));
        const int skips = store->getInt("Skip");
        // Packs are not counted in the store but derived from the gems spent, 5 each; the
        // remainder check below catches a partial payment that this division would hide.
        const int packs = (gems0 - store->getInt("Gems")) / 5;
        EXPECT_EQ((gems0 - store->getInt("Gems")) % 5, 0);
        // A skip costs 150 coins and a pack brings 500. With 3 skips and 2 packs, 99990 gems are
        // left and the coins must be 100000 - 450 + 1000 = 100550.
        EXPECT_EQ(store->getInt("Coins"), coins0 - 150 * skips + 500 * packs);
        // The kill lands either between rounds, with equal counts, or after a round's skip and
        // before its pack, with one skip more.
        EXPECT_TRUE(packs == skips || packs == skips - 1)
            << skips << " skips, " << packs << " gold packs";
        // A run killed before its first purchase passes the checks above with nothing bought, so
        // only runs that own a skip count as evidence.
        if (skips > 0) ++checked;
        store->close();
    }
    EXPECT_GT(checked, 0) << "no run got as far as a purchase before it was killed";
}

}  // namespace
}  // namespace nl
