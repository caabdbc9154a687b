#pragma once
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace nl {

// Two spiked jaws that close on the point between them while the cat is inside the press and
// open back to where they started once it has left. The jaws move by fixed distances per frame,
// so they keep moving while the game is paused.
class SpikePress : public Component {
  public:
    void onBegin() override;
    void onFrame() override;
    void onZoneStay(const Collision& c) override;
    void onZoneExit(const Collision& c) override;

    Ref<GameObject> m_leftSpike, m_rightSpike;
    bool m_insideTrap = false;

    // Private to the press in spirit; reflected so the dump shows the jaws' goals.
    Vec2 m_leftSpikeStartLocation, m_rightSpikeStartLocation, m_middlePosition;
    float m_closeSpeed = 0.075f;  // world units per frame
    float m_openSpeed = 0.025f;   // world units per frame

  private:
    static void MoveJaw(GameObject& jaw, Vec2 goal, float maxStep);
};

}  // namespace nl
