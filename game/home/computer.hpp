#pragma once
// Computer: its window leads to the world select and the menu windows.
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace nl {

class GameObject;
class MainMenu;

class Computer : public Component {
  public:
    void ShowObjectWindow();
    void CloseObjectWindow();
    void onCreate() override;

    Ref<MainMenu> mainMenu;
    Ref<GameObject> objectWindow;
};

}  // namespace nl
