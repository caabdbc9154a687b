/*
 * Turns the text of a scene or prefab file into a tree of GameObjects, copies fields between
 * components and writes live state out as JSON. Loading has two stages: Builder first makes the
 * objects, components and plain fields and queues what names other objects, then checks world
 * placement and looks the queued paths up once the whole tree stands. The first thing wrong throws
 * a LoadError, which Builder::run turns into one line of text while dropping the tree. FieldInfo
 * drives all three jobs, so a new FieldKind has to be handled in setField, fieldToJson and
 * copyFields, and in resolve too if it names objects.
 */
#include "engine/core/loader.hpp"

#include <climits>
#include <cmath>
#include <set>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "engine/core/json_text.hpp"
#include "engine/core/log.hpp"
#include "engine/store/save_store.hpp"

namespace nl {
namespace {
using json = nlohmann::json;

// What a scene may hold before it is refused as absurd. The shipped scenes nest objects 9 deep,
// place nothing farther than about a thousand units out and scale by at most tens; the limits
// leave plenty of room and keep every transform finite, which the physics engine relies on.
constexpr int kMaxObjectDepth = 64;
constexpr double kMaxNumber = 1e9;      // any number field
constexpr double kMaxCoordinate = 1e6;  // positions, points, sizes, offsets
constexpr double kMaxScale = 1e4;       // an object's scale, and the product down the tree
// Checked on the computed place in the world, not on a number in the file. An object's own
// position may reach 1e6, so scaled or shifted parents can carry it ten times farther before the
// load is refused.
constexpr double kMaxWorldCoordinate = 1e7;

// The one error of a refused load; thrown inside the loader only and turned into a line.
struct LoadError {
    // The reason without the file's name; Builder::run puts that in front.
    std::string text;
};

// A reference waiting for the tree to be complete, since a path may name an object that comes
// later in the file. The pointers stay good while the tree is moved about, because the objects
// live on the heap behind unique_ptr; the JSON value is a copy.
struct PendingRef {
    Component* component;
    const FieldInfo* field;
    json value;
    GameObject* owner;
    std::string where;  // "object \"A/B\": field \"T.f\""
};

// Names the kind of a JSON value for "expected X, got Y" messages. Signed, unsigned and floating
// numbers are separate types in the library, and all of them fall to the default.
std::string describe(const json& v) {
    switch (v.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::boolean:
            return "a boolean";
        case json::value_t::string:
            return "a string";
        case json::value_t::array:
            return "a list";
        case json::value_t::object:
            return "an object";
        default:
            return "a number";
    }
}

// An object's placement in the world, handed down the tree: its transform (x' = m x + t) and
// its scale, so no object walks up its parents to find its own.
struct Placement {
    // The defaults are the identity, which is what a root object gets as its parent's placement.
    // Depth has no part in the matrix: z values are simply added up.
    float m00 = 1, m01 = 0, m10 = 0, m11 = 1, tx = 0, ty = 0, z = 0;
    Vec2 scale{1, 1};
};

// The prefabs being built, one inside another: a prefab met again among them contains itself.
thread_local std::set<std::string> loading;

// Builds one file and is used for one run: the queued references and the name indexes belong to
// that file's tree. Only the set of prefabs being built is shared between builders, so that a
// cycle running through several files is noticed.
class Builder {
  public:
    // The file name serves messages only. The prefab flag decides both the expected layout (one
    // object, or a scene with "objects") and how findPath reads a path.
    Builder(Engine& engine, std::string file, bool prefab)
        : m_engine(engine), m_file(std::move(file)), m_prefab(prefab) {}

    // The order matters: placement can be judged only after prefab copies and overrides have set
    // their transforms, and references can be looked up only when every object they may name
    // exists. On failure the roots are destroyed and the error reads "file: reason"; settings read
    // before the failure are left as they are.
    LoadedTree run(const std::string& text) {
        LoadedTree out;
        try {
            std::string why;
            std::optional<json> parsed = parseJsonText(text, why);
            if (!parsed) fail(why);
            const json& doc = *parsed;
            if (m_prefab) {
                if (!doc.is_object()) fail("a prefab file holds one object");
                out.roots.push_back(buildObject(doc, nullptr, "", 1));
            } else {
                // Both "objects" and "settings" may be missing: a scene without "objects" loads as
                // an empty list of roots. "name" is accepted but not read here.
                if (!doc.is_object()) fail("a scene file holds an object with \"objects\"");
                // Unknown keys are refused before anything is built, so a misspelt "objects" is an
                // error and not an empty scene.
                for (auto& [k, v] : doc.items()) {
                    if (k != "objects" && k != "settings" && k != "name")
                        fail("unknown top-level key \"" + k + "\"");
                }
                if (auto s = doc.find("settings"); s != doc.end()) readSettings(*s, out.settings);
                if (auto objs = doc.find("objects"); objs != doc.end()) {
                    if (!objs->is_array()) fail("\"objects\" must be a list");
                    out.roots.reserve(objs->size());
                    for (auto& o : *objs) out.roots.push_back(buildObject(o, nullptr, "", 1));
                }
            }
            // Each root starts from the identity placement, and the check walks down from there.
            for (auto& r : out.roots) checkPlacement(*r);
            // The lookups below go through this pointer to the local result, so it holds only
            // until run returns.
            m_roots = &out.roots;
            indexRoots();
            for (auto& p : m_refs) resolve(p);
        } catch (const LoadError& e) {
            out.roots.clear();
            out.error = m_file + ": " + e.text;
        }
        return out;
    }

  private:
    // Never returns, and the callers lean on that: after a check that ends in fail, the code goes
    // on to use the value as if the check had passed, as run does when it dereferences the parsed
    // document.
    [[noreturn]] void fail(const std::string& what) { throw LoadError{what}; }

    // Fills only the settings that are present; the others keep the defaults of SceneSettings.
    // "mergeStatic" takes two branches so that a value of the wrong kind gets its own message and
    // isn't reported as an unknown key.
    void readSettings(const json& s, SceneSettings& out) {
        if (!s.is_object()) fail("\"settings\" must be an object");
        for (auto& [k, v] : s.items()) {
            if (k == "gravity")
                out.gravity = readVec2(v, "settings: \"gravity\"");
            else if (k == "mergeStatic" && v.is_boolean())
                out.mergeStatic = v.get<bool>();
            else if (k == "mergeStatic")
                fail("settings: \"mergeStatic\" must be true or false");
            else
                fail("settings: unknown key \"" + k + "\"");
        }
    }

