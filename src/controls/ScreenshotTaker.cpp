// ScreenshotTaker: waits for the end of the frame, then writes the drawn frame as a PNG.
#include "controls/ScreenshotTaker.h"

#include "platform/core/log.h"
#include "platform/format/format.h"
#include "platform/input/input.h"
#include "platform/input/window_events.h"
#include "platform/render/capture.h"
#include "platform/store/data_folder.h"
#include "platform/ui/ui_system.h"

namespace boleia {

std::filesystem::path ScreenshotTaker::ScreenshotPath() const {
    DataFolder* folder = world().dataFolder;
    if (!folder) {
        Log::Error("Screenshot: this run has no persistent data folder");
        return {};
    }
    return folder->Root() / ("Screenshot_" + FormatDate(LocalNow(), "yyyyMMdd_HHmmss") + ".png");
}

void ScreenshotTaker::Update() {
    Input* input = Input::Get();
    if (!input || !input->GetKeyDown(screenshotKey)) return;
    // Typing a name with a "p" in it is not a request for a picture.
    if (UISystem* ui = world().GetSystem<UISystem>(); ui && ui->wantsTextInput()) return;
    StartRoutine(Capture());
}

Routine ScreenshotTaker::Capture() {
    // Hidden now, the HUD stays out of this frame's drawing; it is back for the next one.
    CanvasGroup* hidden = hideHud ? hud.get() : nullptr;
    bool wasVisible = hidden && hidden->visible;
    if (hidden) hidden->visible = false;
    co_await EndOfFrame{};
    if (CanvasGroup* g = hud.get(); g && hidden) g->visible = wasVisible;
    if (!HasCurrentGLContext()) {
        Log::Warning("Screenshot: nothing is drawn in this run (no window), no file written");
        co_return;
    }
    std::filesystem::path file = ScreenshotPath();
    if (file.empty()) co_return;
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    UISystem* ui = UISystem::Of(world());
    std::string error;
    if (!render::CaptureScreenPNG(file, ui->screenWidth(), ui->screenHeight(), &error)) {
        Log::Error("Screenshot: " + error);
        co_return;
    }
    Log::Info("Screenshot salva em: " + std::filesystem::absolute(file, ec).string());
}

}  // namespace boleia
