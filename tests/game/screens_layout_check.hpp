#pragma once
// The layout check: what a player sees of the UI canvases at one screen shape, judged as the
// renderer draws it (canvases by sortOrder, then tree order; children over their parent; a
// canvas that is a layer of its own at its own place).
//
//  - A shown control (a button or an on-screen touch button) or a shown text is covered when
//    something drawn above it overlaps it, unless that is a window in front: a panel (or a
//    control on one) that takes the taps over the whole overlap and is no smaller than what it
//    covers. So a control over a control, a badge over a label, or a decoration that lets taps
//    through to the button under it are faults; a dialog opened over the house is not.
//  - A text fits when its letters, wrapped as the renderer wraps them, fit its rectangle.
//  - Nothing shown lies outside the screen.
#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <SDL_ttf.h>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/ui/ui.hpp"
#include "game/controls/pointer_listener.hpp"

namespace nl::test {

class LayoutCheck {
  public:
    explicit LayoutCheck(Engine& engine) : m_engine(engine) { m_ttf = TTF_Init() == 0; }
    ~LayoutCheck() {
        for (auto& [k, f] : m_fonts)
            if (f) TTF_CloseFont(f);
        if (m_ttf) TTF_Quit();
    }

    // Every fault of the UI as it stands, one line each, prefixed with `where`.
    std::vector<std::string> faults(const std::string& where) {
        collect();
        std::vector<std::string> out;
        auto say = [&](const std::string& line) { out.push_back(where + ": " + line); };
        const Vec2 screen = canvasSize(m_engine);
        for (const Element& e : m_elements) {
            if (!e.draws) continue;
            const Rect& r = e.drawn;
            if (r.x < -1 || r.y < -1 || r.x + r.w > screen.x + 1 || r.y + r.h > screen.y + 1)
                say(path(e) + " lies outside the " + size(screen) + " screen at " + rect(r));
            if (e.text && e.textOverflows)
                say(path(e) + " " + quoted(e.text->text) + " does not fit its " + rect(e.rect) +
                    " (needs " + size({e.textBox.w, e.textBox.h}) + ")");
        }
        for (const Element& c : m_elements)
            if (c.control && !behindWindow(c)) checkControl(c, say);
        for (const Element& t : m_elements)
            if (t.text && t.draws && !behindWindow(t)) checkText(t, say);
        return out;
    }

    // Faults of what must stay in sight whatever window is open (the gold on show while the
    // player spends it): each object shown, and nothing at all drawn over what it paints, not
    // even a window in front.
    std::vector<std::string> outOfSight(const std::string& where,
                                        const std::vector<GameObject*>& objects) {
        collect();
        std::vector<std::string> out;
        for (GameObject* o : objects) {
            const Element* shown = drawnElement(o);
            if (!shown) {
                out.push_back(where + ": " + (o ? o->name() : std::string("?")) + " is not shown");
                continue;
            }
            const Element& t = *shown;
            for (const Element& e : m_elements) {
                if (e.order <= t.order || !e.draws || isBelow(e.object, t.object)) continue;
                if (e.shade) continue;  // a dimming backdrop: what is under it still reads
                Rect over;
                if (overlapRect(t.drawn, e.drawn, over))
                    out.push_back(where + ": " + path(t) + " is hidden by " + path(e) + " at " +
                                  rect(over));
            }
        }
        return out;
    }

    // Faults of texts that must read over whatever moves behind them (the level's name and
    // clock over drifting snow): each shown one lies wholly on a plate drawn under it, a
    // picture at least half opaque.
    std::vector<std::string> notOnAPlate(const std::string& where,
                                         const std::vector<GameObject*>& objects) {
        collect();
        std::vector<std::string> out;
        for (GameObject* o : objects) {
            const Element* shown = drawnElement(o);
            if (!shown) {
                out.push_back(where + ": " + (o ? o->path() : std::string("?")) + " is not shown");
                continue;
            }
            const Element& t = *shown;
            bool onPlate = false;
            for (const Element& e : m_elements)
                if (e.order < t.order && e.draws && !e.text && e.opacity >= 0.5f &&
                    contains(e.rect, t.drawn))
                    onPlate = true;
            if (!onPlate) out.push_back(where + ": " + path(t) + " has no plate under it");
        }
        return out;
    }

