#pragma once
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace nl {

// The first level's two tutorial hints: the run buttons at the start, the jump and slide
// buttons when the cat reaches this object's trigger area. Both show on every start of the
// level.
class Level1Tut : public Component {
public:
    void onBegin() override;
    void onZoneEnter(const Collision& c) override;

    static constexpr const char* kMoveHint = "Press these buttons to move left and right.";
    static constexpr const char* kJumpSlideHint =
        "Press the left button to slide and the right button to jump!";

    // Per scene.
    Ref<GameObject> m_arrowMove;
    Ref<GameObject> m_arrowJumpSlide;
    Ref<GameObject> m_messagePositionMove;  // UI rectangles: where the windows go
    Ref<GameObject> m_messagePositionJumpSlide;
};

}  // namespace nl
