// CharacterSkinManager: a character model (the walking driver, the driver seated in a cab)
// wearing a picture on its body material, downloaded from the address under "PLAYER_SKIN" or
// one received from the network. Nothing is cached: each application downloads again.
// It needs only the body's renderer and that renderer's own material.
#pragma once

#include <memory>
#include <string>

#include "platform/core/world.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"

namespace boleia {

class CharacterSkinManager : public Behaviour {
public:
    static constexpr const char* KEY = "PLAYER_SKIN";

    Ref<MeshRenderer> targetRenderer;            // the body
    std::shared_ptr<Material> originalMaterial;  // the body's own material
    bool loadFromStore = true;                   // forced on outside the scene "Online"
    std::shared_ptr<Material> runtimeMaterial;   // the copy carrying the picture
    std::string currentURL;                      // the last address applied

    void Awake() override;
    void Start() override;

    void ApplySkin(const std::string& url);
    std::string GetSkin() const { return currentURL; }
    // The body in its own material again (the panel's reset).
    void ShowOriginal();

    int downloadsStarted = 0;  // downloads requested so far

    BOLEIA_FIELDS(CharacterSkinManager, KEY, targetRenderer, originalMaterial, loadFromStore,
                  runtimeMaterial, currentURL, GetSkin(), downloadsStarted)

private:
    Routine DownloadAndApply(std::string url);
};

}  // namespace boleia
