// The settings panel: toggles, slider and buttons wired to Settings, DisableMusic, ClickAtive.
#include "content/scenes/SettingsPanel.h"

#include <algorithm>
#include <cmath>

#include "content/kit/PixelCanvas.h"
#include "content/kit/UiKit.h"
#include "controls/ClickAtive.h"
#include "controls/FrameRateLimit.h"
#include "core/Prefs.h"
#include "platform/audio/sound_bank.h"
#include "platform/core/application.h"
#include "platform/format/format.h"
#include "platform/render/texture.h"
#include "road/TrafficManager.h"

namespace boleia {

namespace {

// [SECTION] Music button pictures: a note, and the same note struck through.
std::shared_ptr<render::Texture> NoteIcon(bool struck) {
    constexpr int n = 64;
    kit::PixelCanvas picture(n, n);
    Color ink = struck ? palette::kMuted : Color::White();
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float hx = float(x - 24) / 11.f, hy = float(y - 47) / 8.f;  // tilted note head
            float rx = hx * 0.94f + hy * 0.34f, ry = -hx * 0.34f + hy * 0.94f;
            bool head = rx * rx + ry * ry <= 1;
            bool stem = x >= 33 && x <= 36 && y >= 10 && y <= 46;
            bool flag = y >= 10 && y <= 26 && x >= 36 && x <= 36 + (26 - y) / 2 + 6;
            if (head || stem || flag) picture.Put(x, y, ink);
        }
    if (struck)
        for (int i = 6; i < n - 6; ++i)
            for (int w = -2; w <= 2; ++w) picture.Put(i + w, i, Color{0.9f, 0.25f, 0.2f, 1});
    std::string error;  // no window (headless): no picture, the button keeps its colour
    return render::Texture::FromRGBA(n, n, picture.image().rgba, &error);
}

// The sizes of a row's caption (on the left) and of each of its choices.
// Choices start at x = 280: three short ones every 180 units, two longer ones every 250; the
// right-hand column takes the last 324 units, so the panel needs 1160 units of width.
constexpr Vector2 kCaptionSize{240, 56}, kChoiceSize{170, 56}, kWideChoiceSize{236, 56};
constexpr float kCaptionFont = 24;

}  // namespace

Slider* AddDayLengthRow(Transform* card, DayLengthSetting& setting) {
    constexpr float kRowY = 448;
    kit::PlaceLabel(card, "TituloDuracaoDia", "Duração do dia", kCaptionFont, {32, kRowY},
                    kCaptionSize, TextAnchor::MiddleLeft, palette::kMuted);
    float minutes = Prefs().GetFloat(DayLengthSetting::kKey, setting.dayLengthMinutes);
    if (!std::isfinite(minutes)) minutes = DayLengthSetting::kDefaultMinutes;
    minutes = std::clamp(std::round(minutes), DayLengthSetting::kMinMinutes,
                         DayLengthSetting::kMaxMinutes);
    Slider* slider =
        kit::PlaceSlider(card, "sliderDuracaoDia", DayLengthSetting::kMinMinutes,
                         DayLengthSetting::kMaxMinutes, minutes, {280, kRowY}, {400, 56});
    slider->wholeNumbers = true;
    // Right of the slider, short of the card's right-hand column (x = 836).
    Text* readout = kit::PlaceLabel(card, "TextoDuracaoDia", Format("{0} min", int(minutes)),
                                    kCaptionFont, {696, kRowY}, {124, 56});
    slider->onValueChanged.Subscribe(
        &setting, [ref = Ref<DayLengthSetting>(&setting), text = Ref<Text>(readout)](float v) {
            if (DayLengthSetting* s = ref.get()) s->SetDayLength(v);
            if (Text* t = text.get()) t->text = Format("{0} min", int(std::lround(v)));
        });
    return slider;
}

