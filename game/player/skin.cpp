/*
 * Head handling shared by Player and PlayerMain; both functions skip heads that are null.
 */
#include "game/player/skin.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"

namespace nl {

void showIdleHead(GameObject* idle, GameObject* dead, GameObject* jump) {
    if (idle) idle->setActive(true);
    if (dead) dead->setActive(false);
    if (jump) jump->setActive(false);
}

void attachToHeads(Engine& engine, const Template& accessory,
                   std::initializer_list<GameObject*> heads) {
    if (accessory.empty()) return;
    for (GameObject* head : heads) {
        if (!head) continue;
        // Made as the head's child, so local zero is the head's own origin and the copy is hidden
        // along with its head.
        if (GameObject* copy = engine.instantiate(accessory, head))
            copy->setLocalPosition({0, 0, 0});
    }
}

}  // namespace nl
