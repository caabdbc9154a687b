#include <cmath>
#include <functional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "engine/app/component_list.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/loader.hpp"
#include "engine/core/log.hpp"
#include "engine/core/number_text.hpp"
#include "support.hpp"

namespace nl {

// Records every hook it gets into one shared list, to pin down the frame order.
class Probe : public Component {
  public:
    // Shared by all probes, so calls from different objects keep their order relative to each
    // other. It also outlives an engine, which is why the fixture empties it before each test.
    static inline std::vector<std::string> calls;
    std::string label = "p";
    bool startTaskOnBegin = false;
    // A scene or prefab gives this as a name or path. A path that leads nowhere makes the load
    // fail.
    Ref<GameObject> other;

    void note(const std::string& what) { calls.push_back(label + ":" + what); }
    void onCreate() override { note("create"); }
    void onBegin() override {
        // Noted before the task starts, because startTask runs the task at once up to its first
        // wait: the list reads begin, task0.
        note("begin");
        if (startTaskOnBegin) startTask(Steps());
    }
    void onFrame() override { note("frame"); }
    void onLateFrame() override { note("late"); }
    void onPhysicsStep() override { note("physics"); }
    void onDestroy() override { note("destroy"); }
    void onAppPause(bool p) override { note(p ? "pause" : "resume"); }
    void onAppQuit() override { note("quit"); }
    void Say(std::string what) { note("say " + what); }
    void Ping() { note("ping"); }
    StepTask Steps() {
        // The note comes before the wait, so step 0 runs inside onBegin and step 1 in the next
        // frame. The loop has no end of its own; the wait is what hands control back each time.
        for (int i = 0;; ++i) {
            note("task" + std::to_string(i));
            co_await nextFrame();
        }
    }
};
NL_COMPONENT(Probe) {
    r.field("label", &Probe::label)
        .field("startTaskOnBegin", &Probe::startTaskOnBegin)
        .field("other", &Probe::other);
    r.method("Say", &Probe::Say).method("Ping", &Probe::Ping);
}

// One field of each plain kind the loader sets from a value.
class Kinds : public Component {
  public:
    enum class Mode { Off, On, Auto };
    bool flag = false;
    int count = 0;
    float speed = 0;
    std::string text;
    Vec2 size;
    Vec3 at{9, 9, 9};
    Color tint{0, 0, 0, 0};
    Mode mode = Mode::Off;
};
NL_COMPONENT(Kinds) {
    r.field("flag", &Kinds::flag)
        .field("count", &Kinds::count)
        .field("speed", &Kinds::speed)
        .field("text", &Kinds::text)
        .field("size", &Kinds::size)
        .field("at", &Kinds::at)
        .field("tint", &Kinds::tint)
        .field("mode", &Kinds::mode, {"Off", "On", "Auto"});
}

// What a lower part of a game may ask of a kept service without naming its class.
class Valued {
  public:
    virtual int valueNow() const = 0;

  protected:
    ~Valued() = default;
};

// A kept service: the engine keeps the first one made and removes any later one at creation.
class Keeper : public Component, public Valued {
  public:
    int value = 0;
    int created = 0;
    void onCreate() override { ++created; }
    int valueNow() const override { return value; }
};

// Answers the same question, but is no kept service: never found as one.
class Answerer : public Component, public Valued {
  public:
    int valueNow() const override { return -1; }
};
NL_COMPONENT(Answerer) {}
NL_COMPONENT(Keeper) {
    r.field("value", &Keeper::value);
    r.keptService();
}

// One state behind two flags, as a trap keeps it: files name the flags, the code the state.
class Lamp : public Component {
  public:
    enum class State { Off, Warming, Lit };
    State state = State::Off;
    bool on() const { return state != State::Off; }
    bool ready() const { return state == State::Lit; }
    void setOn(bool v) { state = !v ? State::Off : ready() ? State::Lit : State::Warming; }
    void setReady(bool v) {
        if (on()) state = v ? State::Lit : State::Warming;
    }
};
NL_COMPONENT(Lamp) {
    r.flag("isOn", &Lamp::on, &Lamp::setOn).flag("isReady", &Lamp::ready, &Lamp::setReady);
}

namespace {

// Returns the hooks of one probe in call order, without the label: for "a", the entry "a:create"
// gives "create".
std::vector<std::string> callsOf(const std::string& label) {
    std::vector<std::string> out;
    // rfind from position 0 tests for a prefix. The colon is part of it, so label "a" does not
    // match an entry of label "ab".
    for (auto& c : Probe::calls)
        if (c.rfind(label + ":", 0) == 0) out.push_back(c.substr(label.size() + 1));
    return out;
}

class CoreTest : public ::testing::Test {
  protected:
    void SetUp() override { Probe::calls.clear(); }
    test::QuietLog quiet;
    test::TempAssets assets;
    Engine engine;
};

TEST_F(CoreTest, FrameRunsHooksInOrder) {
    ASSERT_TRUE(engine.loadSceneFromText("s", R"({"objects": [
        {"name": "A", "components": [{"type": "Probe", "fields": {"label": "a", "startTaskOnBegin": true}}]},
        {"name": "B", "components": [{"type": "Probe", "fields": {"label": "b"}}]}]})",
                                         "s.json"));
    EXPECT_EQ(Probe::calls, (std::vector<std::string>{"a:create", "b:create"}));
    Probe::calls.clear();
    engine.frame(0.02f);
    // Begin once (physics hooks wait for it); the task's first step inside onBegin; every
    // onFrame, then every onLateFrame; the task's next step waits for the next frame.
    EXPECT_EQ(Probe::calls, (std::vector<std::string>{"a:begin", "a:task0", "b:begin", "a:frame",
                                                      "b:frame", "a:late", "b:late"}));
    Probe::calls.clear();
    engine.frame(0.02f);
    EXPECT_EQ(Probe::calls, (std::vector<std::string>{"a:physics", "b:physics", "a:frame",
                                                      "b:frame", "a:task1", "a:late", "b:late"}));
}

