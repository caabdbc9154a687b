#pragma once
// HintSystemCanvas: the one, kept hint window. A hint shows a message with the guide owl beside
// it, points at a control with a highlight object, and holds the cat (through the pause flag
// alone; time runs on) until the player closes it.
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/registry.hpp"

namespace nl {

class HintSystemCanvas : public Component {
public:
    static inline HintSystemCanvas* m_singleton = nullptr;

    void onCreate() override;
    void onBegin() override;
    void onDestroy() override;

    // messagePos: where the window's centre goes, in logical screen units (y down).
    void DisplayDefaultHint(const std::string& hintText, Vec3 messagePos, GameObject* objectToHighlight);
    void ResumePlay();

    // The owl stands at the window's lower left corner, beside it rather than on it, so it
    // never hides the message: it overlaps the window's rim by this much (logical units).
    static constexpr float kOwlOverlap = 16.0f;

    // Per scene.
    Ref<GameObject> m_defaultHintWindow;
    Template m_owlTemplate;

    Ref<GameObject> m_owl;
    Ref<GameObject> m_highlightedObject;
};

}  // namespace nl
