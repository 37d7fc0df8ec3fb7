// The on-screen buttons of a vehicle's moving parts: the button template that the vehicles'
// AnimationsController and OpenDoors copy, and the two rows they copy it into on the driving
// HUD: "UI_AnimationButtons" (the vehicle's doors, tipper, rear door) and "PanelAnims" (the
// trailer's doors and ramp), two columns of the card "PainelPortas" that the HUD button
// "AbrirPortas" ("Portas", in the driving HUD's extra row) opens and closes.
#pragma once

#include "platform/core/world.h"

namespace boleia::content {

// A rounded button with an Image (tinted by the behaviour) and a label child "Text".
Prefab AnimationButtonPrefab();

// "PainelPortas" with "UI_AnimationButtons" and "PanelAnims" under `canvas`, and its button.
void AddAnimationButtonRows(World& world, Transform* canvas);

}  // namespace boleia::content
