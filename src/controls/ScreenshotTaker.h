// ScreenshotTaker: a key (P) saves the frame as "Screenshot_yyyyMMdd_HHmmss.png" in the
// persistent data folder. Shots within one second share the name: the later one replaces it.
#pragma once

#include <filesystem>
#include <string>

#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace boleia {

class ScreenshotTaker : public Behaviour {
public:
    std::string screenshotKey = "P";
    bool hideHud = false;  // the photo mode: the picture shows the world without the HUD
    Ref<CanvasGroup> hud;  // the HUD hidden for the captured frame

    // The file a shot taken now is written to; empty (logged) without a data folder.
    std::filesystem::path ScreenshotPath() const;
    void Update() override;

    BOLEIA_FIELDS(ScreenshotTaker, screenshotKey, hideHud, hud)

private:
    Routine Capture();
};

}  // namespace boleia
