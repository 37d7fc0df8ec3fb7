// Every member that the customization design names is reachable from a script by that name:
// on the real menu (the Garagem's customization page over the showroom, a trailer shown), the
// world's skin card, and the widgets no scene uses yet.
#include <gtest/gtest.h>

#include "ads/AdManager.h"
#include "content/customization/CustomizationPanels.h"
#include "content/scenes/Scenes.h"
#include "customization/CharacterSkinSync.h"
#include "customization/CustomizationPage.h"
#include "customization/SliderCorEstado.h"
#include "flow/MenuManager.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_settings.h"
#include "support/member_table.h"
#include "support/test_world.h"

namespace boleia {
namespace {

// Pairs behaviour type names with member paths, then builds one world in which each path has
// something to resolve to. A path such as slots[0].meshes[0] needs a real slot with a mesh, and
// container/#0/Name needs a built row, so the test drives the menu until a trailer's paint and
// accessory rows exist. It then adds the skin card and two loose components by hand. The lookup
// runs last, over the whole world, so whatever the table names must still be alive at that point.
const std::vector<test::BehaviourMembers> kMembers = {
    {"VehiclePaintManager",
     {"slots[0].slotName", "slots[0].saveName", "slots[0].originalMat", "slots[0].meshes[0]",
      "slots[0].instancedMat", "loadOnStart"}},
    {"PaintUIManager",
     {"target", "inputTemplate", "container", "container/#0/Name", "container/#0/Input",
      "container/#0/Apply", "container/#0/Reset"}},
    {"SliderCorEstado",
     {"slider", "fillImage", "valorTexto", "nome", "valor", "corVerde", "corAmarela", "corLaranja",
      "corVermelha"}},
    {"VehiclePaintSync",
     {"paint", "savedSkins", "SendSkinServerRpc", "RequestAllSkinsServerRpc", "ApplySkinClientRpc",
      "SendSkinToClientRpc"}},
    {"CharacterSkinManager",
     {"KEY", "targetRenderer", "originalMaterial", "loadFromStore", "runtimeMaterial", "currentURL",
      "GetSkin"}},
    {"CharacterSkinUIManager", {"KEY", "target", "input", "applyBtn", "resetBtn"}},
    {"CharacterSkinSync", {"KEY", "skinManager", "netSkin", "SendSkinServerRpc", "GetSyncedSkin"}},
    {"TruckDriverSkinSync",
     {"KEY", "driverSkin", "savedSkins", "SendSkinServerRpc", "RequestSkinServerRpc",
      "ApplySkinClientRpc", "SendSkinToClientRpc"}},
    {"Customizer",
     {"id", "acessorio[0].icon", "acessorio[0].nome", "acessorio[0].acessorio",
      "acessorio[0].instalado"}},
    {"CustomizerUIManager",
     {"target", "itemTemplate", "container", "container/#0/Icon", "container/#0/Name",
      "container/#0/Status"}},
    {"CustomizationPage",
     {"page", "shop", "showroom", "shopCamera", "paintPanel", "acessoriosPanel", "textoAlvo",
      "carretaPreview", "currentCarreta", "mostrandoCarreta", "mostrandoAcessorios",
      "page/MostrarVeiculo", "page/MostrarCarreta", "page/MostrarPintura", "page/MostrarAcessorios",
      "page/FecharPersonalizar"}},
};

TEST(CustomizationMembers, EveryNamedMemberIsReachableByItsName) {
    test::TestWorld t;
    RegisterGameScenes(t.world());
    t.world().LoadSceneNow("Boot");
    // The test loads just Boot, so reaching Menu is left to the registered scenes themselves. The
    // assert stops the test here because the lookups below need objects of the menu.
    ASSERT_TRUE(t.StepUntil([&] { return t.world().activeScene().name == "Menu"; }, 20));
    t.world().FindObjectOfType<MenuManager>()->OpenMenu(1);
    t.Step(2);
    auto* page = t.world().FindObjectOfType<CustomizationPage>(true);
    ASSERT_TRUE(page);
    page->Abrir();
    t.Step(2);
    page->MostrarCarreta();  // the trailer's paint rows
    t.Step(2);
    EXPECT_TRUE(page->currentCarreta);
    // Two slots tell a trailer from a truck: the game's trailer templates carry a left and a right
    // side, while the tractor unit, bus and car have one slot and the box truck three.
    EXPECT_EQ(page->paintPanel->target->slots.size(), 2u);
    page->MostrarAcessorios();  // its accessory rows (paint rows stay built)
    t.Step(2);

    GameObject* card = CreateCanvas(t.world(), "Ajustes");
    content::AddSkinSettings(
        &CreatePanel(&card->transform(), "Cartao", Color::White())->transform());
    GameObject* extras = t.world().CreateObject("Extras");
    // None of the fields of these two components are assigned here, so their names must be
    // reachable without any wiring from the test.
    extras->AddComponent<SliderCorEstado>();
    extras->AddComponent<CharacterSkinSync>();
    t.Step(2);
    // ADD_FAILURE does not end the test, so one run lists each unreachable name instead of
    // stopping at the first.
    for (const std::string& missing : test::UnreachableRefs(t.world(), test::MemberRefs(kMembers)))
        ADD_FAILURE() << "cannot reach " << missing;
    // Both resets are static calls, because this state belongs to the classes and would outlive
    // the local world.
    AdManager::ResetClassState();
    VehicleSettings::Reset();
}

}  // namespace
}  // namespace boleia
