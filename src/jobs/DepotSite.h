// DepotSite: a place on a city street where a depot can stand; the freight work gives it a
// name and its markers.
#pragma once

#include <string>

#include "platform/core/object.h"

namespace boleia {

class DepotSite : public Component {
public:
    std::string id, city;
    std::string cityName;  // as players read it ("São Paulo")

    bool WantsFrameHooks() const override { return false; }
    BOLEIA_FIELDS(DepotSite, id, city, cityName)
};

}  // namespace boleia