TEST_F(CoreTest, FixedStepsFollowGameTimeAndStopAtTimeScaleZero) {
    ASSERT_TRUE(engine.loadSceneFromText(
        "s", R"({"objects": [{"name": "A", "components": [{"type": "Probe"}]}]})", "s"));
    struct Case {
        float timeScale;
        float frameTime;
        int frames;
        int physicsSteps;
    } cases[] = {
        {1.0f, 1.0f / 60, 60, 50},  // 50 steps per second of game time
        {0.5f, 1.0f / 60, 60, 25},
        {0.0f, 1.0f / 60, 60, 0},  // paused: no physics hooks at all, frames go on
        {1.0f, 0.5f, 1, 5},        // a stall is capped at 0.1 s of game time
    };
    for (const Case& c : cases) {
        Probe::calls.clear();
        engine.time().timeScale = c.timeScale;
        engine.time().fixedAccumulator = 0;
        for (int i = 0; i < c.frames; ++i) engine.frame(c.frameTime);
        auto calls = callsOf("p");
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "physics"), c.physicsSteps)
            << "time scale " << c.timeScale;
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "frame"), c.frames);
    }
    engine.time().timeScale = 0;
    float before = static_cast<float>(engine.time().time);
    engine.frame(0.1f);
    EXPECT_EQ(engine.time().deltaTime(), 0.0f);
    EXPECT_EQ(static_cast<float>(engine.time().time), before);
}

TEST_F(CoreTest, SceneLoadHappensAtFrameEndAndKeptObjectsSurvive) {
    assets.scene("one", R"({"objects": [
        {"name": "Keep", "components": [{"type": "Keeper", "fields": {"value": 7}}]},
        {"name": "Local", "components": [{"type": "Probe", "fields": {"label": "one"}}]}]})");
    assets.scene("two", R"({"objects": [
        {"name": "Keep", "components": [{"type": "Keeper", "fields": {"value": 99}}]},
        {"name": "Local2", "components": [{"type": "Probe", "fields": {"label": "two"}}]}]})");
    ASSERT_TRUE(engine.loadSceneNow("one"));
    Keeper* first = engine.service<Keeper>();
    ASSERT_NE(first, nullptr);
    engine.frame(0.02f);
    engine.loadScene("two");
    EXPECT_EQ(engine.activeSceneName(), "one");  // not yet: the load waits for the frame's end
    Probe::calls.clear();
    engine.frame(0.02f);
    EXPECT_EQ(engine.activeSceneName(), "two");
    // The old scene's frame ran in full before it went.
    EXPECT_EQ(callsOf("one"), (std::vector<std::string>{"physics", "frame", "late", "destroy"}));
    EXPECT_EQ(callsOf("two"), (std::vector<std::string>{"create"}));
    // The kept instance stays in force; the new scene's second one removed itself at creation.
    EXPECT_EQ(engine.service<Keeper>(), first);
    EXPECT_EQ(first->value, 7);
    engine.frame(0.02f);
    int keeps = 0;
    for (GameObject* r : engine.roots()) keeps += r->name() == "Keep";
    EXPECT_EQ(keeps, 1);
    EXPECT_EQ(engine.find("Local"), nullptr);
    EXPECT_NE(engine.find("Local2"), nullptr);
}

// A kept service is the first one made, wherever its scene puts it (inside a holder, as the
// game's scenes do), until it is destroyed. A second one from a later scene never becomes one:
// it goes with its object before any of its components is created. Each engine has its own.
TEST_F(CoreTest, AKeptServiceIsTheFirstOneMadeUntilItIsDestroyed) {
    assets.scene("one", R"({"objects": [{"name": "Holder", "children": [
        {"name": "Keep", "components": [{"type": "Keeper", "fields": {"value": 7}}]}]}]})");
    assets.scene("two", R"({"objects": [{"name": "Holder", "children": [
        {"name": "Keep", "components": [{"type": "Keeper", "fields": {"value": 99}},
                                        {"type": "Probe", "fields": {"label": "second"}}]}]}]})");
    EXPECT_EQ(engine.service<Keeper>(), nullptr);
    ASSERT_TRUE(engine.loadSceneNow("one"));
    Keeper* first = engine.service<Keeper>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->value, 7);
    EXPECT_EQ(first->created, 1);
    EXPECT_EQ(first->object().parent(), nullptr);

    ASSERT_TRUE(engine.loadSceneNow("two"));
    engine.frame(0.02f);
    EXPECT_EQ(engine.service<Keeper>(), first);
    EXPECT_EQ(first->value, 7);
    EXPECT_EQ(first->created, 1);
    const auto second = callsOf("second");
    EXPECT_EQ(std::count(second.begin(), second.end(), "create"), 0);
    int keeps = 0;
    for (GameObject* r : engine.roots()) keeps += r->name() == "Keep";
    EXPECT_EQ(keeps, 1);

    // Gone, it is no longer the service, and the next one made takes its place.
    engine.destroy(&first->object());
    engine.frame(0.02f);
    EXPECT_EQ(engine.service<Keeper>(), nullptr);
    ASSERT_TRUE(engine.loadSceneNow("two"));
    ASSERT_NE(engine.service<Keeper>(), nullptr);
    EXPECT_EQ(engine.service<Keeper>()->value, 99);

    // Another engine, beside this one, starts with none and makes its own.
    Engine other;
    EXPECT_EQ(other.service<Keeper>(), nullptr);
    ASSERT_TRUE(other.loadSceneNow("one"));
    ASSERT_NE(other.service<Keeper>(), nullptr);
    EXPECT_EQ(other.service<Keeper>()->value, 7);
    EXPECT_EQ(engine.service<Keeper>()->value, 99);
}

