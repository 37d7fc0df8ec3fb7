// RoadSign: a direction sign beside a highway, its texts for the board's letters; the panel
// faces the object's forward (+Z).
#pragma once

#include <string>
#include <vector>

#include "platform/core/object.h"
#include "road/SignLine.h"

namespace boleia {

class RoadSign : public Component {
public:
    std::string highway;
    std::vector<std::string> texts;  // one per line, "Campinas 50 km"
    std::vector<SignLine> lines;
    float postHeightM = 3.2f;
    Vector3 panelSizeM{4.5f, 2.2f, 0.1f};

    bool WantsFrameHooks() const override { return false; }
    BOLEIA_FIELDS(RoadSign, highway, texts, postHeightM, panelSizeM)
};

}  // namespace boleia
