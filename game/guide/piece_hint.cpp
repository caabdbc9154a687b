/*
 * Waits until the cat's x reaches this object's x, then puts the text on the HUD line and counts
 * it down, fading text and backdrop together before hiding the line.
 */
#include "game/guide/piece_hint.hpp"

#include <algorithm>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/ui/ui.hpp"

namespace nl {

NL_COMPONENT(PieceHint) {
    r.field("text", &PieceHint::text)
        .field("showFor", &PieceHint::showFor)
        .field("shown", &PieceHint::shown)
        .field("left", &PieceHint::left);
}

void PieceHint::onBegin() {
    m_cat = engine().find("Player");
    m_line = engine().findIncludingHidden("HUD/PieceHintText");
    m_text = m_line ? m_line->getComponentInChildren<Text>(true) : nullptr;
    m_backdrop = m_line ? m_line->getComponent<Image>() : nullptr;
    // The backdrop's own opacity is kept because the fade overwrites it: at 0.6 with half a second
    // left, it is drawn at 0.3.
    if (m_backdrop) m_backdropAlpha = m_backdrop->color.a;
}

void PieceHint::onFrame() {
    if (!m_line || !m_text) return;
    if (!shown) {
        if (!m_cat || m_cat->position().x < object().position().x) return;
        shown = true;
        left = std::max(0.0f, showFor);
        m_text->text = text;
        m_line->setActive(true);
    }
    if (left <= 0) return;
    left -= time().deltaTime();
    // Above kFadeTime the clamp holds full opacity.
    const float fade = std::clamp(left / kFadeTime, 0.0f, 1.0f);
    m_text->color.a = fade;
    if (m_backdrop) m_backdrop->color.a = m_backdropAlpha * fade;
    if (left <= 0) m_line->setActive(false);
}

}  // namespace nl
