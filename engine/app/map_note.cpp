#include "engine/app/map_note.hpp"

#include "engine/core/engine.hpp"
#include "engine/ui/ui.hpp"

namespace nl {

namespace {
constexpr const char* kName = "MapNote";
constexpr int kOverEverything = 10000;  // the canvas order: above any scene's UI
constexpr size_t kMaxLines = 4;         // the last lines said say why; the band stays short
constexpr size_t kMaxRows = 6;          // rows of the band once long lines are wrapped
constexpr size_t kMaxLineChars = 110;   // a row's length, in bytes
constexpr float kLineHeight = 30;       // logical units
constexpr int kFontSize = 22;
const Color kBand{0.35f, 0.05f, 0.08f, 0.92f};
const Color kInk{1.0f, 0.93f, 0.85f, 1.0f};

// A line as rows of the band: broken at the last space that fits (the fix a line ends with must
// not be lost), else on a character's first byte, never inside one.
void wrap(const std::string& line, std::vector<std::string>& rows) {
    size_t from = 0;
    while (line.size() - from > kMaxLineChars) {
        size_t cut = line.rfind(' ', from + kMaxLineChars);
        if (cut == std::string::npos || cut <= from) {
            cut = from + kMaxLineChars;
            while (cut > from + 1 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
            rows.push_back(line.substr(from, cut - from));
            from = cut;
        } else {
            rows.push_back(line.substr(from, cut - from));
            from = cut + 1;
        }
    }
    rows.push_back(line.substr(from));
}
}  // namespace

GameObject* mapNote(Engine& engine) {
    for (GameObject* root : engine.roots())
        if (root->name() == kName) return root;
    return nullptr;
}

void showMapNote(Engine& engine, const std::vector<std::string>& lines) {
    std::vector<std::string> shown;
    for (size_t i = lines.size() > kMaxLines ? lines.size() - kMaxLines : 0; i < lines.size(); ++i)
        if (!lines[i].empty()) wrap(lines[i], shown);
    if (shown.size() > kMaxRows) shown.erase(shown.begin(), shown.end() - kMaxRows);
    std::string text;
    for (const std::string& l : shown) text += (text.empty() ? "" : "\n") + l;

    GameObject* note = mapNote(engine);
    if (!note) {
        note = engine.createObject(kName);
        note->addComponent<Canvas>()->sortOrder = kOverEverything;
        UiRect* whole = note->addComponent<UiRect>();
        whole->anchorMin = {0, 0};
        whole->anchorMax = {1, 1};
        whole->size = {0, 0};
        whole->raycastTarget = false;
        GameObject* band = engine.createObject("Band", note);
        UiRect* top = band->addComponent<UiRect>();
        top->anchorMin = {0, 0};
        top->anchorMax = {1, 0};
        top->pivot = {0.5f, 0};
        top->raycastTarget = false;
        band->addComponent<Image>()->color = kBand;
        GameObject* words = engine.createObject("Text", band);
        UiRect* inside = words->addComponent<UiRect>();
        inside->anchorMin = {0, 0};
        inside->anchorMax = {1, 1};
        inside->size = {-32, -12};
        inside->raycastTarget = false;
        Text* t = words->addComponent<Text>();
        t->fontSize = kFontSize;
        t->color = kInk;
        t->align = TextAlign::Left;
        // The level is reloaded (or another map played) under it; the note stays until then.
        engine.keepAcrossLoads(note);
    }
    GameObject* band = note->findChild("Band");
    if (UiRect* r = band ? band->getComponent<UiRect>() : nullptr)
        r->size = {0, kLineHeight * static_cast<float>(shown.size()) + 16};
    GameObject* words = band ? band->findChild("Text") : nullptr;
    if (Text* t = words ? words->getComponent<Text>() : nullptr) t->text = text;
}

void clearMapNote(Engine& engine) {
    if (GameObject* note = mapNote(engine)) engine.destroy(note);
}

}  // namespace nl
