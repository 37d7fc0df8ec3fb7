// CopiarMiniMap: shows the minimap picture in a second image (the larger map screen).
#pragma once

#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace boleia {

class CopiarMiniMap : public Behaviour {
public:
    Ref<Image> destino;  // receives the minimap picture

    void OnEnable() override;
    BOLEIA_FIELDS(CopiarMiniMap, destino)
};

}  // namespace boleia
