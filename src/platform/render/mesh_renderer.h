// MeshFilter holds the mesh of an object; MeshRenderer draws it with a list of materials, one
// per submesh (a renderer with fewer materials than submeshes reuses its last material, one
// with none draws nothing).
#pragma once

#include <memory>
#include <vector>

#include "platform/core/object.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace boleia {

class MeshFilter : public Component {
public:
    std::shared_ptr<Mesh> mesh;

    bool WantsFrameHooks() const override { return false; }
    BOLEIA_FIELDS(MeshFilter)
};

class MeshRenderer : public Component {
public:
    std::vector<std::shared_ptr<Material>> sharedMaterials;
    bool castShadows = true;
    bool receiveShadows = true;

    // The first material (what most behaviours change); null when the list is empty.
    Material* sharedMaterial() const {
        return sharedMaterials.empty() ? nullptr : sharedMaterials.front().get();
    }
    void SetSharedMaterial(std::shared_ptr<Material> material) {
        if (sharedMaterials.empty())
            sharedMaterials.push_back(std::move(material));
        else
            sharedMaterials.front() = std::move(material);
    }
    // The object's own copy of its first material, made on first call (later calls return
    // the same copy), so changes do not reach other renderers that shared it.
    Material* material();

    // World-space box around the mesh this frame; empty extents without a mesh.
    Bounds worldBounds() const;

    bool WantsFrameHooks() const override { return false; }
    BOLEIA_FIELDS(MeshRenderer, castShadows, receiveShadows)

private:
    std::shared_ptr<Material> ownCopy_;
};

}  // namespace boleia