    // Words for the limits that readNumber is given: 1e9, 1e6 or 1e4. A limit of another size
    // would be reported as one of these, so a new one needs its own text here.
    static std::string limitText(double limit) {
        return limit >= kMaxNumber ? "1e9" : limit >= kMaxCoordinate ? "1e6" : "1e4";
    }
    // The kind is checked before the size so that the two mistakes read differently: "12" in
    // quotes is "expected a number, got a string", while 2e9 under the default limit is "beyond
    // ±1e9".
    float readNumber(const json& v, const std::string& where, double limit = kMaxNumber) {
        if (!v.is_number()) fail(where + ": expected a number, got " + describe(v));
        std::optional<float> f = jsonFloat(v, limit);
        if (!f) fail(where + ": the number is beyond \u00b1" + limitText(limit));
        return *f;
    }
    // Bounds are inclusive. A whole number must be written as one: the parser stores 3.0 and 1e3
    // as floating numbers, so both are refused here.
    long long readInt(const json& v, long long lo, long long hi, const std::string& where) {
        if (!v.is_number_integer()) fail(where + ": expected a whole number, got " + describe(v));
        std::optional<long long> i = jsonInt(v, lo, hi);
        if (!i) fail(where + ": the number is out of range");
        return *i;
    }
    // The limit applies to each axis separately. Positions and points use the default of 1e6, and
    // "scale" passes 1e4.
    Vec2 readVec2(const json& v, const std::string& where, double limit = kMaxCoordinate) {
        if (!v.is_array() || v.size() != 2) fail(where + ": expected [x, y], got " + describe(v));
        return {readNumber(v[0], where, limit), readNumber(v[1], where, limit)};
    }
    // With two numbers z becomes 0. On an object copied from a prefab, a position of [x, y]
    // therefore sets z to 0 and does not keep the prefab's z.
    Vec3 readVec3(const json& v, const std::string& where) {
        if (!v.is_array() || (v.size() != 2 && v.size() != 3))
            fail(where + ": expected [x, y] or [x, y, z], got " + describe(v));
        return {readNumber(v[0], where, kMaxCoordinate), readNumber(v[1], where, kMaxCoordinate),
                v.size() == 3 ? readNumber(v[2], where, kMaxCoordinate) : 0.0f};
    }

    // Levels in a tree, counting the object itself: 1 for an object without children, 2 for one
    // with children but no grandchildren.
    static int height(const GameObject& o) {
        int h = 0;
        for (auto& ch : o.children()) h = std::max(h, height(*ch));
        return h + 1;
    }

    // Every object's place in the world must stay finite and sane: scales multiply down the
    // tree, so each object is checked with its parents', prefab copies and overrides included.
    void checkPlacement(GameObject& o, const Placement& up = Placement()) {
        // The object's position is carried through its parent's matrix, while its own scale and
        // rotation affect only its children. With a parent at x = 10 and scale 2, a child at x = 3
        // lies at 2 * 3 + 10 = 16.
        const Vec3 lp = o.localPosition();
        const Vec2 ls = o.localScale();
        Placement w;
        // The plain product of scales, without rotation. A parent at 200 and a child at 100 give
        // 20000, which is refused although each number alone is within 1e4.
        w.scale = {up.scale.x * ls.x, up.scale.y * ls.y};
        w.tx = up.m00 * lp.x + up.m01 * lp.y + up.tx;
        w.ty = up.m10 * lp.x + up.m11 * lp.y + up.ty;
        w.z = up.z + lp.z;
        auto where = [&] { return "object \"" + o.path() + "\""; };
        // Written as "not within" instead of "beyond" because a comparison with NaN is false: this
        // way a NaN fails the check, and the other way round it would pass.
        if (!(std::fabs(w.scale.x) <= kMaxScale && std::fabs(w.scale.y) <= kMaxScale))
            fail(where() + ": \"scale\": with its parents' scales it is beyond \u00b11e4");
        if (!(std::fabs(w.tx) <= kMaxWorldCoordinate && std::fabs(w.ty) <= kMaxWorldCoordinate &&
              std::fabs(w.z) <= kMaxWorldCoordinate))
            fail(where() + ": \"position\": in the world it lies beyond \u00b11e7");
        // The matrix is needed only by children, so objects without any skip the sine and cosine.
        if (o.children().empty()) return;
        float c = 1, sn = 0;
        // At no rotation the starting values, cosine 1 and sine 0, are already exact.
        if (float r = o.localRotation(); r != 0) {
            c = std::cos(r * kDegToRad);
            sn = std::sin(r * kDegToRad);
        }
        // This object's own turn and scale, then its parents'.
        const float r00 = c * ls.x, r01 = -sn * ls.y, r10 = sn * ls.x, r11 = c * ls.y;
        // Parent's matrix times this object's rotation and scale, in that order. For a root turned
        // 90 degrees with scale 2, m00 is about 0 and m10 about 2, so a child at (1, 0) lands
        // about (0, 2) from it.
        w.m00 = up.m00 * r00 + up.m01 * r10;
        w.m01 = up.m00 * r01 + up.m01 * r11;
        w.m10 = up.m10 * r00 + up.m11 * r10;
        w.m11 = up.m10 * r01 + up.m11 * r11;
        for (auto& ch : o.children()) checkPlacement(*ch, w);
    }

