// MiniMapFullView: the full-screen map. Opening it shows the minimap camera's picture over the
// whole screen and raises the camera `zoomOut` times higher; closing puts both back. The key
// `toggleKey` (desktop) and Toggle() (a map button) open and close it.
#pragma once

#include <string>

#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace boleia {

class MiniMapCamera;
class MiniMapRenderer;

class MiniMapFullView : public Behaviour {
public:
    Ref<GameObject> panel;  // the full-screen panel, hidden while closed
    Ref<Image> image;       // inside the panel: receives the picture
    float zoomOut = 6;      // camera height multiplier while open
    std::string toggleKey = "M";

    bool isOpen() const { return open_; }
    void Open();
    void Close();
    void Toggle() { open_ ? Close() : Open(); }

    void Start() override;
    void Update() override;
    void OnDisable() override;
    BOLEIA_FIELDS(MiniMapFullView, panel, image, zoomOut, toggleKey)

private:
    MiniMapCamera* ShownCamera();
    bool open_ = false;
    Ref<MiniMapRenderer> renderer_;  // the renderer whose camera the map shows
};

}  // namespace boleia
