// VehiclePaintManager: the paint slots of a vehicle. Each slot is a part (cab, trailer side,
// box body) that can carry a picture downloaded from an address the player typed; the picture
// is cached in the data folder and put on the slot's own copy of the part's material.
//
// Storage: the address under "SKIN_" + effective save name (saveName, or slotName when blank);
// the local player's picture in "vehicle_skins/SKIN_" + save name + ".png". Other players'
// pictures (their vehicles on this device) go to "vehicle_skins/remote/" under a hash of the
// address, at most 64 MiB in all (the oldest used go first), so no remote text names a file and
// nothing of theirs replaces the local player's picture.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/world.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"

namespace boleia {

class VehiclePaintManager : public Behaviour {
public:
    struct PaintSlot {
        std::string slotName;                    // shown on the panel, addresses the slot
        std::string saveName;                    // storage and network name; may be blank
        std::shared_ptr<Material> originalMat;   // the part's own material, back on reset
        std::vector<Ref<MeshRenderer>> meshes;   // renderers whose materials are this slot's
        std::shared_ptr<Material> instancedMat;  // run time: the copy carrying the picture
        BOLEIA_RECORD(slotName, saveName, originalMat, meshes, instancedMat)
    };

    std::vector<PaintSlot> slots;
    bool loadOnStart = true;

    static constexpr std::string_view kKeyPrefix = "SKIN_";
    static constexpr std::string_view kCacheFolder = "vehicle_skins";
    static constexpr uint64_t kRemoteCacheBytes = 64ull << 20;  // other players' pictures

    void Start() override;
    void OnDestroy() override;

    void SetSkin(const std::string& slotName, const std::string& url);
    void ApplySkin(const std::string& slotName, const std::string& url);
    void ResetSlot(const std::string& slotName);
    void LoadFromPrefs();

    // saveName unless blank (empty or only white space), else slotName.
    static std::string EffectiveSaveName(const PaintSlot& slot);
    PaintSlot* FindSlot(std::string_view slotName);  // first match in list order
    // The local player's cache file of a slot, relative to the data folder.
    static std::string CacheFile(const PaintSlot& slot);
    // Other players' cache file of an address, relative to the data folder.
    static std::string RemoteCacheFile(std::string_view url);
    // Local: no network behaviour, no network manager, or one not running; or owned here.
    bool IsLocalOrOwned() const;
    // Deletes the least recently used of other players' pictures until at most `maxBytes`
    // remain in "vehicle_skins/remote" under `dataRoot`.
    static void TrimRemoteCache(const std::filesystem::path& dataRoot,
                                uint64_t maxBytes = kRemoteCacheBytes);

    int downloadsStarted = 0;  // downloads requested so far (cache hits do not count)

    BOLEIA_FIELDS(VehiclePaintManager, slots, loadOnStart, downloadsStarted)

private:
    Routine DownloadAndApply(std::string slotName, std::string url);
    void Apply(PaintSlot& slot, std::shared_ptr<render::Texture> texture);
};

}  // namespace boleia
