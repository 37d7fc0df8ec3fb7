// The customization panels: the Garagem's "Personalizar" page (paint and accessories of the
// selected vehicle or its trailer, live on the showroom model) and the driver's skin card in
// the world's settings.
#pragma once

#include "content/scenes/ShopPage.h"
#include "platform/core/world.h"

namespace boleia::content {

// The "Personalizar" button on the shop page and the page it opens, over the showroom.
void AddCustomizationPage(World& world, GameObject* shopPage, const ShopPageParts& parts);

// A "Skin do motorista" button on the settings card and the skin card it opens.
void AddSkinSettings(Transform* settingsCard);

// Row templates: a paint row ("Name", "Input", "Apply", "Reset") and an accessory row (a
// button with "Icon", "Name", "Status").
Prefab PaintRowTemplate();
Prefab AccessoryRowTemplate();

}  // namespace boleia::content