    // Makes one object with everything below it and hands over ownership. The steps build on one
    // another: the prefab copy comes first, then the entry's own keys, its components, its
    // children, and last the overrides. The parent is passed only for its active state; the caller
    // adopts the finished child. Depth starts at 1 for a root, so 64 levels are allowed and a 65th
    // is refused.
    std::unique_ptr<GameObject> buildObject(const json& j, GameObject* parent,
                                            const std::string& parentPath, int depth) {
        if (!j.is_object())
            fail("under \"" + parentPath + "\": an object entry must be a JSON object");
        if (depth > kMaxObjectDepth)
            fail("under \"" + parentPath + "\": objects nest more than " +
                 std::to_string(kMaxObjectDepth) + " deep");
        // Used when the entry has neither a name nor a prefab to take one from.
        std::string name = "GameObject";
        if (j.contains("name")) {
            if (!j["name"].is_string())
                fail("under \"" + parentPath + "\": \"name\" must be a string");
            name = j["name"].get<std::string>();
        }
        // Roots have an empty parent path, so their path is the bare name with no leading slash.
        std::string path = parentPath.empty() ? name : parentPath + "/" + name;
        std::string where = "object \"" + path + "\"";

        std::unique_ptr<GameObject> o;
        if (j.contains("prefab")) {
            if (!j["prefab"].is_string()) fail(where + ": \"prefab\" must be a name");
            std::string pname = j["prefab"].get<std::string>();
            // The prefab's root becomes this very object; it is not hung below it.
            o = usePrefab(pname, where);
            // A prefab counts its own nesting from 1, so its height has to be added to the depth
            // it is placed at. At depth 60 a prefab 5 levels high reaches 60 + 5 - 1 = 64 and
            // passes; one 6 levels high is refused.
            if (depth + height(*o) - 1 > kMaxObjectDepth)
                fail(where + ": with prefab \"" + pname + "\" objects nest more than " +
                     std::to_string(kMaxObjectDepth) + " deep");
            // Has to come before applyComponents, which reads the mark to choose between changing
            // a component and adding one. Children listed in this entry are adopted later and
            // don't get the mark from here.
            markPrefabTree(*o);
            // Without a name of its own the entry keeps the prefab's. The path and the words for
            // messages were made from the default name above, so they are made again.
            if (!j.contains("name")) {
                name = o->name();
                path = parentPath.empty() ? name : parentPath + "/" + name;
                where = "object \"" + path + "\"";
            }
        } else {
            o = std::make_unique<GameObject>(m_engine, name);
        }
        o->setName(name);
        // The object isn't attached to its parent until it is finished, so the parent's state is
        // handed to it here, before its own keys and components are applied.
        if (parent) o->refreshActive(parent->activeInHierarchy());

        for (auto& [key, v] : j.items()) {
            const std::string_view k = key;  // compared by length first
            // These keys are dealt with before or after this loop, each at its own point in the
            // order. Everything else must be known to applyObjectKey, which refuses the rest.
            if (k == "name" || k == "prefab" || k == "components" || k == "children" ||
                k == "overrides")
                continue;
            applyObjectKey(*o, k, v, where);
        }
        if (j.contains("components")) applyComponents(*o, j["components"], where);
        if (j.contains("children")) {
            const json& ch = j["children"];
            if (!ch.is_array()) fail(where + ": \"children\" must be a list");
            for (auto& c : ch) {
                // Children are added to whatever the prefab brought along; they don't replace its
                // children.
                GameObject* raw = o.get();
                auto child = buildObject(c, raw, path, depth + 1);
                raw->adoptChild(std::move(child));
            }
        }
        // Runs after the children are in place, so a path may name a child from the prefab or one
        // added by this same entry.
        if (j.contains("overrides")) {
            const json& ov = j["overrides"];
            if (!ov.is_object()) fail(where + ": \"overrides\" must map child paths to changes");
            for (auto& [childPath, changes] : ov.items()) {
                GameObject* target = o->findChild(childPath);
                std::string w = "object \"" + path + "/" + childPath + "\"";
                if (!target) fail(w + ": the prefab has no child at \"" + childPath + "\"");
                if (!changes.is_object()) fail(w + ": an override must be an object");
                // An override may change components and the keys of applyObjectKey. "name",
                // "prefab", "children" and a nested "overrides" are not among them and are refused
                // as unknown.
                for (auto& [k, v] : changes.items()) {
                    if (k == "components")
                        applyComponents(*target, v, w);
                    else
                        applyObjectKey(*target, k, v, w);
                }
            }
        }
        return o;
    }

    // Sets one key of an object, for an entry as well as for an override, so both accept the same
    // values. Keys that are absent leave the object as it was, which is how a prefab copy keeps
    // the rest of its settings.
    void applyObjectKey(GameObject& o, std::string_view k, const json& v,
                        const std::string& where) {
        if (k == "tag") {
            if (!v.is_string()) fail(where + ": \"tag\" must be a string");
            o.setTag(v.get<std::string>());
        } else if (k == "layer") {
            if (!jsonInt(v, 0, 31)) fail(where + ": \"layer\" must be a whole number from 0 to 31");
            o.setLayer(static_cast<int>(*jsonInt(v, 0, 31)));
        } else if (k == "active") {
            if (!v.is_boolean()) fail(where + ": \"active\" must be true or false");
            o.setActive(v.get<bool>());
        } else if (k == "position") {
            o.setLocalPosition(readVec3(v, where + ": \"position\""));
        } else if (k == "rotation") {
            o.setLocalRotation(readNumber(v, where + ": \"rotation\""));
        } else if (k == "scale") {
            // A single number scales both axes: 2 means [2, 2]. Either form is held to the limit
            // of 1e4.
            if (v.is_number()) {
                float s = readNumber(v, where + ": \"scale\"", kMaxScale);
                o.setLocalScale({s, s});
            } else {
                o.setLocalScale(readVec2(v, where + ": \"scale\"", kMaxScale));
            }
        } else {
            fail(where + ": unknown key \"" + std::string(k) + "\"");
        }
    }

