// Materials: shader property lists, aliases, keywords, copies; the renderer's own copy.
#include "platform/render/material.h"

#include <gtest/gtest.h>

#include "platform/core/world.h"
#include "platform/render/mesh_renderer.h"

namespace boleia {
namespace {

TEST(Material, ShadersDeclareTheirProperties) {
    struct Case {
        const char* shader;
        const char* property;
        bool has;
    };
    // The aliases _Color and _MainTex must be reported just like _BaseColor and _BaseMap, while a
    // name outside the shader's list, such as _Glossiness on Standard, must give false.
    const Case cases[] = {
        {"Standard", "_BaseColor", true},     {"Standard", "_Color", true},
        {"Standard", "_BaseMap", true},       {"Standard", "_MainTex", true},
        {"Standard", "_EmissionColor", true}, {"Lit", "_EmissionColor", true},
        {"Standard", "_Glossiness", false},   {"Unlit", "_BaseMap", true},
        {"Unlit", "_MainTex", true},          {"Unlit", "_EmissionColor", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Material(c.shader).HasProperty(c.property), c.has)
            << c.shader << " " << c.property;
    // Both the name Lit and an unknown name resolve to Standard, which is why Lit has
    // _EmissionColor in the table above.
    EXPECT_STREQ(Material("Lit").shaderName(), "Standard");
    EXPECT_STREQ(Material("NoSuchShader").shaderName(), "Standard");
}

TEST(Material, AliasesNameTheSameSlotAndDefaultsComeFromTheShader) {
    Material m;
    EXPECT_EQ(m.color(), Color::White());
    EXPECT_EQ(m.GetColor("_EmissionColor"), Color::Black());
    // Written through the alias and read back through the main name, so two separately stored
    // values would fail here.
    m.SetColor("_Color", {0.1f, 0.2f, 0.3f, 1});
    EXPECT_EQ(m.GetColor("_BaseColor"), (Color{0.1f, 0.2f, 0.3f, 1}));
    EXPECT_FALSE(m.GetTexture("_MainTex"));
    m.SetFloat("_Smoothness", 0.7f);
    EXPECT_FLOAT_EQ(m.GetFloat("_Smoothness"), 0.7f);
    // Reading a float the shader does not declare gives 0 rather than an error.
    EXPECT_FLOAT_EQ(m.GetFloat("_Unknown"), 0);
}

TEST(Material, KeywordsSwitchOnceAndCopiesAreIndependent) {
    Material m;
    m.name = "Farol";
    m.EnableKeyword("_EMISSION");
    // The second enable must not add a duplicate; otherwise the count below would be 2.
    m.EnableKeyword("_EMISSION");
    EXPECT_EQ(m.shaderKeywords().size(), 1u);
    auto copy = Material::Copy(m);
    EXPECT_EQ(copy->name, "Farol (Instance)");
    EXPECT_TRUE(copy->IsKeywordEnabled("_EMISSION"));
    // The copy is changed and then the original is checked, which shows that neither keywords nor
    // colours are shared between them.
    copy->DisableKeyword("_EMISSION");
    copy->SetColor(Color::Red());
    EXPECT_TRUE(m.IsKeywordEnabled("_EMISSION"));
    EXPECT_EQ(m.color(), Color::White());
}

TEST(MeshRenderer, MaterialMakesOneOwnCopyAndLeavesTheSharedOneAlone) {
    World world;
    auto shared = Material::Create();
    GameObject* a = world.CreateObject("A");
    GameObject* b = world.CreateObject("B");
    auto* ra = a->AddComponent<MeshRenderer>();
    auto* rb = b->AddComponent<MeshRenderer>();
    ra->sharedMaterials = {shared};
    rb->sharedMaterials = {shared};
    Material* own = ra->material();
    // The first call to material() copies the shared material and puts the copy into the
    // renderer's own slot, so later calls and sharedMaterial() both return that copy.
    EXPECT_EQ(ra->material(), own) << "the same copy on later calls";
    own->SetColor(Color::Green());
    EXPECT_EQ(rb->sharedMaterial()->color(), Color::White());
    EXPECT_EQ(ra->sharedMaterial(), own);
    // Putting a new shared material back makes the next call copy that one.
    ra->SetSharedMaterial(shared);
    EXPECT_NE(ra->material(), own);
    // A renderer with no materials has nothing to copy and returns null.
    EXPECT_EQ(MeshRenderer().material(), nullptr);
}

}  // namespace
}  // namespace boleia