// An interface is found as the kept service that answers it, and only such a one: an ordinary
// component that answers it too is never taken for it, and a destroyed one is let go.
TEST_F(CoreTest, AnInterfaceIsAnsweredByTheKeptServiceThatImplementsIt) {
    assets.scene("plain", R"({"objects": [{"name": "A", "components": [{"type": "Answerer"}]}]})");
    assets.scene("kept", R"({"objects": [{"name": "A", "components": [{"type": "Answerer"}]},
        {"name": "Keep", "components": [{"type": "Keeper", "fields": {"value": 7}}]}]})");
    ASSERT_TRUE(engine.loadSceneNow("plain"));
    EXPECT_EQ(engine.service<Valued>(), nullptr);

    ASSERT_TRUE(engine.loadSceneNow("kept"));
    ASSERT_NE(engine.service<Valued>(), nullptr);
    EXPECT_EQ(engine.service<Valued>()->valueNow(), 7);
    EXPECT_EQ(engine.service<Valued>(), static_cast<Valued*>(engine.service<Keeper>()));

    engine.destroy(engine.find("Keep"));
    engine.frame(0.02f);
    EXPECT_EQ(engine.service<Valued>(), nullptr);
}

// A front end whose assets arrive late holds a load until its scene's files are there; the
// current scene plays on meanwhile, and a later request still wins.
TEST_F(CoreTest, ALoadGateHoldsTheRequestedLoadUntilItsSceneIsReady) {
    assets.scene("one", R"({"objects": [{"name": "A"}]})");
    assets.scene("two", R"({"objects": []})");
    assets.scene("three", R"({"objects": []})");
    ASSERT_TRUE(engine.loadSceneNow("one"));
    std::vector<std::string> asked;
    bool ready = false;
    engine.setLoadGate([&](const std::string& scene) {
        asked.push_back(scene);
        return ready || scene == "three";
    });
    engine.loadScene("two");
    for (int i = 0; i < 3; ++i) engine.frame(0.02f);
    EXPECT_EQ(engine.activeSceneName(), "one");
    EXPECT_TRUE(engine.isLoadPending());
    EXPECT_EQ(asked, (std::vector<std::string>{"two", "two", "two"}));
    ready = true;
    engine.frame(0.02f);
    EXPECT_EQ(engine.activeSceneName(), "two");
    EXPECT_FALSE(engine.isLoadPending());
    // Without a gate, loads happen at the frame's end again.
    engine.setLoadGate(nullptr);
    engine.loadScene("one");
    engine.frame(0.02f);
    EXPECT_EQ(engine.activeSceneName(), "one");
    engine.setLoadGate([](const std::string& scene) { return scene == "three"; });
    engine.loadScene("two");
    engine.frame(0.02f);
    engine.loadScene("three");
    engine.frame(0.02f);
    EXPECT_EQ(engine.activeSceneName(), "three");
    engine.setLoadGate(nullptr);
}

TEST_F(CoreTest, FindSeesShownObjectsWhileFindChildSeesHiddenOnes) {
    ASSERT_TRUE(engine.loadSceneFromText("s", R"({"objects": [
        {"name": "HUD", "children": [
            {"name": "Pause Menu", "active": false, "children": [{"name": "Resume"}]},
            {"name": "FloatingText"}]},
        {"name": "ExitDoor", "tag": "Exit", "children": [{"name": "Door"}]}]})",
                                         "s"));
    struct Case {
        const char* path;
        bool shown;   // found by Engine::find
        bool hidden;  // found by findIncludingHidden
    } cases[] = {
        {"HUD", true, true},
        {"HUD/FloatingText", true, true},
        {"FloatingText", true, false},  // a plain name is searched at any depth
        {"ExitDoor/Door", true, true},
        {"HUD/Pause Menu", false, true},
        {"HUD/Pause Menu/Resume", false, true},
        {"Resume", false, false},
        {"Nope", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine.find(c.path) != nullptr, c.shown) << c.path;
        EXPECT_EQ(engine.findIncludingHidden(c.path) != nullptr, c.hidden) << c.path;
    }
    GameObject* hud = engine.find("HUD");
    EXPECT_EQ(hud->findChild("Pause Menu/Resume")->name(), "Resume");
    EXPECT_EQ(hud->child(1)->name(), "FloatingText");
    EXPECT_EQ(hud->child(5), nullptr);
    EXPECT_EQ(engine.findWithTag("Exit")->name(), "ExitDoor");
    engine.findIncludingHidden("HUD/Pause Menu")->setActive(true);
    EXPECT_NE(engine.find("HUD/Pause Menu/Resume"), nullptr);
}

