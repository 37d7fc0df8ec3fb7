// The settings panel (graphics choices, frame-rate readout, music, mirror and back-to-menu
// buttons) and the small scene pieces that go with it.
#pragma once

#include "controls/DayLengthSetting.h"
#include "controls/DisableMusic.h"
#include "controls/ScreenshotTaker.h"
#include "controls/Settings.h"

namespace boleia {

// Builds the panel filling `parent` (the menu's "Ajustes" page, a world's pause panel). Its
// buttons are named after their operations: "ToggleMusic", "AtivaDesativaRetrovisor",
// "LoadMenu", "OnClick" (the title: three taps show the technical line). The music button acts
// on the scene's DisableMusic, made with AddMusic when the scene has none yet. The traffic pair
// "toggleOn" / "toggleOff" ("Com trânsito", "Sem trânsito", beside the frame-rate line) is a
// TrafficManager's, on the world's TrafficSpawner when there is one (else on the panel: the
// choice is only stored).
// `worldCard`: the world's settings card, a row taller than the menu's page (the traffic
// choice gets a row of its own there; in the menu it stands in the right-hand column).
void AddSettingsPanel(Transform* parent, bool worldCard = false);

// The "Duração do dia" row of a world's settings card (`card`: the 1160 x 560 card holding the
// panel, under the frame-rate line): a slider "sliderDuracaoDia" of whole real minutes bound to
// `setting` (moving it stores the minutes and sets the calendar's rate) and its readout
// "TextoDuracaoDia" ("24 min").
Slider* AddDayLengthRow(Transform* card, DayLengthSetting& setting);

// The background music: an object "Musica" with the music loop on a flat source and its
// DisableMusic switch (it starts the music when it first runs, unless switched off before).
DisableMusic* AddMusic(World& world);

// The screenshot key (P) for a scene: one per scene, on an object "ScreenshotTaker".
ScreenshotTaker* AddScreenshotTaker(World& world);

}  // namespace boleia
