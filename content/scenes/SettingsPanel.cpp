// The settings panel: toggles, slider and buttons wired to Settings, DisableMusic, ClickAtive.
#include "content/scenes/SettingsPanel.h"

#include <cmath>

#include "content/scenes/SharedPanels.h"
#include "controls/ClickAtive.h"
#include "platform/audio/sound_bank.h"
#include "platform/core/application.h"
#include "platform/render/texture.h"

namespace boleia {

namespace {

// [SECTION] Music button pictures: a note, and the same note struck through.
std::shared_ptr<render::Texture> NoteIcon(bool struck) {
    constexpr int n = 64;
    std::vector<uint8_t> rgba(n * n * 4, 0);
    auto plot = [&](int x, int y, Color c) {
        if (x < 0 || y < 0 || x >= n || y >= n) return;
        uint8_t* p = &rgba[size_t(y * n + x) * 4];
        p[0] = uint8_t(c.r * 255), p[1] = uint8_t(c.g * 255), p[2] = uint8_t(c.b * 255);
        p[3] = 255;
    };
    Color ink = struck ? palette::kMuted : Color::White();
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float hx = float(x - 24) / 11.f, hy = float(y - 47) / 8.f;  // tilted note head
            float rx = hx * 0.94f + hy * 0.34f, ry = -hx * 0.34f + hy * 0.94f;
            bool head = rx * rx + ry * ry <= 1;
            bool stem = x >= 33 && x <= 36 && y >= 10 && y <= 46;
            bool flag = y >= 10 && y <= 26 && x >= 36 && x <= 36 + (26 - y) / 2 + 6;
            if (head || stem || flag) plot(x, y, ink);
        }
    if (struck)
        for (int i = 6; i < n - 6; ++i)
            for (int w = -2; w <= 2; ++w) plot(i + w, i, Color{0.9f, 0.25f, 0.2f, 1});
    std::string error;  // no window (headless): no picture, the button keeps its colour
    return render::Texture::FromRGBA(n, n, rgba, &error);
}

Text* Caption(Transform* parent, const char* name, const char* text, Vector2 pos) {
    Text* t = CreateText(parent, name, text, 26, TextAnchor::MiddleLeft, palette::kMuted);
    Rect(*t)->SetAnchored({0, 0}, pos, {260, 56}, {0, 0});
    return t;
}

Toggle* Choice(Transform* parent, const char* name, const char* label, Vector2 pos) {
    Toggle* t = CreateToggle(parent, name, label, false);
    Rect(*t)->SetAnchored({0, 0}, pos, {236, 56}, {0, 0});
    return t;
}

}  // namespace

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

void AddSettingsPanel(Transform* parent) {
    World& world = parent->world();
    GameObject* root = CreatePanel(parent, "PainelAjustes", palette::kPanel, 18);
    Transform* panel = &root->transform();
    auto* settings = root->AddComponent<controls::Settings>();

    // [SECTION] Title: three taps show the technical line.
    Button* title = CreateButton(panel, "OnClick", "Ajustes", Color::Clear(), 34);
    Rect(*title)->SetAnchored({0, 0}, {24, 16}, {260, 56}, {0, 0});
    Text* titleText = title->transform().GetChild(0)->gameObject().GetComponent<Text>();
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
    Caption(panel, "TituloQualidade", "Qualidade", {32, 88});
    settings->toggleQualityLow = Choice(panel, "toggleQualityLow", "Baixa", {300, 88});
    settings->toggleQualityMedium = Choice(panel, "toggleQualityMedium", "Média", {500, 88});
    settings->toggleQualityHigh = Choice(panel, "toggleQualityHigh", "Alta", {700, 88});

    Caption(panel, "TituloResolucao", "Resolução", {32, 160});
    Slider* slider = CreateSlider(panel, "sliderResolution", 0.25f, 1.f, 0.5f);
    Rect(*slider)->SetAnchored({0, 0}, {300, 160}, {560, 56}, {0, 0});
    settings->sliderResolution = slider;

    Caption(panel, "TituloSombras", "Sombras", {32, 232});
    settings->toggleShadowsOn = Choice(panel, "toggleShadowsOn", "Ligadas", {300, 232});
    settings->toggleShadowsOff = Choice(panel, "toggleShadowsOff", "Desligadas", {500, 232});

    Caption(panel, "TituloPosProcessamento", "Pós-processamento", {32, 304});
    settings->toggleVolumeOn = Choice(panel, "toggleVolumeOn", "Ligado", {300, 304});
    settings->toggleVolumeOff = Choice(panel, "toggleVolumeOff", "Desligado", {500, 304});
    settings->globalVolume = world.FindObjectOfType<PostProcessVolume>(true);

    Text* fps = CreateText(panel, "fpsText", "", 24, TextAnchor::MiddleLeft, palette::kMuted);
    Rect(*fps)->SetAnchored({0, 0}, {32, 376}, {520, 48}, {0, 0});
    settings->fpsText = fps;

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
}

}  // namespace boleia
