/*
 * Compares the stored balance with the price label each frame, so a purchase or a rewritten price
 * needs no call to this button.
 */
#include "game/home/affordable_button.hpp"

#include <charconv>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/store/save_store.hpp"
#include "engine/ui/ui.hpp"

namespace nl {

NL_COMPONENT(AffordableButton) {
    r.field("price", &AffordableButton::price).field("currency", &AffordableButton::currency);
}

void AffordableButton::onFrame() {
    Button* button = object().getComponent<Button>();
    if (!button || !price) return;
    const std::string& s = price->text;
    int cost = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), cost);
    // The whole text must be one int: "500 gold" stops at the space and leaves the button
    // unchanged.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return;
    button->interactable = engine().store().getInt(currency) >= cost;
}

}  // namespace nl