    // Changes or adds the listed components, in list order. Components that aren't listed stay
    // untouched, so an entry or override can't remove one that a prefab brought.
    void applyComponents(GameObject& o, const json& list, const std::string& where) {
        if (!list.is_array()) fail(where + ": \"components\" must be a list");
        for (auto& cj : list) {
            if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
                fail(where + ": each component needs a \"type\"");
            std::string type = cj["type"].get<std::string>();
            const TypeInfo* info = Registry::find(type);
            if (!info) fail(where + ": unknown component \"" + type + "\"");
            // A prefab's component of the same type is changed in place, not doubled.
            Component* c = o.getComponentByType(type);
            // Listing a type twice on a plain object attaches two components. On an object from a
            // prefab the second entry changes the same component again, and a type the prefab
            // lacks is attached.
            if (!c || !j_isOverride(o)) c = o.attach(info->create(), &info->name, info->hooks);
            // The library keeps object keys sorted, so "enabled" is applied before "fields"
            // whatever their order in the file.
            for (auto& [key, v] : cj.items()) {
                const std::string_view k = key;
                if (k == "type") continue;
                if (k == "enabled") {
                    if (!v.is_boolean())
                        fail(where + ": component \"" + type +
                             "\": \"enabled\" must be true or false");
                    c->setEnabled(v.get<bool>());
                } else if (k == "fields") {
                    if (!v.is_object())
                        fail(where + ": component \"" + type + "\": \"fields\" must be an object");
                    for (auto& [fname, fv] : v.items()) {
                        const FieldInfo* f = info->field(fname);
                        if (!f) fail(where + ": unknown field \"" + type + "." + fname + "\"");
                        // A true result means the value is stored. On false the field is
                        // untouched, and only then is the text for messages put together.
                        if (setPlainField(f->address(*c), *f, fv)) continue;
                        setField(*c, *f, fv, &o, where + ": field \"" + type + "." + fname + "\"");
                    }
                } else {
                    fail(where + ": component \"" + type + "\": unknown key \"" + std::string(k) +
                         "\"");
                }
            }
        }
    }

    // Objects copied from a prefab keep one component per type; plain objects may hold several.
    static bool j_isOverride(const GameObject& o) { return o.m_fromPrefab; }

    // For a Template field, which stores just the prefab's name: the engine keeps the object and
    // the caller gets a plain pointer. Loading it now makes a missing or broken prefab an error of
    // this file.
    const GameObject* loadPrefab(const std::string& name, const std::string& where) {
        if (loading.count(name)) fail(where + ": prefab \"" + name + "\" contains itself");
        loading.insert(name);
        std::string why;
        const GameObject* src = m_engine.prefab(name, &why);
        // Taken out again before the result is looked at. If fail were thrown first, the name
        // would stay in the set and each later use on this thread would be refused as containing
        // itself.
        loading.erase(name);
        if (!src) fail(where + ": " + why);
        return src;
    }

    // Like loadPrefab, but returns a tree the caller owns and may change. The name is in the set
    // only during the call, so the same prefab can be used many times side by side; only use
    // within itself is refused.
    std::unique_ptr<GameObject> usePrefab(const std::string& name, const std::string& where) {
        if (loading.count(name)) fail(where + ": prefab \"" + name + "\" contains itself");
        loading.insert(name);
        std::string why;
        std::unique_ptr<GameObject> tree = m_engine.usePrefab(name, &why);
        loading.erase(name);
        // The prefab's own error is put behind the place that used it, so with nested prefabs the
        // line shows the whole chain.
        if (!tree) fail(where + ": " + why);
        return tree;
    }

    // Marks the root and everything below it, because overrides may reach any object of the copy.
    static void markPrefabTree(GameObject& o) {
        o.m_fromPrefab = true;
        for (auto& ch : o.children()) markPrefabTree(*ch);
    }

    // Most fields hold a plain value, well formed: it is set straight away, without the words
    // that place it in the file. Anything else (a reference, a list, a value of the wrong kind
    // or out of range) returns false and goes through setField, which refuses it with them.
    // A choice's place in its list of names, from its name or its number; -1 if it has none.
    static int enumValue(const FieldInfo& f, const json& v) {
        // With the names "a" and "b", "b" gives 1, the number 1 gives 1, and 2 or "c" gives -1. A
        // field without names takes any number from 0 to INT_MAX. Should a name occur twice, the
        // later place wins.
        int value = -1;
        if (v.is_number_integer())
            value = static_cast<int>(jsonInt(v, 0, INT_MAX).value_or(-1));
        else if (v.is_string())
            for (size_t i = 0; i < f.enumNames.size(); ++i)
                if (f.enumNames[i] == v.get_ref<const std::string&>()) value = static_cast<int>(i);
        if (!f.enumNames.empty() && value >= static_cast<int>(f.enumNames.size())) return -1;
        return value;
    }

    // The address must belong to a field of the kind f states, since the casts rest on it. All
    // parts of a value are read before the field is written, so a refused value never leaves half
    // a vector behind.
    static bool setPlainField(void* a, const FieldInfo& f, const json& v) {
        if (!a) return false;  // a flag worked out by accessors: setField sets it through them
        switch (f.kind) {
            case FieldKind::Bool:
                if (!v.is_boolean()) return false;
                *static_cast<bool*>(a) = v.get<bool>();
                return true;
            case FieldKind::Int: {
                // The range test comes before the narrowing cast: 4294967297 is refused here and
                // does not wrap round to 1.
                const auto i = v.is_number_integer() ? jsonInt(v, INT_MIN, INT_MAX) : std::nullopt;
                if (!i) return false;
                *static_cast<int*>(a) = static_cast<int>(*i);
                return true;
            }
            case FieldKind::Float: {
                const auto x = jsonFloat(v, kMaxNumber);
                if (!x) return false;
                *static_cast<float*>(a) = *x;
                return true;
            }
            case FieldKind::String:
                if (!v.is_string()) return false;
                *static_cast<std::string*>(a) = v.get_ref<const std::string&>();
                return true;
            case FieldKind::Vec2: {
                if (!v.is_array() || v.size() != 2) return false;
                const auto x = jsonFloat(v[0], kMaxCoordinate), y = jsonFloat(v[1], kMaxCoordinate);
                if (!x || !y) return false;
                *static_cast<Vec2*>(a) = {*x, *y};
                return true;
            }
            case FieldKind::Vec3: {
                if (!v.is_array() || (v.size() != 2 && v.size() != 3)) return false;
                const auto x = jsonFloat(v[0], kMaxCoordinate), y = jsonFloat(v[1], kMaxCoordinate);
                // A missing third number counts as 0, the same rule as in readVec3.
                const auto z = v.size() == 3 ? jsonFloat(v[2], kMaxCoordinate) : 0.0f;
                if (!x || !y || !z) return false;
                *static_cast<Vec3*>(a) = {*x, *y, *z};
                return true;
            }
            case FieldKind::Color: {
                if (!v.is_array() || (v.size() != 3 && v.size() != 4)) return false;
                // Colour parts are held only to the general limit of 1e9, not to 0..1, so values
                // above 1 and below 0 are accepted. A missing alpha is 1.
                const auto r = jsonFloat(v[0], kMaxNumber), g = jsonFloat(v[1], kMaxNumber),
                           b = jsonFloat(v[2], kMaxNumber);
                const auto al = v.size() == 4 ? jsonFloat(v[3], kMaxNumber) : 1.0f;
                if (!r || !g || !b || !al) return false;
                *static_cast<Color*>(a) = {*r, *g, *b, *al};
                return true;
            }
            case FieldKind::Enum: {
                const int value = enumValue(f, v);
                if (value < 0) return false;
                *static_cast<int*>(a) = value;
                return true;
            }
            // Lists, references, templates and callbacks all need setField, either for its
            // messages or for its queue.
            default:
                return false;
        }
    }

