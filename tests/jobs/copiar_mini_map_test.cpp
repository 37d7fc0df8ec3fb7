// CopiarMiniMap: shows the picture of the "MiniMapRender" renderer's camera in its image.
#include "jobs/CopiarMiniMap.h"

#include <gtest/gtest.h>

#include "platform/minimap/minimap.h"
#include "support/test_world.h"

namespace boleia {
namespace {

// Sets up a map screen that is closed, with its target image already assigned, so each test can
// add a renderer first and then open the screen.
struct Scene {
    test::TestWorld tw;
    Image* big = nullptr;
    CopiarMiniMap* copiar = nullptr;

    Scene() {
        GameObject* screen = tw.world().CreateObject("TelaMapa");
        big = tw.world().CreateObject("Imagem", &screen->transform())->AddComponent<Image>();
        copiar = screen->AddComponent<CopiarMiniMap>();
        copiar->destino = big;
        screen->SetActive(false);
    }
    MiniMapCamera* AddRenderer(bool withRenderer, const char* tag) {
        World& w = tw.world();
        auto* cam = w.CreateObject("Cam")->AddComponent<MiniMapCamera>();
        GameObject* holder = w.CreateObject("MiniMap");
        holder->tag = tag;
        // Without the renderer the holder still carries the tag, which gives a tagged object that
        // has no picture to offer.
        if (withRenderer) holder->AddComponent<MiniMapRenderer>()->SetCamera(cam);
        tw.Step();
        return cam;
    }
};

TEST(CopiarMiniMap, ShowsTheRenderersPictureWhenEnabled) {
    Scene s;
    MiniMapCamera* cam = s.AddRenderer(true, kMiniMapRenderTag);
    // Opening the screen is what makes it look for the renderer, so the renderer has to exist by
    // now.
    s.copiar->gameObject().SetActive(true);
    auto* picture = s.big->GetComponent<MiniMapPicture>();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->source, cam->picture());
    // Two null pointers would also pass the comparison above, so the picture itself is checked
    // too.
    EXPECT_NE(picture->source, nullptr);
}

TEST(CopiarMiniMap, DoesNothingWithoutATaggedRenderer) {
    struct Case {
        bool withRenderer;
        const char* tag;
    };
    // Each case takes away one condition: first the tag is right but the renderer is missing, then
    // the renderer is there under another tag.
    for (Case c : {Case{false, kMiniMapRenderTag}, Case{true, "Untagged"}}) {
        Scene s;
        s.AddRenderer(c.withRenderer, c.tag);
        s.copiar->gameObject().SetActive(true);
        EXPECT_EQ(s.big->GetComponent<MiniMapPicture>(), nullptr) << c.tag;
        EXPECT_EQ(s.big->texture, nullptr);
    }
}

}  // namespace
}  // namespace boleia
