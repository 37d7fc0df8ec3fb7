// MapDetailCulling: keeps the map's small things (roadside trees, city buildings, signs)
// to what the camera is near. Each group of props, gathered by chunk or city, is shown with
// its detailed models within `detailDistanceM`, with the simple ones out to its draw
// distance, and not at all beyond, so the renderer never walks the whole map's props.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/mesh.h"

namespace boleia {

class MapDetailCulling : public Behaviour {
public:
    struct Group {
        Ref<GameObject> object;  // its children are the props
        Vector3 center{0};
        float radiusM = 0;
        float drawDistanceM = 900;  // from the camera to the group's edge
        int state = -1;             // -1 not decided yet, 0 hidden, 1 simple, 2 detailed
    };
    // A prop model and its simpler stand-in, swapped on the group's MeshFilters.
    struct LodPair {
        std::shared_ptr<Mesh> detailed, simple;
    };

    Ref<Camera> viewer;  // empty: the enabled camera tagged "MainCamera"
    float detailDistanceM = 250;
    std::vector<Group> groups;
    std::vector<LodPair> lods;

    // Brings every group to the state for a viewer at `eye` (Update does this each frame).
    void Apply(const Vector3& eye);
    int shownGroups() const;  // groups in state 1 or 2

    void Update() override;

    BOLEIA_FIELDS(MapDetailCulling, viewer, detailDistanceM)

private:
    int64_t nextLookup_ = 0;  // frame of the next camera look-up while there is none
};

}  // namespace boleia
