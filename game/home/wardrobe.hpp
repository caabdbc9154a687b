#pragma once
// Wardrobe: its window is the shop, opened on the characters page each time.
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace nl {

class GameObject;
class MainMenu;
class Shop;

class Wardrobe : public Component {
  public:
    void ShowObjectWindow();
    void CloseObjectWindow();
    void onCreate() override;

    Ref<MainMenu> mainMenu;
    Ref<GameObject> objectWindow;
    Ref<Shop> shopScreen;
};

}  // namespace nl
