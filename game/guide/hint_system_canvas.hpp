#pragma once
// HintSystemCanvas: the one, kept hint window. A hint shows a message with the guide owl beside
// it, points at a control with a highlight object, and holds the cat (through the pause flag
// alone; time runs on) until the player closes it. A kept service:
// engine().service<HintSystemCanvas>(); the first level's window serves every level after it.
#include <optional>
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/ui.hpp"

namespace nl {

class HintSystemCanvas : public Component {
  public:
    void onFrame() override;

    // messagePos: where the window's centre goes, in logical screen units (y down).
    void DisplayDefaultHint(const std::string& hintText, Vec3 messagePos,
                            GameObject* objectToHighlight);
    void ResumePlay();
    bool IsShowing() const;
    // The shown hint's words, changed in place (the player took up another device).
    void SetHintText(const std::string& hintText);

    // The cat as drawn (ears and tail too), from its position, in world units.
    static constexpr float kCatHalfWidth = 0.65f, kCatBottom = -0.1f, kCatTop = 1.3f;
    static constexpr float kCatGap = 16.0f;       // logical units kept between a hint and the cat
    static constexpr float kScreenMargin = 8.0f;  // and between a moved hint and the screen's edge
    // Where the cat stands on the screen once the view has come to rest on it, or none.
    static std::optional<Rect> CatOnScreen(Engine& engine);

    // The owl stands at the window's lower left corner, beside it rather than on it, so it
    // never hides the message nor a tap on the window: it overlaps the window's rim by this
    // much (logical units).
    static constexpr float kOwlOverlap = 0.0f;

    // Per scene.
    Ref<GameObject> m_defaultHintWindow;
    Template m_owlTemplate;

    Ref<GameObject> m_owl;
    Ref<GameObject> m_highlightedObject;
};

}  // namespace nl