// find answers from memory while nothing changes: every change to the tree must reach it, and
// an answer never outlives its object.
TEST_F(CoreTest, FindFollowsEveryChangeToTheTree) {
    ASSERT_TRUE(engine.loadSceneFromText("s", R"({"objects": [
        {"name": "Level", "children": [{"name": "Door"}, {"name": "Lamp", "active": false}]},
        {"name": "HUD"}]})",
                                         "s"));
    GameObject* level = engine.find("Level");
    GameObject* hud = engine.find("HUD");
    struct Step {
        const char* what;
        std::function<void()> change;
        const char* path;
        std::function<GameObject*()> expected;
    };
    GameObject* made = nullptr;
    Step steps[] = {
        {"found", [] {}, "Door", [&] { return level->findChild("Door"); }},
        {"destroyed", [&] { engine.destroy(level->findChild("Door")); }, "Door",
         [] { return nullptr; }},
        {"freed at the frame's end", [&] { engine.frame(1.0f / 60); }, "Door",
         [] { return nullptr; }},
        {"made again", [&] { made = engine.createObject("Door", hud); }, "Door",
         [&] { return made; }},
        {"renamed away", [&] { made->setName("Gate"); }, "Door", [] { return nullptr; }},
        {"renamed", [] {}, "HUD/Gate", [&] { return made; }},
        {"parent hidden", [&] { hud->setActive(false); }, "Gate", [] { return nullptr; }},
        {"parent shown", [&] { hud->setActive(true); }, "Gate", [&] { return made; }},
        {"re-parented", [&] { made->setParent(level); }, "Level/Gate", [&] { return made; }},
        {"old path gone", [] {}, "HUD/Gate", [] { return nullptr; }},
        {"a hidden one shown", [&] { level->findChild("Lamp")->setActive(true); }, "Lamp",
         [&] { return level->findChild("Lamp"); }},
        {"a root destroyed", [&] { engine.destroy(hud); }, "HUD", [] { return nullptr; }},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.what);
        st.change();
        EXPECT_EQ(engine.find(st.path), st.expected());
        EXPECT_EQ(engine.find(st.path), st.expected()) << "asked twice";
    }
}

// Look-ups by type answer for base types too, skip destroyed components, and stay right when
// the same object is asked again after a change.
class BaseKind : public Component {};
// Adds nothing of its own; it is there to be found when BaseKind is asked for.
class LeafKind : public BaseKind {};
class OtherKind : public Component {};
NL_COMPONENT(BaseKind) {}
NL_COMPONENT(LeafKind) {}
NL_COMPONENT(OtherKind) {}
TEST_F(CoreTest, GetComponentFindsBaseTypesAndSkipsDestroyedOnes) {
    GameObject* o = engine.createObject("O");
    // Asked before the component exists, so a remembered "none" would show up as a failure after
    // the add.
    EXPECT_EQ(o->getComponent<Probe>(), nullptr);
    auto* probe = o->addComponent<Probe>();
    auto* keeperHolder = engine.createObject("K");
    auto* keeper = keeperHolder->addComponent<Keeper>();
    EXPECT_EQ(o->getComponent<Probe>(), probe);
    EXPECT_EQ(o->getComponent<Component>(), probe);
    EXPECT_EQ(o->getComponent<Keeper>(), nullptr);
    EXPECT_EQ(keeperHolder->getComponent<Keeper>(), keeper);
    EXPECT_EQ(keeperHolder->getComponent<Probe>(), nullptr);
    // A base type's answer for one type does not stand for another (each is asked once).
    auto* base = keeperHolder->addComponent<BaseKind>();
    EXPECT_EQ(keeperHolder->getComponent<BaseKind>(), base);
    auto* leaf = o->addComponent<LeafKind>();
    // No plain BaseKind is on this object, so the derived component answers.
    EXPECT_EQ(o->getComponent<BaseKind>(), leaf);
    EXPECT_EQ(o->getComponent<LeafKind>(), leaf);
    EXPECT_EQ(o->getComponent<OtherKind>(), nullptr);
    EXPECT_EQ(o->getComponents<Component>().size(), 2u);
    o->destroyComponent(probe);
    EXPECT_EQ(o->getComponent<Probe>(), nullptr);
    // No frame runs after the removal. The destroyed probe is passed over at once, and the next
    // match, the leaf, takes its place.
    EXPECT_EQ(o->getComponent<Component>(), leaf);
}

TEST_F(CoreTest, DelayedDestroyWaitsForGameTime) {
    ASSERT_TRUE(engine.loadSceneFromText("s", R"({"objects": [
        {"name": "Now", "components": [{"type": "Probe", "fields": {"label": "now"}}]},
        {"name": "Later", "components": [{"type": "Probe", "fields": {"label": "later"}}]}]})",
                                         "s"));
    engine.frame(0.1f);
    Ref<GameObject> later = engine.find("Later");
    engine.destroy(engine.find("Now"));
    engine.destroy(later.get(), 0.5f);
    // Marked at once: no longer found, no more hooks; freed at the end of the frame.
    EXPECT_EQ(engine.find("Now"), nullptr);
    engine.frame(0.1f);
    EXPECT_EQ(callsOf("now").back(), "destroy");
    int framesAlive = 0;
    while (later && framesAlive < 20) {
        engine.frame(0.1f);
        ++framesAlive;
    }
    EXPECT_EQ(framesAlive, 4);  // 0.5 s at 0.1 s a frame, counted from the request
    engine.time().timeScale = 0;
    ASSERT_TRUE(engine.loadSceneFromText("s2", R"({"objects": [{"name": "X"}]})", "s2"));
    engine.destroy(engine.find("X"), 0.2f);
    for (int i = 0; i < 10; ++i) engine.frame(0.1f);
    EXPECT_NE(engine.find("X"), nullptr);  // game time stands still while paused
}

