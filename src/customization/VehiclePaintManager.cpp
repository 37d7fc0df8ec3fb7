// VehiclePaintManager: slots, their stored addresses, the picture cache and the materials.
#include "customization/VehiclePaintManager.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/Prefs.h"
#include "customization/PaintFiles.h"
#include "platform/core/log.h"
#include "platform/net/network_behaviour.h"
#include "platform/net/network_manager.h"
#include "platform/render/texture.h"
#include "platform/web/web.h"

namespace boleia {

namespace {

std::string Key(std::string_view saveName) {
    return std::string(VehiclePaintManager::kKeyPrefix) + std::string(saveName);
}

bool Blank(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); });
}

// FNV-1a, 64 bits: a stable name for an address; the address itself never becomes a path.
uint64_t Fnv1a(std::string_view text) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    return h;
}

// A cache file is the game's own PNG of a picture that passed the download limits, re-encoded
// without loss: a 4096 x 4096 photo that came as a 3 MiB JPEG takes tens of MiB as PNG. Held to
// the download's body limit, every such file would read as damaged and be fetched again on each
// spawn, so a cache file may take what a PNG of the largest allowed picture can: its pixels, one
// filter byte per row, at most 1/8 more for the encoder's fixed codes, and 1 MiB of headroom
// (73 MiB for 4096 x 4096). The pixel limits stay as they are.
web::DownloadLimits CacheLimits(web::DownloadLimits limits) {
    const size_t side = size_t(std::max(limits.maxSide, 0));
    const size_t largestPng = side * (side * 4 + 1) / 8 * 9 + (size_t(1) << 20);
    limits.maxBodyBytes = std::max(limits.maxBodyBytes, largestPng);
    return limits;
}

bool NameContains(const Material* m, const Material* original) {
    return m && original && !original->name.empty() &&
           m->name.find(original->name) != std::string::npos;
}

}  // namespace

std::string VehiclePaintManager::EffectiveSaveName(const PaintSlot& slot) {
    return Blank(slot.saveName) ? slot.slotName : slot.saveName;
}

VehiclePaintManager::PaintSlot* VehiclePaintManager::FindSlot(std::string_view slotName) {
    for (PaintSlot& s : slots)
        if (s.slotName == slotName) return &s;
    return nullptr;
}

std::string VehiclePaintManager::CacheFile(const PaintSlot& slot) {
    return std::string(kCacheFolder) + "/" + Key(EffectiveSaveName(slot)) + ".png";
}

std::string VehiclePaintManager::RemoteCacheFile(std::string_view url) {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(Fnv1a(url)));
    return std::string(kCacheFolder) + "/remote/" + hex + ".png";
}

bool VehiclePaintManager::IsLocalOrOwned() const {
    auto* nb = GetComponent<net::NetworkBehaviour>();
    if (!nb) return true;
    net::NetworkManager* nm = nb->GetNetworkManager();
    if (!nm || !nm->IsListening()) return true;
    return nb->IsOwner();
}

void VehiclePaintManager::Start() {
    if (loadOnStart && IsLocalOrOwned()) LoadFromPrefs();
}

void VehiclePaintManager::OnDestroy() {
    // The copies belong to this vehicle; the renderers go with it.
    for (PaintSlot& s : slots) s.instancedMat.reset();
}

void VehiclePaintManager::SetSkin(const std::string& slotName, const std::string& url) {
    if (Blank(url)) return;
    PaintSlot* slot = FindSlot(slotName);
    if (!slot) {
        Log::Warning("[PAINT] Slot não encontrado: " + slotName);
        return;
    }
    // An address that can never be fetched is refused before it is stored: the slot keeps its
    // paint and its stored address.
    if (std::string refused = web::CheckAddress(url, web::Limits(world())); !refused.empty()) {
        Log::Warning("[PAINT] Falha download slot " + slotName + ": " + refused);
        return;
    }
    Store& store = Prefs();
    const std::string key = Key(EffectiveSaveName(*slot));
    DataFolder folder = GameDataFolder(world());
    if (store.HasKey(key) && store.GetString(key) != url && folder.Exists(CacheFile(*slot)))
        folder.DeleteFile(CacheFile(*slot));
    store.SetString(key, url);
    store.Save();
    ApplySkin(slotName, url);
}

void VehiclePaintManager::ApplySkin(const std::string& slotName, const std::string& url) {
    if (!FindSlot(slotName)) {
        Log::Warning("[PAINT] Slot não encontrado: " + slotName);
        return;
    }
    StartRoutine(DownloadAndApply(slotName, url));
}

