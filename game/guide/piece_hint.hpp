#pragma once
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace nl {

class Image;
class Text;

// A line of advice where a new piece first appears: when the cat comes level with it, the HUD's
// hint line ("HUD/PieceHintText") shows `text` for `showFor` seconds of game time, once a run of
// the level. Unlike the tutorial's hint window it never holds the cat or the clock: it is read
// on the run, and routes and players who never look at it play the level the same.
class PieceHint : public Component {
  public:
    void onBegin() override;
    void onFrame() override;

    std::string text;
    float showFor = 5.0f;  // seconds of game time

    bool shown = false;  // the line was put up in this run
    float left = 0.0f;   // seconds it stays up

    // Opacity over the line's last second, so it goes without a jump.
    static constexpr float kFadeTime = 1.0f;

  private:
    Ref<GameObject> m_cat;
    Ref<GameObject> m_line;
    Ref<Text> m_text;
    Ref<Image> m_backdrop;
    float m_backdropAlpha = 1.0f;
};

}  // namespace nl
