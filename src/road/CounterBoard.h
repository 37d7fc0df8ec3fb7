// CounterBoard: shows a counter's number on a roadside board. Watches the counter's text and
// swaps the board's number part for the mesh of that number (the last mesh for anything above).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/ui/ui.h"

namespace boleia {

class CounterBoard : public Behaviour {
public:
    Ref<Text> text;                                   // what the counter writes ("2")
    Ref<MeshFilter> numberPart;                       // the board's number
    std::vector<std::shared_ptr<Mesh>> numberMeshes;  // 0, 1, 2, ... in order

    void Update() override;

    BOLEIA_FIELDS(CounterBoard, text, numberPart)

private:
    std::string shown_ = "0";
};

}  // namespace boleia
