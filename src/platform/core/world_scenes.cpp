// World: the build list of scenes and loading them by name or position.
#include "platform/core/world.h"

#include <cctype>

#include "platform/core/log.h"

namespace boleia {

// Keeps an ordered list of scenes, each a name with a builder, and turns a name or a position into
// a scene load. LoadScene only records an index in pendingScene_, while LoadSceneNow swaps scenes
// before it returns. Both search the list from the front and ignore letter case, so the first of
// two equal names wins. The swap clears the old objects, announces the unload, makes the new scene
// active, runs its builder and then announces the load.
bool SceneNameEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

void World::RegisterScene(std::string name, SceneBuilder builder) {
    buildList_.push_back({std::move(name), std::move(builder)});
}

std::string World::SceneNameAt(int buildIndex) const {
    if (buildIndex < 0 || buildIndex >= int(buildList_.size())) return {};
    return buildList_[size_t(buildIndex)].name;
}

bool World::LoadScene(std::string_view name) {
    for (size_t i = 0; i < buildList_.size(); ++i)
        if (SceneNameEquals(buildList_[i].name, name)) return LoadScene(int(i));
    Log::Error("Scene '" + std::string(name) +
               "' couldn't be loaded because it has not been added to the build list");
    return false;
}

bool World::LoadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= int(buildList_.size())) {
        Log::Error("Cannot load scene: build index " + std::to_string(buildIndex) +
                   " is out of range");
        return false;
    }
    // A further successful call overwrites this index, so the last request wins.
    pendingScene_ = buildIndex;
    return true;
}

bool World::LoadSceneNow(std::string_view name) {
    for (size_t i = 0; i < buildList_.size(); ++i)
        if (SceneNameEquals(buildList_[i].name, name)) {
            LoadSceneImmediate(int(i));
            return true;
        }
    Log::Error("Scene '" + std::string(name) + "' is not in the build list");
    return false;
}

// Roots are queued first and flushed after the loop, so no destruction runs while objects_ is
// being walked.
void World::UnloadAllScenes() {
    for (auto& o : objects_)
        if (!o->destroyed_ && !o->transform().parent() &&
            o->sceneHandle_ != kDontDestroyOnLoadHandle)
            destroyQueue_.push_back(o.get());
    FlushDestroyed();
}

// The index is not checked here, so callers must pass one that lies inside buildList_.
void World::LoadSceneImmediate(int buildIndex) {
    MakeCurrent();
    SceneInfo old = activeScene_;
    UnloadAllScenes();
    if (old.IsValid()) sceneUnloaded.Invoke(old);
    // The handle is new for each load, so reloading the same scene still gives a different handle.
    activeScene_ = {buildList_[size_t(buildIndex)].name, buildIndex, nextSceneHandle_++};
    Log::Debug("Loading scene " + activeScene_.name);
    BeginBuild();
    if (buildList_[size_t(buildIndex)].builder) buildList_[size_t(buildIndex)].builder(*this);
    EndBuild();
    sceneLoaded.Invoke(activeScene_);
}

}  // namespace boleia