    // Faults of what must lie dimmed behind a window (the touch buttons behind a result
    // screen): over each shown object a see-through backdrop is drawn that covers all of it and
    // takes the taps there, so it reads as out of play and cannot be pressed.
    std::vector<std::string> notDimmed(const std::string& where,
                                       const std::vector<GameObject*>& objects) {
        collect();
        std::vector<std::string> out;
        for (GameObject* o : objects) {
            const Element* shown = drawnElement(o);
            if (!shown) continue;
            const Element& t = *shown;
            bool dimmed = false;
            for (const Element& e : m_elements)
                if (e.order > t.order && e.draws && e.shade && e.takesTaps &&
                    !isBelow(e.object, t.object) && contains(e.rect, t.rect))
                    dimmed = true;
            if (!dimmed) out.push_back(where + ": " + path(t) + " is not dimmed behind the window");
        }
        return out;
    }

    // Faults of UI objects that must stand clear of a place on the screen (a hint of what the
    // cat is, kept off the cat): each shown, and what it paints, its children too, no nearer
    // to `keepOff` than `gap`.
    std::vector<std::string> clearOf(const std::string& where, const Rect& keepOff, float gap,
                                     const std::vector<GameObject*>& objects) {
        collect();
        std::vector<std::string> out;
        const Rect grown{keepOff.x - gap, keepOff.y - gap, keepOff.w + 2 * gap,
                         keepOff.h + 2 * gap};
        for (GameObject* o : objects) {
            if (!drawnElement(o)) {
                out.push_back(where + ": " + (o ? o->name() : std::string("?")) + " is not shown");
                continue;
            }
            for (const Element& e : m_elements) {
                if (!e.draws || (e.object != o && !isBelow(e.object, o))) continue;
                Rect over;
                if (overlapRect(e.drawn, grown, over))
                    out.push_back(where + ": " + path(e) + " at " + rect(e.drawn) +
                                  " comes within " + std::to_string(int(gap)) + " of " +
                                  rect(keepOff));
            }
        }
        return out;
    }

    // What the check saw, for a failure message.
    std::string describe() {
        collect();
        std::ostringstream s;
        for (const Element& e : m_elements)
            s << "  " << path(e) << " " << rect(e.drawn) << (e.control ? " control" : "")
              << (e.takesTaps ? " taps" : "") << "\n";
        return s.str();
    }

  private:
    struct Element {
        GameObject* object = nullptr;
        Rect rect;   // its UiRect on the screen
        Rect drawn;  // what it paints: the rect, or for a text its letters
        const Text* text = nullptr;
        Rect textBox;
        bool textOverflows = false;
        bool draws = false;
        bool control = false;
        bool takesTaps = false;
        bool shade = false;  // a see-through picture without text (a backdrop that dims)
        float opacity = 0;   // of its picture, 0 without one
        size_t order = 0;
    };

