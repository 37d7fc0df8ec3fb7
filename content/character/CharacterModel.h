// The game's person: a skeleton of named bones with one skinned body ("Corpo") over it, an
// animator with the idle, walk, run, dance and seated clips, and IK limbs for the hands. The
// same model, in colour variants, is the walker, the cab driver and the passengers.
//
// "Corpo" is the body's only renderer. Its texture coordinates wrap a picture over the whole
// person in bands from the head (top of the picture) to the feet (bottom), each band going
// once round its part with the front in the middle; a skin replaces the "_BaseMap" of its
// material.
#pragma once

#include <string>

#include "platform/anim/animator.h"
#include "platform/core/world.h"
#include "platform/render/mesh_renderer.h"

namespace boleia::content {

struct CharacterLook {
    Color skin{0.80f, 0.60f, 0.45f, 1};
    Color hair{0.12f, 0.08f, 0.05f, 1};
    Color shirt{0.15f, 0.35f, 0.70f, 1};
    Color trousers{0.15f, 0.16f, 0.22f, 1};
    Color shoes{0.10f, 0.08f, 0.07f, 1};
};
// A handful of people: 0 the player, 1 the truck driver, 2.. passengers; wraps around.
CharacterLook CharacterVariant(int index);

// Standing height of the model, metres, feet at its origin.
inline constexpr float kCharacterHeightM = 1.76f;
// Name of the body's renderer object.
inline constexpr const char* kBodyRendererName = "Corpo";

// Builds the model under `parent` (feet at the origin, facing +Z); returns its root, which
// carries the Animator. Bools "Idle", "Walk", "Run", "Dance", "Sit" pick the clip.
// With `armsOnly` the body shows only the arms (the cab view's hands).
GameObject* BuildCharacterModel(World& world, Transform* parent, const std::string& name,
                                const CharacterLook& look, int layer = 0, bool armsOnly = false);
// The body's renderer of a model built above (the "Corpo" child); null when missing.
MeshRenderer* CharacterBodyRenderer(GameObject& model);

}  // namespace boleia::content
