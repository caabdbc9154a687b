// The animator: controllers read from assets/animations/<name>.json, and the per-object state
// machine that plays them.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/files.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/json_text.hpp"
#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/time.hpp"
#include "engine/render/render.hpp"
#include "engine/ui/ui.hpp"

namespace nl {

using json = nlohmann::json;

namespace {
// A keyframe track: time, then one or two values.
struct Track {
    // Each key is {time, first value, second value}; a one-value track such as rotation leaves the
    // second at 0. readTrack lets no time go back, and both end() and at() rely on that order.
    std::vector<std::array<float, 3>> keys;
    bool empty() const { return keys.empty(); }
    float end() const { return keys.empty() ? 0 : keys.back()[0]; }
    // Holds the first key's values before the track and the last key's after it, and interpolates
    // linearly between. With rotation keys [0, 0], [0.25, 20], [0.5, 0] and t = 0.3, the third key
    // is the first not before t, f = 0.05 / 0.25 = 0.2 and the result is 20 + (0 - 20) * 0.2 = 16.
    std::array<float, 2> at(float t) const {
        if (keys.empty()) return {0, 0};
        if (t <= keys.front()[0]) return {keys.front()[1], keys.front()[2]};
        for (size_t i = 1; i < keys.size(); ++i) {
            // Two keys may share a time to make a jump: exactly at that time the earlier key's
            // value is given, and just after it the later one's.
            if (t <= keys[i][0]) {
                const auto& a = keys[i - 1];
                const auto& b = keys[i];
                float span = b[0] - a[0];
                float f = span > 0 ? (t - a[0]) / span : 1.0f;
                return {a[1] + (b[1] - a[1]) * f, a[2] + (b[2] - a[2]) * f};
            }
        }
        return {keys.back()[1], keys.back()[2]};
    }
};

// A track left empty means the part keeps its base value for that property; applyPose tests for
// this, because at() on an empty scale track would give 0, not 1.
struct PartAnim {
    std::string path;
    Track rotation, position, scale;
};

struct AnimEvent {
    float time = 0;
    std::string target;  // child path below the animator's object; empty = the object itself
    std::string component, method;
    Arg arg;
};

// The parser replaces a length of 0 or less with one worked out from the content. The order of
// `parts` matters too: m_currentParts holds the bindings under the same indices.
struct State {
    std::vector<std::string> frames;
    float fps = 8;
    bool loop = true;
    float length = 0;  // seconds; a looping state repeats over it
    std::vector<PartAnim> parts;
    std::vector<AnimEvent> events;
};

// `from` lists alternatives, while the pairs in `when` must all hold; an empty `when` holds at
// once. Names are checked against the controller when the file is parsed, so onFrame compares them
// without further checks.
struct Transition {
    bool fromAny = false;
    std::vector<std::string> from;
    std::string to;
    std::vector<std::pair<std::string, bool>> when;
    bool afterEnd = false;
};

struct ControllerError {
    std::string what;
};

// Ends the parse at the first problem. loadController catches the error and logs it, so a
// controller is taken whole or not at all.
[[noreturn]] void fail(const std::string& what) { throw ControllerError{what}; }

// Times, frame rates and poses: the largest sane value is far below this; larger ones would
// turn into infinities as they are multiplied and added.
constexpr double kMaxAnimNumber = 1e6;

// `where` names the place in the file for the error text. Since a bad value throws, callers can
// use the result without a test.
float number(const json& v, const std::string& where) {
    if (!v.is_number()) fail(where + " must be a number");
    std::optional<float> f = jsonFloat(v, kMaxAnimNumber);
    if (!f) fail(where + " is beyond \u00b11e6");
    return *f;
}

// `values` is 1 for rotation and 2 for position and scale. An empty list passes and gives an empty
// track, which poses the part just as if the track had been left out.
Track readTrack(const json& v, int values, const std::string& where) {
    if (!v.is_array()) fail(where + " must be a list of keys");
    Track t;
    float last = -1;
    for (auto& k : v) {
        // The exact size is checked before the values are read, so k[2] below exists whenever two
        // values are asked for.
        if (!k.is_array() || static_cast<int>(k.size()) != values + 1)
            fail(where + ": each key is [time" + std::string(values == 1 ? ", value]" : ", x, y]"));
        std::array<float, 3> key{number(k[0], where), number(k[1], where),
                                 values == 2 ? number(k[2], where) : 0};
        // Only a step backwards is refused; equal times pass, so a track can jump from one value
        // to another.
        if (key[0] < last) fail(where + ": key times must not go back");
        last = key[0];
        t.keys.push_back(key);
    }
    return t;
}

// The order picks the type: true stays a bool, 3 becomes an int, and a number that jsonInt does
// not take, such as 3.5, is tried as a float. Null, lists and objects give a default Arg.
Arg readArg(const json& v) {
    if (v.is_boolean()) return v.get<bool>();
    if (auto i = jsonInt(v, INT_MIN, INT_MAX)) return static_cast<int>(*i);
    if (auto f = jsonFloat(v)) return *f;
    if (v.is_string()) return v.get<std::string>();
    return {};
}

// Unlike ==, this treats a NaN as equal to an identical NaN, so such a value is not set again
// every frame, and it tells 0 from -0. It fits only plain values without padding or pointers.
template <class T>
bool sameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Logs a line once per process: a missing file or part would otherwise repeat every frame.
void logOnce(const std::string& line) {
    static std::set<std::string> said;
    if (said.insert(line).second) Log::line(line);
}
}  // namespace

// Shared between animators and const once loaded. An animator's m_current points at a State inside
// `states`, so it is valid only while m_controller keeps this object alive.
struct Animator::Controller {
    std::string name;
    std::map<std::string, bool> parameters;
    std::string initial;
    std::map<std::string, State> states;
    std::vector<Transition> transitions;
};

// The base pose is read once, when the part is first bound, and every later pose is worked out
// from it, so offsets never build up from frame to frame. Bindings live on the heap so that the
// plain pointers in m_currentParts survive growth of m_parts.
struct Animator::PartBinding {
    std::string path;
    Ref<GameObject> object;
    Vec3 basePosition;
    float baseRotation = 0;
    Vec2 baseScale{1, 1};
    bool posed = false;  // offset from its base this frame or last
};

namespace {
using Controller = Animator::Controller;

// Reads parameters, then states, then transitions, whatever their order in the file, because
// transitions are checked against the other two. Each get() follows a type test: nlohmann's own
// type exceptions are not ControllerErrors and would pass the handler in loadController.
std::shared_ptr<Controller> parseController(const std::string& name, const std::string& text) {
    std::string why;
    std::optional<json> parsed = parseJsonText(text, why);
    if (!parsed) fail(why);
    json& j = *parsed;
    if (!j.is_object()) fail("the file must hold one JSON object");
    auto c = std::make_shared<Controller>();
    c->name = name;
    for (auto& [k, v] : j.items())
        if (k != "parameters" && k != "initial" && k != "states" && k != "transitions")
            fail("unknown key \"" + k + "\"");

    if (j.contains("parameters")) {
        if (!j["parameters"].is_object()) fail("\"parameters\" must map names to true or false");
        for (auto& [k, v] : j["parameters"].items()) {
            if (!v.is_boolean()) fail("parameter \"" + k + "\" must start as true or false");
            c->parameters[k] = v.get<bool>();
        }
    }
    if (!j.contains("states") || !j["states"].is_object() || j["states"].empty())
        fail("\"states\" must map state names to states");
    for (auto& [sname, sj] : j["states"].items()) {
        std::string where = "state \"" + sname + "\"";
        if (!sj.is_object()) fail(where + " must be an object");
        State s;
        for (auto& [k, v] : sj.items()) {
            if (k == "frames") {
                if (!v.is_array()) fail(where + ": \"frames\" must be a list of sprite names");
                for (auto& f : v) {
                    if (!f.is_string()) fail(where + ": \"frames\" must be a list of sprite names");
                    s.frames.push_back(f.get<std::string>());
                }
            } else if (k == "fps") {
                s.fps = number(v, where + ": \"fps\"");
                // The rate divides the frame count when the length is worked out below, so 0
                // cannot be let through.
                if (s.fps <= 0) fail(where + ": \"fps\" must be above 0");
            } else if (k == "loop") {
                if (!v.is_boolean()) fail(where + ": \"loop\" must be true or false");
                s.loop = v.get<bool>();
            } else if (k == "length") {
                s.length = number(v, where + ": \"length\"");
            } else if (k == "parts") {
                if (!v.is_object()) fail(where + ": \"parts\" must map child paths to tracks");
                for (auto& [path, pj] : v.items()) {
                    std::string pw = where + ", part \"" + path + "\"";
                    if (!pj.is_object()) fail(pw + " must be an object");
                    PartAnim p;
                    p.path = path;
                    for (auto& [tk, tv] : pj.items()) {
                        if (tk == "rotation")
                            p.rotation = readTrack(tv, 1, pw + ": \"rotation\"");
                        else if (tk == "position")
                            p.position = readTrack(tv, 2, pw + ": \"position\"");
                        else if (tk == "scale")
                            p.scale = readTrack(tv, 2, pw + ": \"scale\"");
                        else
                            fail(pw + ": unknown track \"" + tk + "\" (rotation, position, scale)");
                    }
                    s.parts.push_back(std::move(p));
                }
            } else if (k == "events") {
                if (!v.is_array()) fail(where + ": \"events\" must be a list");
                for (auto& ej : v) {
                    // The contains() tests come first because operator[] on a non-const json
                    // object would insert a null for a missing key.
                    if (!ej.is_object() || !ej.contains("component") || !ej.contains("method") ||
                        !ej["component"].is_string() || !ej["method"].is_string())
                        fail(where + ": an event needs \"time\", \"component\" and \"method\"");
                    AnimEvent e;
                    // An event without a time gets 0 and fires in the first frame that advances
                    // the state.
                    e.time =
                        ej.contains("time") ? number(ej["time"], where + ": event \"time\"") : 0;
                    e.component = ej["component"].get<std::string>();
                    e.method = ej["method"].get<std::string>();
                    if (ej.contains("target")) {
                        if (!ej["target"].is_string())
                            fail(where + ": event \"target\" must be a child path");
                        e.target = ej["target"].get<std::string>();
                    }
                    if (ej.contains("arg")) e.arg = readArg(ej["arg"]);
                    s.events.push_back(std::move(e));
                }
            } else {
                fail(where + ": unknown key \"" + k + "\"");
            }
        }
        // Without a positive length, the state lasts as long as its longest content. Two frames at
        // 8 fps give 0.25 s, a rotation track ending at 0.5 raises that to 0.5, and an event at
        // 0.4 changes nothing. A single frame adds no time, so a still picture has length 0:
        // looping, it never wraps; not looping, it counts as ended at once.
        if (s.length <= 0) {
            float len = s.frames.size() > 1 ? static_cast<float>(s.frames.size()) / s.fps : 0;
            for (auto& p : s.parts)
                len = std::max({len, p.rotation.end(), p.position.end(), p.scale.end()});
            for (auto& e : s.events) len = std::max(len, e.time);
            s.length = len;
        }
        c->states[sname] = std::move(s);
    }
    if (j.contains("initial")) {
        if (!j["initial"].is_string()) fail("\"initial\" must name a state");
        c->initial = j["initial"].get<std::string>();
        if (!c->states.count(c->initial))
            fail("\"initial\" names no state: \"" + c->initial + "\"");
    } else {
        fail("\"initial\" must name the starting state");
    }
    if (j.contains("transitions")) {
        if (!j["transitions"].is_array()) fail("\"transitions\" must be a list");
        int n = 0;
        for (auto& tj : j["transitions"]) {
            std::string where = "transition " + std::to_string(n++);
            if (!tj.is_object()) fail(where + " must be an object");
            Transition t;
            for (auto& [k, v] : tj.items()) {
                if (k == "from") {
                    // Names are gathered first so that a single string and a list go through the
                    // same check. "Any" may stand in a list beside states, and then the transition
                    // applies from every state.
                    std::vector<std::string> from;
                    if (v.is_string())
                        from.push_back(v.get<std::string>());
                    else if (v.is_array())
                        for (auto& f : v) {
                            if (!f.is_string()) fail(where + ": \"from\" must name states");
                            from.push_back(f.get<std::string>());
                        }
                    else
                        fail(where + ": \"from\" must name a state, a list of states or \"Any\"");
                    for (auto& f : from) {
                        if (f == "Any")
                            t.fromAny = true;
                        else if (!c->states.count(f))
                            fail(where + ": \"from\" names no state: \"" + f + "\"");
                        else
                            t.from.push_back(f);
                    }
                } else if (k == "to") {
                    // The type test must come before get(), which throws on anything but a string.
                    if (!v.is_string() || !c->states.count(v.get<std::string>()))
                        fail(where + ": \"to\" must name a state");
                    t.to = v.get<std::string>();
                } else if (k == "when") {
                    if (!v.is_object())
                        fail(where + ": \"when\" must map parameters to true or false");
                    for (auto& [p, pv] : v.items()) {
                        if (!pv.is_boolean())
                            fail(where + ": \"when\" must map parameters to true or false");
                        // GetBool reads an unknown parameter as false, so a misspelt name would
                        // quietly never match, or always match when tested for false; it is
                        // refused here instead.
                        if (!c->parameters.count(p))
                            fail(where + ": \"when\" tests \"" + p +
                                 "\", which is not among \"parameters\"");
                        t.when.emplace_back(p, pv.get<bool>());
                    }
                } else if (k == "afterEnd") {
                    if (!v.is_boolean()) fail(where + ": \"afterEnd\" must be true or false");
                    t.afterEnd = v.get<bool>();
                } else {
                    fail(where + ": unknown key \"" + k + "\"");
                }
            }
            if (t.to.empty()) fail(where + ": \"to\" must name a state");
            // With neither a state nor "Any" the transition could never be taken, so the file is
            // refused.
            if (!t.fromAny && t.from.empty())
                fail(where + ": \"from\" must name a state or \"Any\"");
            c->transitions.push_back(std::move(t));
        }
    }
    return c;
}

// Controllers are shared by every animator that names them; a file that changes on disk is
// read again (tests rewrite them; an artist edits one while the game runs from a script).
std::shared_ptr<const Controller> loadController(const std::string& name) {
    struct Cached {
        std::filesystem::file_time_type stamp;
        std::shared_ptr<const Controller> controller;
    };
    // Lives as long as the process, keyed by path. Replacing an entry does not disturb animators
    // that hold the older controller, since each keeps its own shared_ptr.
    static std::map<std::string, Cached> cache;
    auto path = Engine::assetPath("animations", name, ".json");
    if (!path) {
        logOnce("Animator controller \"" + name +
                "\" is not a controller name; the animator stays without states.");
        return nullptr;
    }
    std::error_code ec;
    // The error_code form reports a missing file through `ec` instead of throwing. That result is
    // not cached, so a file that appears later is found by the next load.
    auto stamp = std::filesystem::last_write_time(*path, ec);
    if (ec) {
        logOnce("Animator controller \"" + name + "\": there is no file " + *path +
                "; the animator keeps its parameters and has no state.");
        return nullptr;
    }
    auto it = cache.find(*path);
    // Any difference in the stamp, earlier or later, causes a new read. A cached null is returned
    // as well, so a file that failed is not parsed again until it changes.
    if (it != cache.end() && it->second.stamp == stamp) return it->second.controller;
    std::string text;
    std::shared_ptr<const Controller> c;
    if (!readFile(*path, text)) {
        logOnce("Animator controller " + *path + " cannot be read; the animator has no state.");
    } else {
        try {
            c = parseController(name, text);
        } catch (const ControllerError& e) {
            // This needs no logOnce: the failure is cached below, so the line comes back only when
            // the changed file fails again.
            Log::line("Animator controller " + *path + ": " + e.what +
                      "; the animator has no state.");
        }
    }
    // Failures are stored as null along with the stamp taken before the read.
    cache[*path] = {stamp, c};
    return c;
}
}  // namespace

// ---------------------------------------------------------------- Animator

NL_COMPONENT(Animator) {
    r.field("controller", &Animator::controller)
        .field("speed", &Animator::speed)
        .method("SetTrue", &Animator::SetTrue)
        .method("SetFalse", &Animator::SetFalse);
}

// Defined here because destroying the unique_ptrs in m_parts needs the complete PartBinding, which
// the header only declares.
Animator::~Animator() = default;

// Returns m_params.end() when there is no such parameter. Remembered iterators stay valid as the
// map grows, but would dangle if an entry were erased, so entries must stay in m_params for the
// animator's life.
Animator::ParamEntry Animator::findParam(std::string_view parameter) const {
    // Literals sit a few bytes apart: the low bits of the address, folded, spread them.
    const auto at = reinterpret_cast<uintptr_t>(parameter.data());
    ParamHint& hint = m_paramHints[(at ^ (at >> 5) ^ (at >> 10)) % m_paramHints.size()];
    // The address alone is not enough, since a reused buffer may hold another text by now, so the
    // name is compared too. An unused slot has a null text, which must be ruled out before its
    // entry is touched.
    if (hint.text == parameter.data() && hint.text && hint.entry->first == parameter)
        return hint.entry;
    auto& params = const_cast<std::map<std::string, bool, std::less<>>&>(m_params);
    auto it = params.find(parameter);
    // Only finds are remembered; a name that is missing now may be added by SetBool later.
    if (it != params.end()) hint = {parameter.data(), it};
    return it;
}

// An unknown parameter is created, even if the controller does not declare it. The version goes up
// only on a real change, which lets onFrame skip the transitions when the same value is set every
// frame.
void Animator::SetBool(std::string_view parameter, bool value) {
    auto it = findParam(parameter);
    if (it == m_params.end()) {
        m_params.emplace(std::string(parameter), value);
        ++m_paramsVersion;
    } else if (it->second != value) {
        it->second = value;
        ++m_paramsVersion;
    }
}

bool Animator::GetBool(std::string_view parameter) const {
    auto it = findParam(parameter);
    return it != m_params.end() && it->second;
}

void Animator::onCreate() {
    // Noted before loading, so that a controller that fails to load is not tried again every frame
    // by onFrame.
    m_loaded = controller;
    m_controller = controller.empty() ? nullptr : loadController(controller);
    m_state.clear();
    m_stateTime = 0;
    // The cached state points into the controller just replaced, and the new one may have a state
    // of the same name, so lookUpState could not tell from the name alone that the pointer is
    // stale.
    m_current = nullptr;
    m_currentName.clear();
    m_currentParts.clear();
    // m_paramsVersion starts at 1 and only goes up, so 0 never equals it and the transitions are
    // tried on the next frame.
    m_checkedVersion = 0;
    if (!m_controller) return;
    // Parameters set before the controller arrived (by a component created earlier) win.
    for (auto& [k, v] : m_controller->parameters) m_params.try_emplace(k, v);
    ++m_paramsVersion;  // some may be new
    enter(m_controller->initial);
}

// Gives the binding for a child path, or null when there is no such child. A failed search is kept
// as well, so a child added under that path later is not picked up by this animator.
Animator::PartBinding* Animator::bind(const std::string& path) {
    for (auto& b : m_parts)
        if (b->path == path) return b->object ? b.get() : nullptr;
    auto b = std::make_unique<PartBinding>();
    b->path = path;
    if (GameObject* o = object().findChild(path)) {
        b->object = o;
        b->basePosition = o->localPosition();
        b->baseRotation = o->localRotation();
        b->baseScale = o->localScale();
    } else {
        logOnce("Animator on \"" + object().path() + "\": controller \"" + controller +
                "\" moves \"" + path + "\", which is not a child of it.");
    }
    m_parts.push_back(std::move(b));
    return m_parts.back()->object ? m_parts.back().get() : nullptr;
}

// Poses the object at once but fires no events; those at time 0 are due in the next onFrame that
// moves time on.
void Animator::enter(const std::string& state) {
    m_state = state;
    m_stateTime = 0;
    applyPose();
}

// Returns void* because State is local to this source file and the header cannot name it. The
// lookup is redone when m_state differs from the cached name, and parts are bound here, before
// applyPose moves them, so that bind reads their untouched pose.
const void* Animator::lookUpState() {
    if (!m_controller) return nullptr;
    if (m_current && m_currentName == m_state) return m_current;
    auto it = m_controller->states.find(m_state);
    m_currentName = m_state;
    m_current = it == m_controller->states.end() ? nullptr : &it->second;
    m_currentParts.clear();
    // A part without a child still takes a slot, as null, to keep the indices in step with the
    // state's parts.
    if (m_current)
        for (const PartAnim& p : it->second.parts) m_currentParts.push_back(bind(p.path));
    return m_current;
}

void Animator::applyPose() {
    const auto* state = static_cast<const State*>(lookUpState());
    if (!state) return;
    const State& s = *state;
    float t = m_stateTime;
    // m_stateTime itself keeps growing; only the local time wraps, so 1.3 s in a 0.5 s loop poses
    // 0.3 s. The length test is needed because fmod by 0 gives NaN.
    if (s.loop && s.length > 0) t = std::fmod(t, s.length);

    if (!s.frames.empty()) {
        size_t n = s.frames.size();
        // The small addition keeps a time that rounding left just short of a frame from showing
        // the previous one: 2.99995 counts as frame 3. The lower bound matters when a negative
        // speed takes time below 0, since a negative float cannot be converted to size_t.
        auto index = static_cast<size_t>(std::max(0.0f, std::floor(t * s.fps + 1e-4f)));
        // A loop longer than its frames runs through them again: 4 frames at 8 fps in a 1 s state
        // show frame 0 at 0.5 s. A state that does not loop holds its last frame.
        index = s.loop ? index % n : std::min(index, n - 1);
        const std::string& frame = s.frames[index];
        // The renderer is looked up once; again only while there is none (one added later).
        if (!m_spriteRenderer && !m_image) {
            m_spriteRenderer = object().getComponent<SpriteRenderer>();
            if (!m_spriteRenderer) m_image = object().getComponent<Image>();
        }
        if (SpriteRenderer* sr = m_spriteRenderer.get(); sr && !sr->m_destroyed) {
            if (sr->sprite != frame) sr->sprite = frame;
        } else if (Image* img = m_image.get(); img && !img->m_destroyed) {
            if (img->sprite != frame) img->sprite = frame;
        } else {
            // Reached when no usable renderer is remembered, including one marked destroyed. Both
            // references are dropped and the object is searched again, SpriteRenderer before
            // Image.
            m_spriteRenderer = nullptr;
            m_image = nullptr;
            if (auto* sr2 = object().getComponent<SpriteRenderer>()) {
                m_spriteRenderer = sr2;
                sr2->sprite = frame;
            } else if (auto* img2 = object().getComponent<Image>()) {
                m_image = img2;
                img2->sprite = frame;
            }
        }
    }

    // The flags are cleared for every binding and set again only for parts this state poses, which
    // leaves the rest to be put back by the last loop.
    for (auto& b : m_parts) b->posed = false;
    for (size_t i = 0; i < s.parts.size(); ++i) {
        const PartAnim& p = s.parts[i];
        PartBinding* b = m_currentParts[i];
        if (!b || !b->object) continue;
        GameObject& o = *b->object;
        Vec3 pos = b->basePosition;
        if (!p.position.empty()) {
            auto v = p.position.at(t);
            pos = pos + Vec3{v[0], v[1], 0};
        }
        // Position and rotation are added to the base while scale is multiplied: a base scale of 2
        // with a key of 1.1 gives 2.2.
        float rot = b->baseRotation + (p.rotation.empty() ? 0 : p.rotation.at(t)[0]);
        Vec2 scale = b->baseScale;
        if (!p.scale.empty()) {
            auto v = p.scale.at(t);
            scale = {scale.x * v[0], scale.y * v[1]};
        }
        // Set only what differs (bit for bit), so a pose that holds still moves nothing.
        if (!sameBits(o.localPosition(), pos)) o.setLocalPosition(pos);
        if (!sameBits(o.localRotation(), rot)) o.setLocalRotation(rot);
        if (!sameBits(o.localScale(), scale)) o.setLocalScale(scale);
        b->posed = true;
    }
    // Parts the new state leaves alone go back to their own pose.
    for (auto& b : m_parts) {
        // This runs on every applyPose, not just on a change of state, so a part that any earlier
        // state has bound is held at its base pose and movement given to it by other code is
        // undone.
        if (b->posed || !b->object) continue;
        GameObject& o = *b->object;
        if (o.localPosition() != b->basePosition) o.setLocalPosition(b->basePosition);
        if (o.localRotation() != b->baseRotation) o.setLocalRotation(b->baseRotation);
        if (o.localScale() != b->baseScale) o.setLocalScale(b->baseScale);
    }
}

void Animator::onFrame() {
    // A controller named after creation (an animator added by code) or changed since.
    if (controller != m_loaded) onCreate();
    if (!m_controller) return;
    const auto* current = static_cast<const State*>(lookUpState());
    // Measured before this frame's time is added, so an "afterEnd" transition is taken on the
    // frame after the one that reaches the length. A looping state never ends.
    bool ended = current && !current->loop && m_stateTime >= current->length;

    // The transitions depend on the state, the parameters and whether the state has ended: when
    // none matched these last frame, none matches now.
    bool unchanged =
        m_checkedVersion == m_paramsVersion && m_checkedEnded == ended && m_checkedState == m_state;
    for (const Transition& t : m_controller->transitions) {
        if (unchanged) break;
        if (t.to == m_state) continue;
        if (!t.fromAny && std::find(t.from.begin(), t.from.end(), m_state) == t.from.end())
            continue;
        if (t.afterEnd && !ended) continue;
        bool match = true;
        for (auto& [p, v] : t.when)
            if (GetBool(p) != v) {
                match = false;
                break;
            }
        if (!match) continue;
        enter(t.to);  // the new state shows its first frame this frame
        // Returning here leaves the new state at time 0 with its transitions still untried, so a
        // chain of transitions takes one frame for each step.
        return;
    }
    // Recorded before any event is invoked: a parameter set by an event raises the version past
    // the recorded one, and the transitions are tried again next frame.
    m_checkedVersion = m_paramsVersion;
    m_checkedEnded = ended;
    m_checkedState = m_state;
    // Tested only after the transitions, so a stopped animator still changes state but neither
    // advances time nor fires events.
    if (!current || !m_playing) return;

    float before = m_stateTime;
    m_stateTime += time().deltaTime() * speed;
    // Events whose time was crossed this frame; a looping state fires them every round.
    if (!current->events.empty() && m_stateTime > before) {
        float len = current->length;
        for (const AnimEvent& e : current->events) {
            bool due = false;
            if (current->loop && len > 0) {
                // Rounds of the loop in which the event time fell inside (before, now].
                double first = std::ceil((before - e.time) / len);
                due = e.time + first * len <= m_stateTime && e.time + first * len > before;
                // The interval leaves out its start so that an event landing exactly on a frame
                // does not fire twice; an event at time 0 therefore needs this case when the state
                // begins.
                if (before == 0 && e.time == 0) due = true;
            } else {
                due = (e.time > before || (before == 0 && e.time == 0)) && e.time <= m_stateTime;
            }
            if (!due) continue;
            // The child is looked up at each firing, so one created after the animator is found
            // too.
            GameObject* target = e.target.empty() ? &object() : object().findChild(e.target);
            engine().invoke(target, e.component, e.method, e.arg);
        }
    }
    // Comes after the events, so changes they make to parts under this animator are overwritten by
    // the pose in the same frame.
    applyPose();
}

// ---------------------------------------------------------------- AnimatorCue

NL_COMPONENT(AnimatorCue) {
    r.field("animator", &AnimatorCue::animator)
        .field("parameter", &AnimatorCue::parameter)
        .field("value", &AnimatorCue::value)
        .field("frames", &AnimatorCue::frames);
}

void AnimatorCue::onFrame() {
    // The count includes the current call: with 30 the cue acts on the 30th call, and with 1 or
    // less on the first.
    if (m_done || ++m_frame < frames) return;
    // Set before the animator is looked for, so a cue that finds none logs once and does not try
    // again.
    m_done = true;
    Animator* a = animator ? animator.get() : object().getComponent<Animator>();
    if (!a) {
        Log::line("AnimatorCue on \"" + object().path() + "\": no Animator to set \"" + parameter +
                  "\" on.");
        return;
    }
    a->SetBool(parameter, value);
}

}  // namespace nl