    // Handles every kind of field and fails with the place in the file. For plain kinds
    // setPlainField has already turned the value down, so those cases mostly serve to produce the
    // message; the limits in the two functions have to stay the same. Whatever names an object is
    // checked for its form here and queued for resolve.
    void setField(Component& c, const FieldInfo& f, const json& v, GameObject* owner,
                  const std::string& where) {
        // Null for a flag that works through accessors, so the Bool case must ask for setFlag
        // before it touches the address.
        void* a = f.address(c);
        auto wrong = [&](const char* expected) {
            fail(where + ": expected " + std::string(expected) + ", got " + describe(v));
        };
        switch (f.kind) {
            case FieldKind::Bool:
                if (!v.is_boolean()) wrong("true or false");
                if (f.setFlag)
                    f.setFlag(c, v.get<bool>());
                else
                    *static_cast<bool*>(a) = v.get<bool>();
                break;
            case FieldKind::Int:
                if (!v.is_number_integer()) wrong("a whole number");
                *static_cast<int*>(a) = static_cast<int>(readInt(v, INT_MIN, INT_MAX, where));
                break;
            case FieldKind::Float:
                if (!v.is_number()) wrong("a number");
                *static_cast<float*>(a) = readNumber(v, where);
                break;
            case FieldKind::String:
                if (!v.is_string()) wrong("a string");
                *static_cast<std::string*>(a) = v.get<std::string>();
                break;
            case FieldKind::Vec2:
                *static_cast<Vec2*>(a) = readVec2(v, where);
                break;
            case FieldKind::Vec3:
                *static_cast<Vec3*>(a) = readVec3(v, where);
                break;
            case FieldKind::Color: {
                if (!v.is_array() || (v.size() != 3 && v.size() != 4))
                    wrong("[r, g, b] or [r, g, b, a]");
                Color col{readNumber(v[0], where), readNumber(v[1], where), readNumber(v[2], where),
                          v.size() == 4 ? readNumber(v[3], where) : 1.0f};
                *static_cast<Color*>(a) = col;
                break;
            }
            case FieldKind::Enum: {
                const int value = enumValue(f, v);
                if (value < 0) {
                    std::string names;
                    // Puts a comma before each name but the first.
                    for (auto& n : f.enumNames) names += (names.empty() ? "" : ", ") + n;
                    fail(where + ": expected one of " + names);
                }
                *static_cast<int*>(a) = value;
                break;
            }
            case FieldKind::IntList: {
                if (!v.is_array()) wrong("a list of whole numbers");
                auto& out = *static_cast<std::vector<int>*>(a);
                // Lists replace what the component had, be it a default or a prefab's list; they
                // aren't added to it.
                out.clear();
                for (auto& e : v) {
                    if (!e.is_number_integer()) fail(where + ": expected a list of whole numbers");
                    out.push_back(static_cast<int>(readInt(e, INT_MIN, INT_MAX, where)));
                }
                break;
            }
            case FieldKind::FloatList: {
                if (!v.is_array()) wrong("a list of numbers");
                auto& out = *static_cast<std::vector<float>*>(a);
                out.clear();
                for (auto& e : v) out.push_back(readNumber(e, where));
                break;
            }
            case FieldKind::StringList: {
                if (!v.is_array()) wrong("a list of strings");
                auto& out = *static_cast<std::vector<std::string>*>(a);
                out.clear();
                for (auto& e : v) {
                    if (!e.is_string()) fail(where + ": expected a list of strings");
                    out.push_back(e.get<std::string>());
                }
                break;
            }
            case FieldKind::Vec2List: {
                if (!v.is_array()) wrong("a list of [x, y]");
                auto& out = *static_cast<std::vector<Vec2>*>(a);
                out.clear();
                for (auto& e : v) out.push_back(readVec2(e, where));
                break;
            }
            case FieldKind::Vec3List: {
                if (!v.is_array()) wrong("a list of [x, y, z]");
                auto& out = *static_cast<std::vector<Vec3>*>(a);
                out.clear();
                for (auto& e : v) out.push_back(readVec3(e, where));
                break;
            }
            case FieldKind::Template:
                // "prefab:Foo" names a prefab and any other string an object path. The prefix is 7
                // characters long, so the name kept is "Foo".
                if (v.is_string() && v.get<std::string>().rfind("prefab:", 0) == 0) {
                    std::string pname = v.get<std::string>().substr(7);
                    // Called for its failure only; the result isn't needed, as the field keeps the
                    // name.
                    loadPrefab(pname, where);
                    static_cast<Template*>(a)->prefab = pname;
                    // A Template holds either a prefab name or an object, so setting one clears
                    // the other; resolve does the reverse.
                    static_cast<Template*>(a)->object.reset();
                    break;
                }
                // A string without the prefix is an object path and is queued like any other
                // reference.
                [[fallthrough]];
            case FieldKind::ObjectRef:
            case FieldKind::ComponentRef:
                if (!v.is_string() && !v.is_null()) wrong("an object path");
                // Null is let through: for an object field or a template it means "no object".
                m_refs.push_back({&c, &f, v, owner, where});
                break;
            case FieldKind::ObjectRefList:
            case FieldKind::ComponentRefList:
                if (!v.is_array()) wrong("a list of object paths");
                for (auto& e : v)
                    if (!e.is_string()) fail(where + ": expected a list of object paths");
                // The whole list waits as one entry, and resolve goes through it in file order.
                m_refs.push_back({&c, &f, v, owner, where});
                break;
            // Component and method names are checked now against the registry, which doesn't need
            // the tree. Only the targets have to wait, so the list is stored here and resolve
            // fills in each resolved object.
            case FieldKind::Callbacks: {
                if (!v.is_array()) wrong("a list of callbacks");
                auto& out = *static_cast<std::vector<Callback>*>(a);
                out.clear();
                for (auto& e : v) {
                    if (!e.is_object() || !e.contains("target") || !e.contains("component") ||
                        !e.contains("method") || !e["target"].is_string() ||
                        !e["component"].is_string() || !e["method"].is_string())
                        fail(where +
                             ": a callback needs \"target\", \"component\" and \"method\" strings");
                    Callback cb;
                    cb.target = e["target"].get<std::string>();
                    cb.component = e["component"].get<std::string>();
                    cb.method = e["method"].get<std::string>();
                    for (auto& [k, _] : e.items())
                        if (k != "target" && k != "component" && k != "method" && k != "arg")
                            fail(where + ": callback: unknown key \"" + k + "\"");
                    const TypeInfo* t = Registry::find(cb.component);
                    if (!t)
                        fail(where + ": callback names unknown component \"" + cb.component + "\"");
                    const MethodInfo* m = t->method(cb.method);
                    if (!m)
                        fail(where + ": callback: " + cb.component + " has no method \"" +
                             cb.method + "\"");
                    if (e.contains("arg")) {
                        const json& arg = e["arg"];
                        // The order of the tests decides the stored type: 2 becomes an int and 2.0
                        // a float. Integers have to be asked for first because is_number is true
                        // for them too. Null, lists and objects are refused.
                        if (arg.is_boolean())
                            cb.arg = arg.get<bool>();
                        else if (arg.is_number_integer())
                            cb.arg = static_cast<int>(
                                readInt(arg, INT_MIN, INT_MAX, where + ": callback \"arg\""));
                        else if (arg.is_number())
                            cb.arg = readNumber(arg, where + ": callback \"arg\"");
                        else if (arg.is_string())
                            cb.arg = arg.get<std::string>();
                        else
                            fail(where + ": callback \"arg\" must be a number, string or boolean");
                    }
                    out.push_back(std::move(cb));
                }
                m_refs.push_back({&c, &f, v, owner, where});
                break;
            }
        }
    }

