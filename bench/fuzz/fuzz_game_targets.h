// Fuzz entries for the game's readers of outside input: the player's files (prefs.json,
// settings.json and the saved job).
#pragma once

#include "bench/fuzz/fuzz_targets.h"
#include "jobs/FreteSaveData.h"
#include "platform/core/log.h"
#include "platform/store/settings.h"
#include "platform/store/store.h"

namespace boleia::fuzz {

// prefs.json as the store opens it at start; then a value is read of each type and the store
// saved again (a damaged file is set aside, never overwritten).
inline int FuzzPrefs(const uint8_t* data, size_t size) {
    ResetScratch();
    WriteScratch("prefs.json", Text(data, size));
    Store store(ScratchDir());
    (void)store.GetInt("coins");
    (void)store.GetFloat("fuel");
    (void)store.GetString("name");
    store.SetInt("coins", store.GetInt("coins") + 1);
    store.Save();
    return 0;
}

// settings.json, then the first line of the input's second part as a --set override.
inline int FuzzSettings(const uint8_t* data, size_t size) {
    ResetScratch();
    const auto parts = Parts(data, size, 2);
    WriteScratch("settings.json", parts[0]);
    std::string error;
    Settings s = Settings::Load(ScratchDir(), {std::string(parts[1])}, &error);
    for (const std::string& key : s.Keys()) (void)s.Get(key, "");
    return 0;
}

// The running job's record under "FRETE_SAVE"; a record read back must write and read again.
inline int FuzzFreteSave(const uint8_t* data, size_t size) {
    FreteSaveData job;
    std::string erro;
    if (FreteSaveData::FromJson(Text(data, size), job, erro)) {
        FreteSaveData again;
        if (!FreteSaveData::FromJson(job.ToJson(), again, erro)) __builtin_trap();
    }
    return 0;
}

}  // namespace boleia::fuzz