TEST_F(CoreTest, InstantiateCopiesTreeAndPointsInnerReferencesAtTheCopy) {
    assets.prefab("Splat", R"({"name": "Splat", "position": [1, 2],
        "components": [{"type": "Probe", "fields": {"label": "splat", "other": "Inner"}}],
        "children": [{"name": "Inner"}]})");
    ASSERT_TRUE(engine.loadSceneFromText("s", R"({"objects": [{"name": "Mask", "position": [10, 0]},
        {"name": "Owl", "active": false, "components": [{"type": "Probe", "fields": {"label": "owl", "other": "Mask"}}]}]})",
                                         "s"));
    GameObject* mask = engine.find("Mask");
    GameObject* splat = engine.instantiatePrefab("Splat", mask);
    ASSERT_NE(splat, nullptr);
    EXPECT_EQ(splat->parent(), mask);
    EXPECT_EQ(splat->position(), Vec3(11, 2, 0));  // the prefab's placement is taken as local
    auto* probe = splat->getComponent<Probe>();
    EXPECT_EQ(probe->other.get(), splat->findChild("Inner"));
    EXPECT_EQ(callsOf("splat"), (std::vector<std::string>{"create"}));
    GameObject* owl = engine.instantiate(*engine.findIncludingHidden("Owl"));
    EXPECT_FALSE(owl->activeSelf());
    EXPECT_EQ(owl->getComponent<Probe>()->other.get(), mask);  // outside references stay
}

// Flags worked out from a state read and write like stored ones: a scene sets them in any
// order, a copy carries the state, the dump and the component list show them as bools.
TEST_F(CoreTest, FlagsWorkedOutFromAStateLoadCopyAndDumpLikeBools) {
    ASSERT_TRUE(engine.loadSceneFromText("s", R"({"objects": [
        {"name": "A", "components": [{"type": "Lamp", "fields": {"isReady": true, "isOn": true}}]},
        {"name": "B", "components": [{"type": "Lamp", "fields": {"isOn": true}}]},
        {"name": "C", "components": [{"type": "Lamp", "fields": {"isReady": true}}]}]})",
                                         "s"));
    using State = Lamp::State;
    auto stateOf = [&](const char* name) { return engine.find(name)->getComponent<Lamp>()->state; };
    EXPECT_EQ(stateOf("A"), State::Lit);
    EXPECT_EQ(stateOf("B"), State::Warming);
    EXPECT_EQ(stateOf("C"), State::Off);  // ready means nothing while off
    for (const char* name : {"A", "B", "C"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(engine.instantiate(*engine.find(name))->getComponent<Lamp>()->state,
                  stateOf(name));
    }
    const auto dump = nlohmann::json::parse(dumpState(engine));
    const auto lampOf = [&](const char* name) {
        for (auto& o : dump["objects"])
            if (o["path"] == name) return o["components"]["Lamp"];
        return nlohmann::json();
    };
    EXPECT_EQ(lampOf("A"), nlohmann::json({{"isOn", true}, {"isReady", true}, {"enabled", true}}));
    EXPECT_EQ(lampOf("B"), nlohmann::json({{"isOn", true}, {"isReady", false}, {"enabled", true}}));
    const auto listed = nlohmann::json::parse(componentListJson())["components"]["Lamp"]["fields"];
    EXPECT_EQ(listed, nlohmann::json::parse(R"([{"name": "isOn", "type": "bool", "default": false},
        {"name": "isReady", "type": "bool", "default": false}])"));
}

// The first placing of a prefab takes the objects built from its file, later ones copies of
// them: every instance is the same tree in the first load as in the next, its references inside
// itself, its overrides its own. (A copy placed by a scene load shows an object two below a
// hidden one as shown until something is shown or hidden above it, as the routes play it.)
TEST_F(CoreTest, EveryInstanceOfAPrefabIsTheSameTreeWhetherPlacedFirstOrLater) {
    assets.prefab("Lamp", R"({"name": "Lamp", "children": [
        {"name": "Shade", "active": false, "children": [{"name": "Bulb",
          "components": [{"type": "Probe", "fields": {"label": "bulb", "other": "Shade"}}],
          "children": [{"name": "Glow"}]}]},
        {"name": "Cord", "components": [{"type": "Probe", "fields": {"other": "Shade/Bulb"}}]}]})");
    const char* scene = R"({"objects": [{"prefab": "Lamp", "name": "A"},
        {"name": "Room", "active": false, "children": [{"prefab": "Lamp", "name": "B"}]},
        {"prefab": "Lamp", "name": "C", "overrides": {"Shade": {"active": true}}}]})";
    // Each object of the tree: name, active, shown, and where its probe points from the root.
    std::function<std::string(const GameObject&, const GameObject&)> describe =
        [&](const GameObject& o, const GameObject& root) {
            std::string d = (&o == &root ? std::string("root") : o.name()) +
                            (o.activeSelf() ? "+" : "-") +
                            (o.activeInHierarchy() ? "shown" : "hidden");
            if (auto* p = o.getComponent<Probe>()) {
                const GameObject* t = p->other.get();
                d += "->";
                for (; t && t != &root; t = t->parent()) d += t->name() + "<";
                d += t ? "root" : "outside";
            }
            for (auto& ch : o.children()) d += " (" + describe(*ch, root) + ")";
            return d;
        };
    auto of = [&](const char* path) {
        const GameObject* o = engine.findIncludingHidden(path);
        return o ? describe(*o, *o) : std::string("missing");
    };
    std::string first[3];
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE("load " + std::to_string(load));
        ASSERT_TRUE(engine.loadSceneFromText("s", scene, "s.json"));
        const std::string now[3] = {of("A"), of("Room/B"), of("C")};
        EXPECT_EQ(now[2].substr(0, 35), "root+shown (Shade+shown (Bulb+shown")  // its override
            << now[2];
        EXPECT_EQ(now[1].substr(0, 11), "root+hidden") << now[1];
        for (int i = 0; i < 3; ++i) {
            if (load == 0) first[i] = now[i];
            EXPECT_EQ(now[i], first[i]) << "instance " << i << " differs from the first load's";
            EXPECT_EQ(now[i].find("outside"), std::string::npos) << now[i];
        }
        engine.frame(0.02f);
    }
    GameObject* d = engine.instantiatePrefab("Lamp");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(describe(*d, *d),
              "root+shown (Shade-hidden (Bulb+hidden->Shade<root (Glow+hidden))) "
              "(Cord+shown->Bulb<Shade<root)");
}