    // References are looked up by name through indexes built once, so that resolving them
    // costs the number of references, not references times objects.
    using NameIndex = std::unordered_map<std::string, std::vector<GameObject*>>;

    // Roots that share a name are kept together in file order, so lookups can try them one after
    // another.
    void indexRoots() {
        for (auto& r : *m_roots) m_rootIndex[r->name()].push_back(r.get());
    }

    // Filled at the first question about an object and reused after that, so no children may be
    // added or renamed once resolving has begun. The returned reference survives later insertions,
    // since an unordered_map doesn't move its elements; findBelow depends on this when it recurses
    // while walking a list.
    const NameIndex& childIndex(GameObject* o) {
        auto [it, made] = m_childIndex.try_emplace(o);
        if (made)
            for (auto& ch : o->children()) it->second[ch->name()].push_back(ch.get());
        return it->second;
    }

    // As GameObject::findChild: the first match in child order, trying later namesakes when a
    // path runs on below one that has no such descendant.
    GameObject* findBelow(GameObject* o, std::string_view path) {
        // An empty path is the object itself. It ends the recursion for a path with a trailing
        // slash, and it stands for the root in a prefab.
        if (path.empty()) return o;
        size_t slash = path.find('/');
        const NameIndex& index = childIndex(o);
        auto it = index.find(std::string(path.substr(0, slash)));
        if (it == index.end()) return nullptr;
        // For "A/B" with two children named "A", of which only the second has a "B", the first is
        // tried and given up, and the second gives the match.
        for (GameObject* ch : it->second) {
            if (slash == std::string_view::npos) return ch;
            if (auto* f = findBelow(ch, path.substr(slash + 1))) return f;
        }
        return nullptr;
    }

    // Three ways to read a path. "." and "./x" start at the object that holds the field. In a
    // prefab, other paths start below its root, so the root's own name isn't part of them. In a
    // scene the first part names a root.
    GameObject* findPath(const std::string& path, GameObject* owner) {
        if (path.rfind("./", 0) == 0 || path == ".") {
            // Both "." and "./" leave an empty rest and give the owner itself; "./A/B" goes on
            // with "A/B".
            return findBelow(owner, path.size() > 2 ? std::string_view(path).substr(2) : "");
        }
        // A prefab looks nowhere else, so its references can't reach into a scene. It has exactly
        // one root, put in place before anything is resolved.
        if (m_prefab) {
            GameObject* root = m_roots->front().get();
            return findBelow(root, path);
        }
        size_t slash = path.find('/');
        // The scene's own objects win over kept ones of the same path, because the engine is asked
        // only after all matching roots have failed.
        if (auto it = m_rootIndex.find(path.substr(0, slash)); it != m_rootIndex.end()) {
            for (GameObject* r : it->second) {
                if (slash == std::string::npos) return r;
                if (auto* f = findBelow(r, std::string_view(path).substr(slash + 1))) return f;
            }
        }
        // Objects kept from earlier scenes (the kept services) can be named too.
        return m_engine.findIncludingHidden(path);
    }

    // A path that leads nowhere refuses the whole load; it doesn't leave an empty reference.
    GameObject* needPath(const std::string& path, const PendingRef& p) {
        GameObject* o = findPath(path, p.owner);
        if (!o) fail(p.where + ": no object at path \"" + path + "\"");
        return o;
    }

    // assignComponent both tests and stores: it returns false for a component of another type and
    // otherwise writes it to the address. The first fitting component in the object's order is
    // taken.
    Component* needComponent(GameObject* o, const PendingRef& p, void* addr) {
        for (auto& c : o->components())
            if (p.field->assignComponent(addr, c.get())) return c.get();
        fail(p.where + ": the object \"" + o->path() + "\" has no component of the field's type");
    }