DisableMusic* AddMusic(World& world) {
    GameObject* go = world.CreateObject("Musica");
    auto* source = go->AddComponent<AudioSource>();
    source->clip = SoundBank::MusicLoop();
    source->loop = true;
    source->playOnAwake = false;  // DisableMusic decides
    source->spatialBlend = 0;
    source->volume = 0.45f;
    auto* music = go->AddComponent<DisableMusic>();
    music->musicSource = source;
    music->spriteButtonOn = NoteIcon(false);
    music->spriteButtonOff = NoteIcon(true);
    return music;
}

ScreenshotTaker* AddScreenshotTaker(World& world) {
    if (auto* existing = world.FindObjectOfType<ScreenshotTaker>(true)) return existing;
    return world.CreateObject("ScreenshotTaker")->AddComponent<ScreenshotTaker>();
}

void AddSettingsPanel(Transform* parent, bool worldCard) {
    World& world = parent->world();
    GameObject* root = CreatePanel(parent, "PainelAjustes", palette::kPanel, 18);
    Transform* panel = &root->transform();
    auto* settings = root->AddComponent<controls::Settings>();

    // [SECTION] Title: three taps show the technical line.
    Button* title = CreateButton(panel, "OnClick", "Ajustes", Color::Clear(), 34);
    Rect(*title)->SetAnchored({0, 0}, {24, 16}, {260, 56}, {0, 0});
    Text* titleText = kit::ButtonLabel(*title);
    titleText->alignment = TextAnchor::MiddleLeft;
    titleText->color = palette::kAccent;
    Text* info = CreateText(panel, "InfoTecnica", "Versão " + Application::Version(), 22,
                            TextAnchor::MiddleRight, palette::kMuted);
    Rect(*info)->SetAnchored({1, 0}, {-24, 16}, {420, 56}, {1, 0});
    info->gameObject().SetActive(false);
    auto* taps = root->AddComponent<ClickAtive>();
    taps->objetoParaAtivar = &info->gameObject();
    BindClick(title, taps, [](ClickAtive& c) { c.OnClick(); });

    // [SECTION] Graphics choices: one row each.
    kit::PlaceLabel(panel, "TituloQualidade", "Qualidade", kCaptionFont, {32, 88}, kCaptionSize,
                    TextAnchor::MiddleLeft, palette::kMuted);
    settings->toggleQualityLow =
        kit::PlaceToggle(panel, "toggleQualityLow", "Baixa", {280, 88}, kChoiceSize);
    settings->toggleQualityMedium =
        kit::PlaceToggle(panel, "toggleQualityMedium", "Média", {460, 88}, kChoiceSize);
    settings->toggleQualityHigh =
        kit::PlaceToggle(panel, "toggleQualityHigh", "Alta", {640, 88}, kChoiceSize);

    kit::PlaceLabel(panel, "TituloResolucao", "Resolução", kCaptionFont, {32, 160}, kCaptionSize,
                    TextAnchor::MiddleLeft, palette::kMuted);
    settings->sliderResolution =
        kit::PlaceSlider(panel, "sliderResolution", 0.25f, 1.f, 0.5f, {280, 160}, {530, 56});

    kit::PlaceLabel(panel, "TituloSombras", "Sombras", kCaptionFont, {32, 232}, kCaptionSize,
                    TextAnchor::MiddleLeft, palette::kMuted);
    settings->toggleShadowsOn =
        kit::PlaceToggle(panel, "toggleShadowsOn", "Ligadas", {280, 232}, kWideChoiceSize);
    settings->toggleShadowsOff =
        kit::PlaceToggle(panel, "toggleShadowsOff", "Desligadas", {530, 232}, kWideChoiceSize);

    kit::PlaceLabel(panel, "TituloPosProcessamento", "Pós-processamento", kCaptionFont, {32, 304},
                    kCaptionSize, TextAnchor::MiddleLeft, palette::kMuted);
    settings->toggleVolumeOn =
        kit::PlaceToggle(panel, "toggleVolumeOn", "Ligado", {280, 304}, kWideChoiceSize);
    settings->toggleVolumeOff =
        kit::PlaceToggle(panel, "toggleVolumeOff", "Desligado", {530, 304}, kWideChoiceSize);
    settings->globalVolume = world.FindObjectOfType<PostProcessVolume>(true);

    // The frame-rate row: the readout in the caption's place, the cap as the choices.
    settings->fpsText = kit::PlaceLabel(panel, "fpsText", "", 24, {32, 376}, kCaptionSize,
                                        TextAnchor::MiddleLeft, palette::kMuted);
    auto* limit = root->AddComponent<controls::FrameRateLimit>();
    limit->toggle30 = kit::PlaceToggle(panel, "toggle30", "30 FPS", {280, 376}, kChoiceSize);
    limit->toggle60 = kit::PlaceToggle(panel, "toggle60", "60 FPS", {460, 376}, kChoiceSize);
    limit->toggleLivre = kit::PlaceToggle(panel, "toggleLivre", "Livre", {640, 376}, kChoiceSize);

    // [SECTION] Buttons: music, mirror, back to the menu.
    DisableMusic* music = world.FindObjectOfType<DisableMusic>(true);
    if (!music) music = AddMusic(world);
    Button* musicButton = CreateButton(panel, "ToggleMusic", "", palette::kCard);
    Rect(*musicButton)->SetAnchored({1, 0}, {-252, 88}, {72, 72}, {1, 0});
    GameObject* icon = CreatePanel(&musicButton->transform(), "Icone", Color::White(), 0);
    Rect(*icon)->SetStretch(6, 6, 6, 6);
    icon->GetComponent<Image>()->raycastTarget = false;
    musicButton->targetGraphic = icon->GetComponent<Image>();  // DisableMusic puts the picture here
    Text* musicLabel = CreateText(panel, "TituloMusica", "Música", 26, TextAnchor::MiddleLeft);
    Rect(*musicLabel)->SetAnchored({1, 0}, {-32, 88}, {204, 72}, {1, 0});
    music->toggleButton = musicButton;
    BindClick(musicButton, music, [](DisableMusic& m) { m.ToggleMusic(); });

    Button* mirror = CreateButton(panel, "AtivaDesativaRetrovisor", "Retrovisor", palette::kBlue);
    Rect(*mirror)->SetAnchored({1, 0}, {-32, 184}, {292, 72}, {1, 0});
    BindClick(mirror, settings, [](controls::Settings& s) { s.AtivaDesativaRetrovisor(); });

    Button* back = CreateButton(panel, "LoadMenu", "Menu", {0.62f, 0.18f, 0.16f, 1});
    Rect(*back)->SetAnchored({1, 0}, {-32, 280}, {292, 72}, {1, 0});
    BindClick(back, settings, [](controls::Settings& s) { s.LoadMenu(); });

    // [SECTION] Traffic on or off (the world's spawner when there is one). On the
    // spawner, which is always active, so that the stored choice applies from the start and not
    // only once the panel is first opened.
    TrafficSpawner* spawner = world.FindObjectOfType<TrafficSpawner>(true);
    auto* traffic = (spawner ? &spawner->gameObject() : root)->AddComponent<TrafficManager>();
    traffic->trafficSpawner = spawner;
    if (worldCard) {
        constexpr float kRowY = 520;
        kit::PlaceLabel(panel, "TituloTransito", "Trânsito", kCaptionFont, {32, kRowY},
                        kCaptionSize, TextAnchor::MiddleLeft, palette::kMuted);
        traffic->toggleOn =
            kit::PlaceToggle(panel, "toggleOn", "Com trânsito", {280, kRowY}, kWideChoiceSize);
        traffic->toggleOff =
            kit::PlaceToggle(panel, "toggleOff", "Sem trânsito", {530, kRowY}, kWideChoiceSize);
    } else {  // where the world's mirror and menu buttons stand
        traffic->toggleOn =
            kit::PlaceToggle(panel, "toggleOn", "Com trânsito", {836, 184}, {292, 56});
        traffic->toggleOff =
            kit::PlaceToggle(panel, "toggleOff", "Sem trânsito", {836, 256}, {292, 56});
    }
}

}  // namespace boleia
