// MiniMapFullView: the full-screen map. Opening it shows `panel` (which holds a MiniMapChart,
// drawn at the screen's resolution), gathers the map's markers, points the chart's arrow at
// the vehicle the minimap follows and fits the whole country; closing hides it. The key
// `toggleKey` (desktop) and Toggle() (a map button) open and close it. Builders put the panel
// on a canvas of its own above the HUD, so nothing of the driving screen covers it.
#pragma once

#include <string>

#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace boleia {

class MiniMapCamera;
class MiniMapChart;
class MiniMapRenderer;

class MiniMapFullView : public Behaviour {
public:
    Ref<GameObject> panel;    // the full-screen panel, hidden while closed
    Ref<MiniMapChart> chart;  // inside the panel: the drawn map
    std::string toggleKey = "M";

    bool isOpen() const { return open_; }
    void Open();
    void Close();
    void Toggle() { open_ ? Close() : Open(); }

    void Start() override;
    void Update() override;
    void OnDisable() override;
    BOLEIA_FIELDS(MiniMapFullView, panel, chart, toggleKey)

private:
    MiniMapCamera* ShownCamera();
    bool open_ = false;
    Ref<MiniMapRenderer> renderer_;  // the renderer whose camera's vehicle the arrow marks
};

}  // namespace boleia
