/*
 * Builds a home screen as JSON text and runs it in a real engine under a clock that moves only
 * when told to. The JSON helpers nest into one another, and component fields name other objects by
 * absolute path, so an object's name and place in the tree must agree with the paths that point at
 * it. HomeWorld loads that text into a new engine at construction and at each restart, while the
 * time and the store file outlive the engine. Pointers and references taken from one engine are
 * therefore dead after a restart.
 */
#pragma once
// A small home scene for the home-object tests: the menu, the four timed objects with their
// windows, a wardrobe with a shop, and a statistics object, in an engine whose store is a file
// (so that a test can quit and start again) and whose clock the test sets.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "engine/core/clock.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/store/save_store.hpp"
#include "engine/ui/ui.hpp"
#include "support.hpp"

namespace nl::test {

// The paths assume that the result is placed directly under HUD/Home with this same name. Name and
// component type are separate: the object called TVObject carries a TV component, and tests look
// it up by the name.
inline nlohmann::json homeObjectJson(const std::string& name, const std::string& type) {
    using nlohmann::json;
    // The trailing slash lets child names be appended: for "Fridge", upgradeCost becomes
    // HUD/Home/Fridge/Window/Cost.
    const std::string w = "HUD/Home/" + name + "/Window/";
    json fields = {{"mainMenu", "HUD/Home"},
                   {"objectWindow", "HUD/Home/" + name + "/Window"},
                   {"objectDescription", w + "Description"},
                   {"upgradeLocked", w + "UpgradeLocked"},
                   {"upgradeBar", w + "UpgradeBar"},
                   {"upgradeCost", w + "Cost"},
                   {"upgradeTimer", w + "UpgradeTimer"},
                   {"rankBar", w + "RankBar"},
                   {"levelNumber", w + "Level"},
                   {"cooldownLocked", w + "CooldownLocked"}};
    // Bank takes its timer and bar under other field names, yet they point at the same
    // CooldownTimer and CooldownBar children, so one window layout serves every type.
    if (type == "Bank") {
        fields["regenTimer"] = w + "CooldownTimer";
        fields["regenBar"] = w + "CooldownBar";
    } else {
        fields["cooldownTimer"] = w + "CooldownTimer";
        fields["cooldownBar"] = w + "CooldownBar";
    }
    // Just the TV gets these two fields, though the window below has the Reward and NoReward
    // children for each object, hidden.
    if (type == "TV") {
        fields["rewardWindow"] = w + "Reward";
        fields["noRewardWindow"] = w + "NoReward";
    }
    // The extra pair of braces makes components an array holding one object; with one pair fewer,
    // nlohmann would read it as a plain object.
    auto text = [](const char* n) {
        return json{{"name", n}, {"components", {{{"type", "Text"}}}}};
    };
    auto image = [](const char* n) {
        return json{{"name", n}, {"components", {{{"type", "Image"}}}}};
    };
    // The child names must match the paths set in fields above. The window starts inactive, so it
    // has to be looked up with findIncludingHidden.
    json window = {{"name", "Window"},
                   {"active", false},
                   {"children",
                    {text("Description"),
                     {{"name", "UpgradeLocked"}, {"active", false}},
                     image("UpgradeBar"),
                     text("Cost"),
                     text("UpgradeTimer"),
                     image("RankBar"),
                     text("Level"),
                     {{"name", "CooldownLocked"}, {"active", false}},
                     text("CooldownTimer"),
                     image("CooldownBar"),
                     {{"name", "Reward"}, {"active", false}},
                     {{"name", "NoReward"}, {"active", false}}}}};
    return {{"name", name},
            {"components", {{{"type", type}, {"fields", fields}}}},
            {"children", {window}}};
}

// A shop slot: its parts named as the shop reads them.
inline nlohmann::json slotJson(const std::string& name, const std::string& type, int price,
                               int amount = 0, bool gemsOnly = false) {
    using nlohmann::json;
    auto text = [](const char* n, const std::string& t) {
        return json{{"name", n}, {"components", {{{"type", "Text"}, {"fields", {{"text", t}}}}}}};
    };
    json comp = {{"type", type}};
    // Without gemsOnly the component gets no fields at all and keeps its own default.
    if (gemsOnly) comp["fields"] = {{"gemsOnly", true}};
    // Price and amount are stored as label text, so 300 becomes "300". The last child depends on
    // the type: a character slot has a Name and ignores amount, another slot has an Amount.
    json children = {
        {{"name", "Picture"}},
        {{"name", "Buy"}},
        {{"name", "Locked"}},
        text("Price", std::to_string(price)),
        {{"name", "Select"}},
        {{"name", "Selected"}},
        type == "ItemCharacter" ? text("Name", name) : text("Amount", std::to_string(amount))};
    return {{"name", name}, {"components", {comp}}, {"children", children}};
}

inline std::string homeSceneJson() {
    using nlohmann::json;
    // Slots sit two levels below their set, so Tom is at
    // HUD/Home/Shop/Characters/View/Content/Tom.
    json shop = {
        {"name", "Shop"},
        {"components",
         {{{"type", "Shop"},
           {"fields",
            {{"charactersSet", "HUD/Home/Shop/Characters"},
             {"otherSet", "HUD/Home/Shop/Other"},
             {"goldText", "HUD/Home/Shop/Gold"},
             {"gemsText", "HUD/Home/Shop/Gems"},
             {"confirmationWindow", "HUD/Home/Shop/Confirm"}}}}}},
        {"children",
         {{{"name", "Characters"},
           {"children",
            {{{"name", "View"},
              {"children",
               {{{"name", "Content"},
                 {"children",
                  {slotJson("Beta", "ItemCharacter", 0), slotJson("Tom", "ItemCharacter", 300),
                   slotJson("Venom", "ItemCharacter", 10)}}}}}}}}},
          {{"name", "Other"},
           {"children",
            {{{"name", "View"},
              {"children",
               {{{"name", "Content"},
                 {"children",
                  {slotJson("Gold", "ItemOther", 5, 500, true),
                   slotJson("Skip", "ItemOther", 150)}}}}}}}}},
          {{"name", "Gold"}, {"components", {{{"type", "Text"}}}}},
          {{"name", "Gems"}, {"components", {{{"type", "Text"}}}}},
          {{"name", "Confirm"},
           {"active", false},
           {"children",
            {{{"name", "Box"},
              {"children", {{{"name", "Question"}, {"components", {{{"type", "Text"}}}}}}}}}}}}}};
    json menu = {
        {"name", "Home"},
        {"components",
         {{{"type", "MainMenu"},
           {"fields",
            {{"confirmationWindow", "HUD/Home/Confirm"},
             {"adConfirmationWindow", "HUD/Home/AdConfirm"},
             {"catBed", "HUD/Home/CatBed"},
             {"fridge", "HUD/Home/Fridge"},
             {"bank", "HUD/Home/Bank"},
             {"tv", "HUD/Home/TVObject"},
             {"wardrobe", "HUD/Home/Wardrobe"},
             {"optionsWindow", "HUD/Home/Options"},
             {"shop", "HUD/Home/Shop"}}}}}},
        {"children",
         {{{"name", "Confirm"},
           {"active", false},
           {"children", {{{"name", "Title"}}, {{"name", "BankPanel"}, {"active", false}}}}},
          {{"name", "AdConfirm"}, {"active", false}},
          {{"name", "Options"}, {"active", false}},
          homeObjectJson("Bank", "Bank"),
          homeObjectJson("CatBed", "CatBed"),
          homeObjectJson("Fridge", "Fridge"),
          homeObjectJson("TVObject", "TV"),
          {{"name", "Wardrobe"},
           {"components",
            {{{"type", "Wardrobe"},
              {"fields",
               {{"mainMenu", "HUD/Home"},
                {"objectWindow", "HUD/Home/Shop"},
                {"shopScreen", "HUD/Home/Shop"}}}}}}},
          shop}}};
    // HUD has to be a root with Home directly inside it, or none of the HUD/Home paths above would
    // resolve.
    json scene = {{"objects",
                   {{{"name", "PlayerCanvas"}, {"components", {{{"type", "PlayerCanvas"}}}}},
                    {{"name", "HUD"}, {"children", {menu}}}}}};
    return scene.dump();
}

// An engine over a store file, with a settable clock; restart() quits as the app would and
// starts a fresh engine on the same file.
class HomeWorld {
  public:
    // The process id and a counter keep test processes, and worlds within one process, off each
    // other's store files. The clock source is set before start() so that the first load already
    // sees the test's time.
    explicit HomeWorld(double startNow) : m_now(startNow) {
        static int n = 0;
        m_path = (std::filesystem::temp_directory_path() /
                  ("nl-home-" + std::to_string(::getpid()) + "-" + std::to_string(n++) + ".db"))
                     .string();
        Clock::setSource([this] { return m_now; });
        start();
    }
    // The engine goes first, while its clock source is still valid and before its store file is
    // deleted. The source captures this, so it must be cleared before m_now is gone. The error
    // code keeps a missing side file from throwing.
    ~HomeWorld() {
        m_engine.reset();
        Clock::setSource(nullptr);
        std::error_code ec;
        for (const char* ext : {"", "-wal", "-shm"}) std::filesystem::remove(m_path + ext, ec);
    }
    Engine& engine() { return *m_engine; }
    SaveStore& store() { return m_engine->store(); }
    // The object and its component must both exist, as neither pointer is checked; inactive
    // objects are found too.
    template <class T>
    T& get(const std::string& path) {
        return *m_engine->findIncludingHidden(path)->getComponent<T>();
    }
    GameObject* at(const std::string& path) { return m_engine->findIncludingHidden(path); }
    std::string text(const std::string& path) { return get<Text>(path).text; }
    // Time moves on after each frame, so the first frame still sees the current time; frames(60)
    // adds about one second.
    void frames(int n = 1, float dt = 1.0f / 60) {
        for (int i = 0; i < n; ++i) {
            m_engine->frame(dt);
            m_now += dt;
        }
    }
    void advanceClock(double seconds) { m_now += seconds; }
    // Quits (every onAppQuit, the store committed and closed), lets `away` seconds pass, starts
    // again.
    void restart(double away, bool quitCleanly = true) {
        // With quitCleanly false the quit handlers are skipped, but the store is still closed
        // before the next engine opens the same file.
        if (quitCleanly) m_engine->appQuit();
        m_engine->store().close();
        m_engine.reset();
        // The time away passes while no engine exists: from 1000, restart(3600) loads the new
        // scene at 4600.
        m_now += away;
        start();
    }
    void start() {
        m_engine = std::make_unique<Engine>();
        m_engine->setStore(SaveStore::open(m_path));
        // Runs with the store in place but no scene yet. The constructor has already called
        // start() before a test can set this hook, so it first takes effect on a restart.
        if (m_beforeLoad) m_beforeLoad(*m_engine);
        EXPECT_TRUE(m_engine->loadSceneFromText("Main", homeSceneJson(), "home.json"));
    }
    std::function<void(Engine&)> m_beforeLoad;

  private:
    double m_now;
    std::string m_path;
    std::unique_ptr<Engine> m_engine;
};

}  // namespace nl::test
