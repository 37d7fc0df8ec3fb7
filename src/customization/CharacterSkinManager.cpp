// CharacterSkinManager: download and apply a character's skin picture.
#include "customization/CharacterSkinManager.h"

#include <algorithm>
#include <cctype>

#include "core/GameNames.h"
#include "core/Prefs.h"
#include "platform/render/texture.h"
#include "platform/web/web.h"

namespace boleia {

namespace {
bool SameNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}
}  // namespace

void CharacterSkinManager::Awake() {
    // Outside the online world every model is the player's own; in it, the template decides
    // (models that show other players' skins never load this device's).
    if (!SameNoCase(world().activeScene().name, names::kOnlineScene)) loadFromStore = true;
    if (!originalMaterial && targetRenderer && !targetRenderer->sharedMaterials.empty())
        originalMaterial = targetRenderer->sharedMaterials.front();
}

void CharacterSkinManager::Start() {
    if (loadFromStore && Prefs().HasKey(KEY)) ApplySkin(Prefs().GetString(KEY));
}

void CharacterSkinManager::ApplySkin(const std::string& url) {
    if (std::all_of(url.begin(), url.end(), [](unsigned char c) { return std::isspace(c); }))
        return;
    currentURL = url;
    StartRoutine(DownloadAndApply(url));
}

Routine CharacterSkinManager::DownloadAndApply(std::string url) {
    ++downloadsStarted;
    web::PictureDownload got = co_await web::DownloadPicture(world(), url);
    if (!got.ok || !targetRenderer) co_return;  // a failed download changes nothing
    if (!runtimeMaterial)
        runtimeMaterial = originalMaterial ? Material::Copy(*originalMaterial) : Material::Create();
    runtimeMaterial->SetMainTexture(render::Texture::Deferred(std::move(got.image), {}));
    runtimeMaterial->SetColor("_BaseColor", Color(1, 1, 1, 1));  // the picture as it is
    targetRenderer->SetSharedMaterial(runtimeMaterial);
}

void CharacterSkinManager::ShowOriginal() {
    if (targetRenderer && originalMaterial) targetRenderer->SetSharedMaterial(originalMaterial);
}

}  // namespace boleia
