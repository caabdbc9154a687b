#pragma once
// AffordableButton: a button that pays with gold (or gems) looks and acts disabled while the
// stored balance is below the price on its label, so an upgrade nobody can pay for does not
// shine like one that can be bought. The price is read from a text each frame, as the home
// objects rewrite it when their rank changes.
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace nl {

class Text;

class AffordableButton : public Component {
  public:
    void onFrame() override;

    // Per scene.
    Ref<Text> price;                 // a whole number; anything else leaves the button as it is
    std::string currency = "Coins";  // the stored balance it is paid from
};

}  // namespace nl