    static bool overlapRect(const Rect& a, const Rect& b, Rect& out) {
        float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
        float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
        // Touching edges and the odd rounded unit are not an overlap.
        if (x1 - x0 <= 2 || y1 - y0 <= 2) return false;
        out = {x0, y0, x1 - x0, y1 - y0};
        return true;
    }
    static bool contains(const Rect& outer, const Rect& inner) {
        return inner.x >= outer.x - 1 && inner.y >= outer.y - 1 &&
               inner.x + inner.w <= outer.x + outer.w + 1 &&
               inner.y + inner.h <= outer.y + outer.h + 1;
    }
    static bool isBelow(const GameObject* o, const GameObject* ancestor) {
        for (const GameObject* up = o; up; up = up->parent())
            if (up == ancestor) return true;
        return false;
    }
    static std::string rect(const Rect& r) {
        std::ostringstream s;
        s << "[" << std::lround(r.x) << "," << std::lround(r.y) << " " << std::lround(r.w) << "x"
          << std::lround(r.h) << "]";
        return s.str();
    }
    static std::string size(Vec2 v) {
        return std::to_string(std::lround(v.x)) + "x" + std::to_string(std::lround(v.y));
    }
    static std::string quoted(const std::string& text) {
        std::string q = "\"";
        for (char ch : text) q += ch == '\n' ? std::string("\\n") : std::string(1, ch);
        return q + "\"";
    }
    static std::string path(const Element& e) { return e.object->path(); }

    template <class Say>
    void checkControl(const Element& c, Say& say) {
        for (const Element& e : m_elements) {
            if (e.order <= c.order || !e.draws || isBelow(e.object, c.object)) continue;
            Rect over;
            if (!overlapRect(c.rect, e.drawn, over)) continue;
            // A window in front (with whatever controls it holds) takes the taps there.
            if (panelTakingTaps(e, c, over)) continue;
            say(path(c) + (e.control ? " is covered by the control " : " is covered by ") +
                path(e) + (e.control ? "" : ", which lets its taps through"));
        }
    }

    template <class Say>
    void checkText(const Element& t, Say& say) {
        for (const Element& e : m_elements) {
            if (e.order <= t.order || !e.draws || isBelow(e.object, t.object)) continue;
            Rect over;
            if (!overlapRect(t.drawn, e.drawn, over)) continue;
            if (panelTakingTaps(e, t, over)) continue;
            say(path(t) + " " + quoted(t.text->text) + " is partly hidden by " + path(e));
        }
    }

    // Wholly behind a panel that takes the taps (a full-screen menu, a window): out of play.
    bool behindWindow(const Element& under) const {
        const Rect& area = under.text && !under.control ? under.drawn : under.rect;
        for (const Element& p : m_elements)
            if (p.order > under.order && p.takesTaps && !p.control && p.draws &&
                !isBelow(p.object, under.object) && !isBelow(under.object, p.object) &&
                contains(p.rect, area))
                return true;
        return false;
    }

    // The element, or a panel it sits on, is a window in front of `under`: drawn above it (not
    // one of its ancestors), taking the taps over all of `area`, and no smaller than what it
    // covers (a badge or a figure laid over a text is no window).
    bool panelTakingTaps(const Element& e, const Element& under, const Rect& area) const {
        for (GameObject* up = e.object; up && !isCanvasRoot(*up); up = up->parent()) {
            if (isBelow(under.object, up)) return false;
            auto it = m_byObject.find(up);
            if (it == m_byObject.end()) continue;
            const Element& p = m_elements[it->second];
            if (p.takesTaps && !p.control && contains(p.rect, area) &&
                p.rect.w * p.rect.h >= under.drawn.w * under.drawn.h)
                return true;
        }
        return false;
    }

    TTF_Font* font(int px, bool bold) {
        auto key = std::make_pair(px, bold);
        if (auto it = m_fonts.find(key); it != m_fonts.end()) return it->second;
        TTF_Font* f =
            m_ttf ? TTF_OpenFont(bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
                                      : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                 px)
                  : nullptr;
        return m_fonts[key] = f;
    }