    // The second stage for one queued entry. setField has already checked the JSON's form, so
    // strings are read here without asking again.
    void resolve(const PendingRef& p) {
        void* a = p.field->address(*p.component);
        switch (p.field->kind) {
            case FieldKind::ObjectRef:
                *static_cast<Ref<GameObject>*>(a) =
                    p.value.is_null() || p.value.get<std::string>().empty()
                        ? nullptr
                        : needPath(p.value.get<std::string>(), p);
                break;
            case FieldKind::Template:
                // The field now means an object, so a prefab name left from a default or a prefab
                // copy has to go.
                static_cast<Template*>(a)->prefab.clear();
                static_cast<Template*>(a)->object =
                    p.value.is_null() ? nullptr : needPath(p.value.get<std::string>(), p);
                break;
            case FieldKind::ComponentRef:
                if (p.value.is_null() || p.value.get<std::string>().empty()) {
                    // Clearing goes through the list-less path: assign nothing.
                    break;
                }
                needComponent(needPath(p.value.get<std::string>(), p), p, a);
                break;
            case FieldKind::ObjectRefList: {
                auto& out = *static_cast<std::vector<Ref<GameObject>>*>(a);
                out.clear();
                for (auto& e : p.value) out.emplace_back(needPath(e.get<std::string>(), p));
                break;
            }
            case FieldKind::ComponentRefList:
                // The element type is known only to the field, so the list is emptied through it,
                // and needComponent then stores one component per path.
                p.field->clearList(a);
                for (auto& e : p.value) needComponent(needPath(e.get<std::string>(), p), p, a);
                break;
            case FieldKind::Callbacks: {
                auto& cbs = *static_cast<std::vector<Callback>*>(a);
                // Works on the stored callbacks, not on the queued JSON. Each target must carry
                // the component the callback names, so a wrong pairing shows up at load and not
                // when the callback is used.
                for (auto& cb : cbs) {
                    GameObject* t = needPath(cb.target, p);
                    if (!t->getComponentByType(cb.component))
                        fail(p.where + ": callback target \"" + cb.target + "\" has no " +
                             cb.component);
                    cb.resolved = t;
                }
                break;
            }
            default:
                break;
        }
    }

