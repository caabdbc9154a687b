#pragma once
#include <optional>
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/input/input.hpp"

namespace nl {

// The first level's two tutorial hints: the run buttons at the start, the jump and slide
// buttons when the cat reaches this object's trigger area. Both show on every start of the
// level. Their words name the controls of the device in hand (keys, the on-screen buttons or
// the pad's buttons as that pad labels them) and follow the player who takes up another.
class Level1Tut : public Component {
  public:
    void onBegin() override;
    void onFrame() override;
    void onZoneEnter(const Collision& c) override;

    enum class Hint { Move, JumpSlide };
    static std::string Words(Hint hint, Device device, PadLayout layout);

    // Per scene.
    Ref<GameObject> m_arrowMove;
    Ref<GameObject> m_arrowJumpSlide;
    Ref<GameObject> m_messagePositionMove;  // UI rectangles: where the windows go
    Ref<GameObject> m_messagePositionJumpSlide;

  private:
    void Show(Hint hint, const Ref<GameObject>& where, const Ref<GameObject>& arrow);

    std::optional<Hint> m_open;  // the hint of this level on show
    Device m_device = Device::Keyboard;
    PadLayout m_layout = PadLayout::Xbox;
};

}  // namespace nl