    // The letters' box as the renderer places them, measured at one pixel a unit.
    void measure(Element& e) {
        const Text& t = *e.text;
        TTF_Font* f = font(std::max(1, t.fontSize), t.bold);
        if (!f) {
            e.textBox = e.rect;
            return;
        }
        SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(
            f, t.text.c_str(), SDL_Color{255, 255, 255, 255}, Uint32(std::max(0.0f, e.rect.w)));
        float w = s ? float(s->w) : 0, h = s ? float(s->h) : 0;
        if (s) SDL_FreeSurface(s);
        // The surface of a wrapped text may be wider than its letters: without a wrap the
        // widest line is what shows.
        float widest = 0;
        for (size_t start = 0; start <= t.text.size();) {
            size_t end = t.text.find('\n', start);
            if (end == std::string::npos) end = t.text.size();
            int lw = 0, lh = 0;
            if (end > start &&
                TTF_SizeUTF8(f, t.text.substr(start, end - start).c_str(), &lw, &lh) == 0)
                widest = std::max(widest, float(lw));
            start = end + 1;
        }
        if (widest <= e.rect.w) w = std::min(w, widest);
        float x = t.align == TextAlign::Left    ? e.rect.x
                  : t.align == TextAlign::Right ? e.rect.x + e.rect.w - w
                                                : e.rect.x + (e.rect.w - w) / 2;
        e.textBox = {x, e.rect.y + (e.rect.h - h) / 2, w, h};
        // A line's box runs a fifth of the size above the capitals and below the baseline.
        e.textOverflows = w > e.rect.w + 1 || h > e.rect.h + 0.25f * t.fontSize + 1;
        // What is painted: the letters, without the empty band above and below them.
        float pad = std::min(0.18f * t.fontSize, h / 4);
        e.drawn = {e.textBox.x, e.textBox.y + pad, w, h - 2 * pad};
    }

    void walk(GameObject& o) {
        if (o.isDestroyed() || !o.activeInHierarchy()) return;
        const UiRect* r = o.getComponent<UiRect>();
        if (r && r->enabled()) {
            Element e;
            e.object = &o;
            e.rect = e.drawn = r->screenRect();
            const Image* img = o.getComponent<Image>();
            const Button* button = o.getComponent<Button>();
            bool image = img && img->enabled() && img->sortingLayer != "Hidden" &&
                         img->color.a > 0 && img->fillAmount > 0;
            const Text* text = o.getComponent<Text>();
            bool hasText = text && text->enabled() && !text->text.empty() && text->color.a > 0;
            bool anything = false;
            for (auto& c : o.components())
                if (c.get() != r && !c->m_destroyed) anything = true;
            e.takesTaps = r->raycastTarget && anything && !isCanvasRoot(o);
            e.control = e.takesTaps && ((button && button->enabled() && button->interactable) ||
                                        o.getComponent<PointerListener>());
            e.draws = (image || hasText) && e.rect.w > 0 && e.rect.h > 0;
            e.shade = image && !hasText && img->color.a <= 0.5f;
            e.opacity = image ? img->color.a : 0.0f;
            if (hasText && !image) {
                e.text = text;
                measure(e);
            } else if (hasText) {
                e.text = text;
                measure(e);
                e.drawn = e.rect;  // the image paints the whole rectangle anyway
            }
            e.order = m_elements.size();
            m_byObject[&o] = m_elements.size();
            m_elements.push_back(e);
        }
        for (auto& ch : o.children())
            if (!isOwnLayer(*ch)) walk(*ch);  // walked at its own place among the layers
    }

    void collect() {
        m_elements.clear();
        m_byObject.clear();
        for (GameObject* layer : uiLayers(m_engine)) walk(*layer);
    }

    Engine& m_engine;
    bool m_ttf = false;
    std::map<std::pair<int, bool>, TTF_Font*> m_fonts;
    std::vector<Element> m_elements;
    std::map<const GameObject*, size_t> m_byObject;

    // The element an object paints, when it is drawn at all; null otherwise.
    const Element* drawnElement(const GameObject* o) const {
        const auto it = o ? m_byObject.find(o) : m_byObject.end();
        return it != m_byObject.end() && m_elements[it->second].draws ? &m_elements[it->second]
                                                                      : nullptr;
    }
};

}  // namespace nl::test