    Engine& m_engine;
    std::string m_file;
    bool m_prefab;
    // Filled by setField while the tree is built and worked through at the end of run.
    std::vector<PendingRef> m_refs;
    std::vector<std::unique_ptr<GameObject>>* m_roots = nullptr;
    NameIndex m_rootIndex;
    // Keyed by object address, so it is good only as long as the tree it was built from.
    std::unordered_map<GameObject*, NameIndex> m_childIndex;
};

// An empty reference becomes JSON null, which the loader reads back as "no object".
json refPath(GameObject* o) { return o ? json(o->path()) : json(nullptr); }

}  // namespace

// Gives a field's present value as JSON, mostly in the form the loader reads: choices by name,
// references by path, vectors and colours as lists. The component must be of the type that f
// belongs to, since the address is cast by kind.
nlohmann::json fieldToJson(const FieldInfo& f, Component& c) {
    using json = nlohmann::json;
    void* a = f.address(c);
    switch (f.kind) {
        case FieldKind::Bool:
            // A flag with accessors may have no address, so the getter is asked first.
            return f.getFlag ? f.getFlag(c) : *static_cast<bool*>(a);
        case FieldKind::Int:
            return *static_cast<int*>(a);
        case FieldKind::Float:
            return *static_cast<float*>(a);
        case FieldKind::String:
            return *static_cast<std::string*>(a);
        case FieldKind::Vec2: {
            auto v = *static_cast<Vec2*>(a);
            return json::array({v.x, v.y});
        }
        case FieldKind::Vec3: {
            auto v = *static_cast<Vec3*>(a);
            return json::array({v.x, v.y, v.z});
        }
        case FieldKind::Color: {
            auto v = *static_cast<Color*>(a);
            return json::array({v.r, v.g, v.b, v.a});
        }
        case FieldKind::Enum: {
            int v = *static_cast<int*>(a);
            // A number without a name is written as it is, so an odd value is still visible and
            // doesn't index past the names.
            if (v >= 0 && v < static_cast<int>(f.enumNames.size())) return f.enumNames[v];
            return v;
        }
        case FieldKind::ObjectRef:
            return refPath(static_cast<Ref<GameObject>*>(a)->get());
        case FieldKind::ComponentRef: {
            // A single reference is read as entry 0 through the field, which knows the component's
            // real type.
            Component* t = f.readComponent(a, 0);
            return t ? json(t->object().path()) : json(nullptr);
        }
        case FieldKind::Template: {
            auto& t = *static_cast<Template*>(a);
            // The prefab name goes first, with the prefix that setField looks for.
            if (!t.prefab.empty()) return "prefab:" + t.prefab;
            return refPath(t.object.get());
        }
        case FieldKind::Callbacks: {
            json out = json::array();
            for (auto& cb : *static_cast<std::vector<Callback>*>(a))
                out.push_back(
                    {{"target", cb.target}, {"component", cb.component}, {"method", cb.method}});
            return out;
        }
        case FieldKind::IntList:
            return *static_cast<std::vector<int>*>(a);
        case FieldKind::FloatList:
            return *static_cast<std::vector<float>*>(a);
        case FieldKind::StringList:
            return *static_cast<std::vector<std::string>*>(a);
        case FieldKind::Vec2List: {
            json out = json::array();
            // The braces make a two-number list for each point, giving [[x, y], [x, y]].
            for (auto& v : *static_cast<std::vector<Vec2>*>(a)) out.push_back({v.x, v.y});
            return out;
        }
        case FieldKind::Vec3List: {
            json out = json::array();
            for (auto& v : *static_cast<std::vector<Vec3>*>(a)) out.push_back({v.x, v.y, v.z});
            return out;
        }
        case FieldKind::ObjectRefList: {
            json out = json::array();
            for (auto& r : *static_cast<std::vector<Ref<GameObject>>*>(a))
                out.push_back(refPath(r.get()));
            return out;
        }
        case FieldKind::ComponentRefList: {
            json out = json::array();
            // There is no length to ask for here, so entries are read until the first null.
            for (size_t i = 0;; ++i) {
                Component* t = f.readComponent(a, i);
                if (!t) break;
                out.push_back(t->object().path());
            }
            return out;
        }
    }
    // Reached only for a kind without a case above.
    return nullptr;
}

// Each call gets a Builder of its own, so a prefab loaded in the middle of another file doesn't
// mix its queued references or indexes with that file's.
LoadedTree loadTree(Engine& engine, const std::string& text, const std::string& file, bool prefab) {
    Builder b(engine, file, prefab);
    return b.run(text);
}

// Copies all registered fields of one component to another; both must be of the given type.
// References are copied as they stand: the copy names the same objects as the source, and nothing
// is moved over to a counterpart in another tree.
void copyFields(const TypeInfo& type, Component& from, Component& to) {
    for (auto& f : type.fields) {
        void* s = f.address(from);
        void* d = f.address(to);
        switch (f.kind) {
            case FieldKind::Bool:
                // Read through the getter and written through the setter, leaving the addresses
                // alone, as they may be null. A field with one accessor therefore needs the other.
                if (f.getFlag)
                    f.setFlag(to, f.getFlag(from));
                else
                    *static_cast<bool*>(d) = *static_cast<bool*>(s);
                break;
            case FieldKind::Int:
            // A choice is stored as an int, so one copy serves both kinds.
            case FieldKind::Enum:
                *static_cast<int*>(d) = *static_cast<int*>(s);
                break;
            case FieldKind::Float:
                *static_cast<float*>(d) = *static_cast<float*>(s);
                break;
            case FieldKind::String:
                *static_cast<std::string*>(d) = *static_cast<std::string*>(s);
                break;
            case FieldKind::Vec2:
                *static_cast<Vec2*>(d) = *static_cast<Vec2*>(s);
                break;
            case FieldKind::Vec3:
                *static_cast<Vec3*>(d) = *static_cast<Vec3*>(s);
                break;
            case FieldKind::Color:
                *static_cast<Color*>(d) = *static_cast<Color*>(s);
                break;
            case FieldKind::ObjectRef:
                *static_cast<Ref<GameObject>*>(d) = *static_cast<Ref<GameObject>*>(s);
                break;
            case FieldKind::Template:
                *static_cast<Template*>(d) = *static_cast<Template*>(s);
                break;
            case FieldKind::Callbacks:
                *static_cast<std::vector<Callback>*>(d) = *static_cast<std::vector<Callback>*>(s);
                break;
            case FieldKind::IntList:
                *static_cast<std::vector<int>*>(d) = *static_cast<std::vector<int>*>(s);
                break;
            case FieldKind::FloatList:
                *static_cast<std::vector<float>*>(d) = *static_cast<std::vector<float>*>(s);
                break;
            case FieldKind::StringList:
                *static_cast<std::vector<std::string>*>(d) =
                    *static_cast<std::vector<std::string>*>(s);
                break;
            case FieldKind::Vec2List:
                *static_cast<std::vector<Vec2>*>(d) = *static_cast<std::vector<Vec2>*>(s);
                break;
            case FieldKind::Vec3List:
                *static_cast<std::vector<Vec3>*>(d) = *static_cast<std::vector<Vec3>*>(s);
                break;
            case FieldKind::ObjectRefList:
                *static_cast<std::vector<Ref<GameObject>>*>(d) =
                    *static_cast<std::vector<Ref<GameObject>>*>(s);
                break;
            case FieldKind::ComponentRef:
                if (Component* t = f.readComponent(s, 0)) f.assignComponent(d, t);
                break;
            case FieldKind::ComponentRefList:
                // Emptied first so that the target ends with the source's entries alone, read one
                // by one until the first null.
                f.clearList(d);
                for (size_t i = 0;; ++i) {
                    Component* t = f.readComponent(s, i);
                    if (!t) break;
                    f.assignComponent(d, t);
                }
                break;
        }
    }
}

// Writes the live objects with their components and fields, the store, the clock and the log as
// one JSON text. It reads everything through fieldToJson and accessors and sets nothing.
std::string dumpState(Engine& engine) {
    json objects = json::array();
    engine.forEachLive([&](GameObject& o) {
        json comps = json::object();
        for (auto& c : o.components()) {
            // A destroyed component can still be in the object's list, so it is passed over here.
            if (c->m_destroyed) continue;
            const TypeInfo* info = Registry::find(c->typeName());
            // A component whose type isn't registered has no known fields and shows only
            // "enabled".
            json fields = json::object();
            if (info)
                for (auto& f : info->fields) fields[f.name] = fieldToJson(f, *c);
            fields["enabled"] = c->enabled();
            comps[c->typeName()] = std::move(fields);
        }
        // Position and rotation are taken from the object's world accessors, not from the local
        // values that the loader sets.
        Vec3 p = o.position();
        objects.push_back({{"path", o.path()},
                           {"name", o.name()},
                           {"tag", o.tag()},
                           {"active", o.activeInHierarchy()},
                           {"activeSelf", o.activeSelf()},
                           {"kept", o.m_kept},
                           {"position", {p.x, p.y, p.z}},
                           {"rotation", o.rotation()},
                           {"components", std::move(comps)}});
    });
    json store = json::object();
    for (auto& [key, value] : engine.store().values()) {
        json& slot = store[key];  // clang before 16 cannot capture a structured binding
        // The store's values are a variant; each alternative is turned into the matching JSON type
        // by the assignment.
        std::visit([&slot](auto&& x) { slot = x; }, value);
    }
    json out = {{"scene", engine.activeSceneName()},
                {"frame", engine.frameCount()},
                {"timeScale", engine.time().timeScale},
                {"screenMaySleep", engine.screenMaySleep()},
                {"time", engine.time().time},
                {"unscaledTime", engine.time().unscaledTime},
                {"objects", std::move(objects)},
                {"store", std::move(store)},
                {"log", Log::lines()}};
    // Indents by one space. With the replace handler, text that isn't valid UTF-8 gets a
    // replacement character; the default handler would throw and lose the whole dump.
    return out.dump(1, ' ', false, json::error_handler_t::replace);
}

}  // namespace nl
