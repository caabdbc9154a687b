/*
 * Sets the Button on its own object interactable each frame from the stored balance and the parsed
 * price; a balance equal to the price is enough, so 100 coins meet a price of 100.
 */
#include "game/home/affordable_button.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/number_text.hpp"
#include "engine/store/save_store.hpp"
#include "engine/ui/ui.hpp"

namespace nl {

NL_COMPONENT(AffordableButton) {
    r.field("price", &AffordableButton::price).field("currency", &AffordableButton::currency);
}

void AffordableButton::onFrame() {
    Button* button = object().getComponent<Button>();
    if (!button || !price) return;
    const std::optional<int> cost = wholeNumber(price->text);
    if (!cost) return;
    button->interactable = engine().store().getInt(currency) >= *cost;
}

}  // namespace nl
