#pragma once
// FigureView: keeps a UI figure's rectangle where its transform is. The home walks move the
// figures' transforms in world units (the target points, stairs ends and start location are
// plain objects in the same units); this turns that into the figure's UI offset from the
// centre of its parent rectangle, y up.
#include "engine/core/component.hpp"

namespace nl {

class FigureView : public Component {
  public:
    void onBegin() override { place(); }
    void onLateFrame() override { place(); }
    void place();

    float pixelsPerUnit = 64;  // logical UI units per world unit (720 / 11.25)
};

}  // namespace nl
