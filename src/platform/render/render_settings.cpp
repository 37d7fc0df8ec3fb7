// RenderSettings: the per-world render choices.
#include "platform/render/render_settings.h"

namespace boleia {

RenderSettings& RenderSettings::Of(World& world) {
    if (auto* s = world.GetSystem<RenderSettings>()) return *s;
    return *world.AddSystem(std::make_unique<RenderSettings>());
}

}  // namespace boleia