TEST_F(CoreTest, EveryPlainFieldKindTakesItsValue) {
    ASSERT_TRUE(engine.loadSceneFromText("s", R"({"objects": [
        {"name": "A", "components": [{"type": "Kinds", "fields": {"flag": true, "count": -7,
            "speed": 2.5, "text": "hi", "size": [1, -2], "at": [3, 4], "tint": [0.5, 0.25, 1],
            "mode": "Auto"}}]},
        {"name": "B", "components": [{"type": "Kinds", "fields": {"count": 2147483647,
            "speed": 3, "at": [5, 6, 7], "tint": [1, 1, 1, 0.5], "mode": 1}}]}]})",
                                         "s.json"))
        << Log::lines().back();
    const Kinds& a = *engine.find("A")->getComponent<Kinds>();
    EXPECT_TRUE(a.flag);
    EXPECT_EQ(a.count, -7);
    EXPECT_EQ(a.speed, 2.5f);
    EXPECT_EQ(a.text, "hi");
    EXPECT_EQ(a.size, Vec2(1, -2));
    EXPECT_EQ(a.at, Vec3(3, 4, 0));                 // [x, y] leaves z at 0
    EXPECT_EQ(a.tint, (Color{0.5f, 0.25f, 1, 1}));  // [r, g, b] is opaque
    EXPECT_EQ(a.mode, Kinds::Mode::Auto);
    const Kinds& b = *engine.find("B")->getComponent<Kinds>();
    EXPECT_EQ(b.count, 2147483647);
    EXPECT_EQ(b.speed, 3.0f);  // a whole number for a float
    EXPECT_EQ(b.at, Vec3(5, 6, 7));
    EXPECT_EQ(b.tint, (Color{1, 1, 1, 0.5f}));
    EXPECT_EQ(b.mode, Kinds::Mode::On);
}

