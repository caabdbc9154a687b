#pragma once
#include "engine/core/component.hpp"

class b2Body;
class b2Joint;

namespace nl {

// Pins its object's body to the world at one point, about which the body turns freely (a swing
// hanging from its pivot): a revolute joint on the object's Box2D body, made again if the
// physics module makes the body anew.
class Hinge : public Component {
  public:
    void onPhysicsStep() override;
    void onDestroy() override;

    Vec2 anchor;  // local point of the object that stays put

  private:
    void Attach(b2Body* body);

    b2Body* m_body = nullptr;    // the body the joint was made for
    b2Body* m_ground = nullptr;  // our own fixtureless static body at the anchor
    b2Joint* m_joint = nullptr;
};

}  // namespace nl