Routine VehiclePaintManager::DownloadAndApply(std::string slotName, std::string url) {
    PaintSlot* slot = FindSlot(slotName);
    if (!slot) co_return;
    const bool remote = !IsLocalOrOwned();
    const std::string path = remote ? RemoteCacheFile(url) : CacheFile(*slot);
    DataFolder folder = GameDataFolder(world());
    const web::DownloadLimits cacheLimits = CacheLimits(web::Limits(world()));

    // The cache file is read, decoded and (after a download) encoded and written on the
    // picture-file worker: a 4096 x 4096 picture takes far longer than a frame. The texture is
    // made here, on the main thread, and uploaded by the renderer when first drawn.
    std::shared_ptr<render::Texture> texture;
    web::PictureFile cached = co_await web::LoadPictureFile(world(), folder, path, cacheLimits);
    if (cached.found) {
        if (cached.picture.ok) {
            texture = render::Texture::Deferred(std::move(cached.picture.image), {});
            Log::Info("[PAINT] carregado local: " + slotName);
            if (remote) {  // most recently used: the last to leave the remote cache
                if (auto full = folder.Resolve(path)) {
                    std::error_code ignored;
                    std::filesystem::last_write_time(
                        *full, std::filesystem::file_time_type::clock::now(), ignored);
                }
            }
        } else {
            // A damaged cache file is not a picture: it goes, and the address is fetched again.
            Log::Warning("[PAINT] cache danificado do slot " + slotName + " (" +
                         cached.picture.error + "), baixando de novo");
            folder.DeleteFile(path);
        }
    }
    if (!texture) {
        ++downloadsStarted;
        web::PictureDownload got = co_await web::DownloadPicture(world(), url);
        if (!got.ok) {
            Log::Warning("[PAINT] Falha download slot " + slotName + ": " + got.error);
            co_return;
        }
        web::SavedPicture saved =
            co_await web::SavePictureFile(world(), folder, path, std::move(got.image));
        if (saved.ok) {
            Log::Info("[PAINT] baixado e salvo local: " + slotName);
            if (remote) TrimRemoteCache(folder.Root());
        } else {
            Log::Warning("[PAINT] não foi possível salvar o cache do slot " + slotName +
                         (saved.error.empty() ? "" : ": " + saved.error));
        }
        texture = render::Texture::Deferred(std::move(saved.image), {});
    }
    slot = FindSlot(slotName);  // the list may have changed while the picture was on its way
    if (!slot || !texture) co_return;
    Apply(*slot, std::move(texture));
}

void VehiclePaintManager::Apply(PaintSlot& slot, std::shared_ptr<render::Texture> texture) {
    if (!slot.instancedMat && slot.originalMat)
        slot.instancedMat = Material::Copy(*slot.originalMat);
    if (!slot.instancedMat) slot.instancedMat = Material::Create();
    Material& m = *slot.instancedMat;
    if (m.HasProperty("_BaseMap")) {
        m.SetTexture("_BaseMap", texture);
        m.SetColor("_BaseColor", Color(1, 1, 1, 1));
    } else if (m.HasProperty("_MainTex")) {
        m.SetTexture("_MainTex", texture);
    }
    for (Ref<MeshRenderer>& r : slot.meshes) {
        if (!r) continue;
        std::vector<std::shared_ptr<Material>> list = r->sharedMaterials;
        bool matched = false;
        for (auto& entry : list)
            if (entry && (entry == slot.originalMat || entry == slot.instancedMat ||
                          NameContains(entry.get(), slot.originalMat.get()))) {
                entry = slot.instancedMat;
                matched = true;
            }
        if (!matched)
            Log::Warning("[PAINT] Nenhum material correspondente encontrado em " +
                         r->gameObject().name + " para slot " + slot.slotName);
        r->sharedMaterials = std::move(list);
    }
    Log::Info("[PAINT] Aplicado slot " + slot.slotName + " com sucesso");
}

void VehiclePaintManager::ResetSlot(const std::string& slotName) {
    PaintSlot* slot = FindSlot(slotName);
    if (!slot) {
        Log::Warning("[PAINT] Slot não encontrado: " + slotName);
        return;
    }
    Store& store = Prefs();
    const std::string key = Key(EffectiveSaveName(*slot));
    if (store.HasKey(key)) store.DeleteKey(key);
    for (Ref<MeshRenderer>& r : slot->meshes) {
        if (!r) continue;
        std::vector<std::shared_ptr<Material>> list = r->sharedMaterials;
        for (auto& entry : list)
            if (entry && ((slot->instancedMat && entry == slot->instancedMat) ||
                          NameContains(entry.get(), slot->originalMat.get())))
                entry = slot->originalMat;
        r->sharedMaterials = std::move(list);
    }
    slot->instancedMat.reset();
    DataFolder folder = GameDataFolder(world());
    if (folder.Exists(CacheFile(*slot))) folder.DeleteFile(CacheFile(*slot));
    store.Save();
    Log::Info("[PAINT] Slot " + slotName + " resetado automaticamente");
}

void VehiclePaintManager::LoadFromPrefs() {
    Store& store = Prefs();
    for (const PaintSlot& s : std::vector<PaintSlot>(slots)) {
        const std::string key = Key(EffectiveSaveName(s));
        if (store.HasKey(key)) ApplySkin(s.slotName, store.GetString(key));
    }
}

void VehiclePaintManager::TrimRemoteCache(const std::filesystem::path& dataRoot,
                                          uint64_t maxBytes) {
    const std::filesystem::path dir = dataRoot / kCacheFolder / "remote";
    std::error_code ec;
    struct Entry {
        std::filesystem::path path;
        std::filesystem::file_time_type time;
        uint64_t bytes;
    };
    std::vector<Entry> files;
    uint64_t total = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        if (!e.is_regular_file(ec)) continue;
        Entry f{e.path(), e.last_write_time(ec), e.file_size(ec)};
        total += f.bytes;
        files.push_back(std::move(f));
    }
    std::sort(files.begin(), files.end(),
              [](const Entry& a, const Entry& b) { return a.time < b.time; });
    for (const Entry& f : files) {
        if (total <= maxBytes) break;
        if (std::filesystem::remove(f.path, ec)) total -= f.bytes;
    }
}

}  // namespace boleia