// A choice is one of its names or their places; anything else refuses the scene, naming the
// field and the names it may take.
TEST_F(CoreTest, AChoiceOutsideItsNamesIsRefused) {
    for (const char* mode : {"3", "-1", "\"Sometimes\"", "\"auto\"", "1.5", "true"}) {
        SCOPED_TRACE(mode);
        const std::string scene = std::string(R"({"objects": [{"name": "A", "components": [
            {"type": "Kinds", "fields": {"mode": )") +
                                  mode + "}}]}]}";
        EXPECT_FALSE(engine.loadSceneFromText("s", scene, "s.json"));
        EXPECT_NE(Log::lines().back().find("Kinds.mode"), std::string::npos) << Log::lines().back();
        EXPECT_NE(Log::lines().back().find("Off, On, Auto"), std::string::npos);
    }
}

// A component named for an object a prefab brought changes the prefab's own one; on an object
// of the scene's own (beside a prefab's copy or below it) each entry adds one. The first placing
// of a prefab takes the built objects, the next a copy: both alike.
TEST_F(CoreTest, AComponentNamedForAPrefabsObjectChangesItInPlace) {
    assets.prefab(
        "Lamp", R"({"name": "Lamp", "components": [{"type": "Probe", "fields": {"label": "lamp"}}],
        "children": [{"name": "Bulb", "components": [{"type": "Probe", "fields": {"label": "bulb"}}]}]})");
    assets.prefab("Stand", R"({"name": "Stand", "children": [{"prefab": "Lamp"}]})");
    const std::string twice =
        R"([{"type": "Probe", "fields": {"label": "x"}}, {"type": "Probe", "fields": {"label": "y"}}])";
    const std::string scene = R"({"objects": [
        {"prefab": "Lamp", "name": "L1", "components": [{"type": "Probe", "fields": {"label": "own"}}],
         "overrides": {"Bulb": {"components": [{"type": "Probe", "fields": {"label": "lit"}}]}},
         "children": [{"name": "Added", "components": )" +
                              twice + R"(}]},
        {"prefab": "Lamp", "name": "L2", "components": [{"type": "Probe", "fields": {"label": "own"}}]},
        {"prefab": "Stand", "overrides": {"Lamp/Bulb": {"components": [{"type": "Probe", "fields": {"label": "lit"}}]}}},
        {"name": "Plain", "components": )" +
                              twice + "}]}";
    ASSERT_TRUE(engine.loadSceneFromText("s", scene, "s.json")) << Log::lines().back();
    struct Case {
        const char* path;
        std::vector<std::string> labels;
    } cases[] = {
        {"L1", {"own"}},       {"L1/Bulb", {"lit"}},         {"L1/Added", {"x", "y"}},
        {"L2", {"own"}},       {"Stand/Lamp/Bulb", {"lit"}}, {"Stand/Lamp", {"lamp"}},
        {"Plain", {"x", "y"}},
    };
    for (const Case& c : cases) {
        const GameObject* o = engine.findIncludingHidden(c.path);
        ASSERT_NE(o, nullptr) << c.path;
        std::vector<std::string> labels;
        for (const Probe* p : o->getComponents<Probe>()) labels.push_back(p->label);
        EXPECT_EQ(labels, c.labels) << c.path;
    }
}

TEST_F(CoreTest, BrokenSceneFilesAreRefusedWithOneLineAndThePreviousSceneStays) {
    assets.prefab("Good", R"({"name": "Good"})");
    ASSERT_TRUE(engine.loadSceneFromText("old", R"({"objects": [{"name": "Old"}]})", "old.json"));
    struct Case {
        const char* json;
        std::vector<const char*> mustMention;
    } cases[] = {
        {R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Nope"}]}]}]})",
         {"bad.json", "A/B", "unknown component \"Nope\""}},
        {R"({"objects": [{"name": "A", "components": [{"type": "Probe", "fields": {"lable": "x"}}]}]})",
         {"bad.json", "\"A\"", "Probe.lable"}},
        {R"({"objects": [{"name": "A", "components": [{"type": "Probe", "fields": {"label": 5}}]}]})",
         {"bad.json", "\"A\"", "Probe.label", "expected a string"}},
        {R"({"objects": [{"name": "A", "components": [{"type": "Probe", "fields": {"other": "Ghost/Path"}}]}]})",
         {"bad.json", "\"A\"", "Probe.other", "Ghost/Path"}},
        {R"({"objects": [{"name": "A", "position": [1, "x"]}]})",
         {"bad.json", "\"A\"", "position"}},
        {R"({"objects": [{"name": "A", "prefab": "Missing"}]})", {"bad.json", "\"A\"", "Missing"}},
        {R"({"objects": [{"name": "A"}, )", {"bad.json", "not valid JSON"}},
        {R"([1, 2, 3])", {"bad.json"}},
        {"", {"bad.json", "not valid JSON"}},
    };
    for (const Case& c : cases) {
        Log::clear();
        EXPECT_FALSE(engine.loadSceneFromText("bad", c.json, "bad.json")) << c.json;
        ASSERT_EQ(Log::lines().size(), 1u) << c.json;  // the prefab line, if any, is folded in
        for (const char* m : c.mustMention)
            EXPECT_NE(Log::lines()[0].find(m), std::string::npos) << Log::lines()[0];
        EXPECT_EQ(engine.activeSceneName(), "old");
        EXPECT_NE(engine.find("Old"), nullptr);
        engine.frame(0.02f);
    }
}

TEST_F(CoreTest, MissingSceneOrUnsafeNameKeepsTheCurrentScene) {
    ASSERT_TRUE(engine.loadSceneFromText("5", R"({"objects": [{"name": "Old"}]})", "5"));
    // "136" is a proper name without a scene file, while the others are a path out of the folder,
    // an empty name and a path with a slash.
    for (const char* name : {"136", "../scenes/5", "", "a/b"}) {
        Log::clear();
        engine.loadScene(name);
        // loadScene only asks for the load, so the refusal is logged when this frame ends.
        engine.frame(0.02f);
        EXPECT_EQ(engine.activeSceneName(), "5") << name;
        EXPECT_TRUE(Log::contains("cannot be loaded")) << name;
    }
}

TEST_F(CoreTest, AppNoticesReachComponents) {
    ASSERT_TRUE(engine.loadSceneFromText(
        "s", R"({"objects": [{"name": "A", "components": [{"type": "Probe"}]}]})", "s"));
    engine.appPause(true);
    engine.appPause(false);
    engine.appQuit();
    EXPECT_EQ(callsOf("p"), (std::vector<std::string>{"create", "pause", "resume", "quit"}));
}

TEST_F(CoreTest, CallbacksInvokeMethodsByName) {
    ASSERT_TRUE(engine.loadSceneFromText(
        "s", R"({"objects": [{"name": "A", "components": [{"type": "Probe"}]}]})", "s"));
    GameObject* a = engine.find("A");
    EXPECT_TRUE(engine.invoke(a, "Probe", "Say", std::string("hi")));
    EXPECT_TRUE(engine.invoke(a, "Probe", "Say", 7));
    EXPECT_TRUE(engine.invoke(Callback{"A", "Probe", "Ping", {}, {}}));
    EXPECT_FALSE(engine.invoke(a, "Probe", "Nope"));
    EXPECT_FALSE(engine.invoke(Callback{"Ghost", "Probe", "Ping", {}, {}}));
    EXPECT_EQ(callsOf("p"), (std::vector<std::string>{"create", "say hi", "say 7", "ping"}));
}

TEST(MathTest, MoveTowardLandsExactlyOnTheGoal) {
    struct Case {
        float value, goal, maxStep, expected;
    } cases[] = {
        {0, 10, 3, 3},   {0, -10, 3, -3}, {9, 10, 3, 10},
        {10, 10, 3, 10}, {0, 10, 0, 0},   {0.1f, 0.3f, 0.2f, 0.3f},
    };
    for (const Case& c : cases) EXPECT_EQ(moveToward(c.value, c.goal, c.maxStep), c.expected);
    EXPECT_EQ(moveToward(Vec3(0, 0, 0), Vec3(3, 4, 0), 2.5f), Vec3(1.5f, 2.0f, 0));
    EXPECT_EQ(moveToward(Vec3(0, 0, 0), Vec3(3, 4, 0), 5.0f), Vec3(3, 4, 0));
    EXPECT_EQ(moveToward(Vec3(1, 1, 0), Vec3(3, 4, 0), 0.0f), Vec3(1, 1, 0));
    EXPECT_TRUE(approxEqual(Vec3(1, 1, 1), Vec3(1, 1, 1.000005f)));
    EXPECT_FALSE(approxEqual(Vec3(1, 1, 1), Vec3(1, 1, 1.00002f)));
}

// A clock gone past the four-digit years (or before them) still writes a stamp a later start
// reads back: the nearest one the text can hold.
// Numbers the game reads from texts (a price, a star quota, a level key's digits) are the whole
// text or nothing; numbers it writes are the shortest text that reads back the same.
TEST(NumberTextTest, AWholeNumberIsTheWholeTextOrNothing) {
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"12", 12},
        {"-3", -3},
        {"0", 0},
        {"", std::nullopt},
        {"12a", std::nullopt},
        {" 12", std::nullopt},
        {"1.5", std::nullopt},
        {"99999999999", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(wholeNumber(text), expected) << text;
    EXPECT_EQ(numberText(12.5f), "12.5");
    EXPECT_EQ(numberText(1500.0f), "1500");
    EXPECT_EQ(numberText(0.1f), "0.1");
}

// A clock gone past the four-digit years (or before them) still writes a stamp a later start
// reads back: the nearest one the text can hold.
TEST(ClockTest, AClockBeyondYear9999WritesAReadableStamp) {
    // Times count in seconds, so `last + 1` is already in year 10000.
    const DateTime last = *Clock::parseIso("9999-12-31T23:59:59Z");
    struct Case {
        // The factor 400.0 keeps the sum in doubles; 400 * 365 * 86400 is about 1.26e10 and would
        // overflow an int. NaN compares false with everything, so it needs a defined result too:
        // the earliest stamp.
        DateTime t;
        const char* text;
    } cases[] = {
        {last, "12/31/9999 23:59:59"},
        {last + 1, "12/31/9999 23:59:59"},
        {last + 400.0 * 365 * 86400, "12/31/9999 23:59:59"},
        {-1e18, "01/01/0001 00:00:00"},
        {std::nan(""), "01/01/0001 00:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Clock::format(c.t), c.text);
        // Whatever was written must be readable again, in the saved format and in the ISO one.
        EXPECT_TRUE(Clock::parse(Clock::format(c.t)).has_value());
        EXPECT_TRUE(Clock::parseIso(Clock::formatIso(c.t)).has_value());
    }
}

TEST(ClockTest, FormatAndParseTheSavedDateTime) {
    // The saved format puts the month first, so 03/07/2021 is the seventh of March.
    DateTime t = *Clock::parseIso("2021-03-07T18:45:02Z");
    EXPECT_EQ(Clock::format(t), "03/07/2021 18:45:02");
    struct Case {
        const char* text;
        // Days are checked against the month and the leap year: 02/29 passes in 2024 and fails in
        // 2023. Fields may have one digit but not three, and text after the time is refused.
        const char* iso;  // nullptr: no time
    } cases[] = {
        {"03/07/2021 18:45:02", "2021-03-07T18:45:02Z"},
        {"3/7/2021 8:05:02", "2021-03-07T08:05:02Z"},  // one-digit fields
        {"12/31/1999 23:59:59", "1999-12-31T23:59:59Z"},
        {"02/29/2024 00:00:00", "2024-02-29T00:00:00Z"},
        {"03/07/2021", "2021-03-07T00:00:00Z"},  // a date alone is midnight
        {"03/07/2021 18:45", "2021-03-07T18:45:00Z"},
        {" 03/07/2021 18:45:02 ", "2021-03-07T18:45:02Z"},
        {"", nullptr},
        {"garbage", nullptr},
        {"13/01/2021 00:00:00", nullptr},  // out of range
        {"02/30/2021 00:00:00", nullptr},
        {"02/29/2023 00:00:00", nullptr},
        {"01/01/2021 24:00:00", nullptr},
        {"01/01/2021 12:60:00", nullptr},
        {"01/01/2021 12:00:00 trailing", nullptr},
        {"2021-03-07T18:45:02Z", nullptr},
        {"001/01/2021 00:00:00", nullptr},
    };
    for (const Case& c : cases) {
        auto parsed = Clock::parse(c.text);
        if (!c.iso) {
            EXPECT_FALSE(parsed.has_value()) << c.text;
        } else {
            ASSERT_TRUE(parsed.has_value()) << c.text;
            // The ISO reader supplies the expected value, so the two parsers must agree to the
            // second.
            EXPECT_EQ(*parsed, *Clock::parseIso(c.iso)) << c.text;
        }
    }
    EXPECT_EQ(Clock::formatIso(*Clock::parseIso("2026-12-22T10:00:00Z")), "2026-12-22T10:00:00Z");
}

TEST(ClockTest, SourceIsInjectable) {
    Clock::setSource([] { return 1000.0; });
    EXPECT_EQ(Clock::now(), 1000.0);
    // The source is shared by the whole process, so it is put back here; otherwise later tests
    // would go on reading 1000.
    Clock::setSource(nullptr);
    EXPECT_GT(Clock::now(), 1.7e9);
}

}  // namespace
}  // namespace nl
