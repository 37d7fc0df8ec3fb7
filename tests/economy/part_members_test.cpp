// Every member that the game's design names for the flow, economy, controls and ads behaviours
// (fields, panels, buttons, texts, list elements, records) is reachable from a script by that
// name: one row per behaviour, resolved as REFs on the real boot, menu and driving scenes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/AdManager.h"
#include "content/scenes/DrivingHud.h"
#include "content/scenes/Scenes.h"
#include "controls/VehicleCameraController.h"
#include "economy/CameraRotation.h"
#include "economy/DinheiroManager.h"
#include "flow/MenuManager.h"
#include "platform/automation/ref_path.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_settings.h"
#include "support/member_table.h"
#include "support/test_world.h"

namespace boleia {
namespace {

// A member may go on into records, list elements and child objects ("content/#0/Descricao").
const std::vector<test::BehaviourMembers> kMembers = {
    // [SECTION] Mode selection and scene flow
    {"MenuModeSelector",
     {"MODE_KEY", "btnOffline", "btnOffline/#0", "btnOnline", "btnOnline/#0", "btnJogar",
      "painelMenu", "painelOnline", "painelLoading", "painelLoading/#0", "fakeLoadingTime",
      "selectedColor", "normalColor", "TextSelectedColor", "TextNormalColor", "network"}},
    {"MenuManager",
     {"menus[0]", "buttons[0]", "icons[0]", "text[0]", "startMenuIndex", "activeColor",
      "inactiveColor", "activeColor1", "inactiveColor1", "activeColor2", "inactiveColor2"}},
    {"PlayerNameMenu", {"NAME_KEY", "inputName", "maxCharacters"}},
    {"ShowGameVersion", {"versionLabel", "prefix"}},
    {"CameraMenu",
     {"cameraMenu", "lensShifts[0]", "animationDuration", "animationCurve.keys[0].time",
      "animationCurve.keys[0].value", "currentAnim"}},

    // [SECTION] Money ledger, finance views and bonuses
    {"DinheiroManager",
     {"Instance", "saldoInicial", "maxHistorico", "saldo", "historico[0].descricao",
      "historico[0].valor", "historico[0].dataHora", "historico[0].entrada", "OnSaldoAlterado",
      "OnHistoricoAlterado", "CHAVE_SALDO", "CHAVE_HISTORICO"}},
    {"DinheiroUIText", {"texto", "prefixo", "usarSeparadorMilhar"}},
    {"UIFinancas",
     {"painelFinancas", "textoSaldo", "textoTituloLancamentos", "textoSemLancamentos", "content",
      "content/#0/Descricao", "content/#0/Data", "content/#0/Valor", "botaoFinancasModelo",
      "quantidadeMaximaNaTela", "prefixoSaldo", "prefixoValor", "corEntrada", "corSaida"}},
    {"AgradecimentoPopup", {"painelAgradecimento", "key"}},
    {"DinheiroGravadores", {"Field", "Key", "Valor"}},

    // [SECTION] Vehicle catalog and shop
    {"VehicleShop",
     {"OWNED_KEY",
      "SELECTED_KEY",
      "RENTED_INDEX",
      "RENTED_ACTIVE",
      "INIT_KEY",
      "catalog",
      "shopCamera",
      "defaultTruckId",
      "previewPoint",
      "currentPreview",
      "panelConfirmarCompra",
      "panelMoneyInsuficiente",
      "panelConfirmarAluguel",
      "selectedIndex",
      "previewIndex",
      "rewardProcessing",
      "rewardedRent",
      "falhas",
      "max_fail",
      "Preview",
      "Selected"}},
    {"VehicleShop.catalog.vehicles[0]",
     {"id", "displayName", "price", "icon", "template", "selected", "tipo", "cameraDistance",
      "cameraEight"}},
    {"VehicleShopUI",
     {"shop", "content", "content/#0/Icon", "buttonTemplate", "btnBuy", "btnSelect", "btnRent",
      "btnBack", "colorPreview", "colorNormal"}},
    {"ShopCamera",
     {"pivot", "touchField", "touchField.x", "touchField.y", "sensibilidadeRotacao",
      "sensibilidadeZoom", "limitesY", "limitesZoom", "inverterEixoY", "rotacaoInicial", "rotX",
      "rotY", "distanciaAtual", "alturaOffset"}},
    {"ShowroomView",
     {"page", "showroomCamera", "menuCamera", "shop", "caption", "captionStatus", "textoCompra",
      "textoSaldo", "textoAluguel"}},
    {"CameraRotation", {"target", "rotationSpeed", "distance"}},
    {"TipoCaminhaoInfo", {"tipo"}},

    // [SECTION] Mobile driving controls
    {"MobileButtons",
     {"gasButton",
      "gradualGasButton",
      "brakeButton",
      "leftButton",
      "rightButton",
      "handbrakeButton",
      "NOSButton",
      "hornButton",
      "NOSButtonSteeringWheel",
      "parkBrake",
      "engineBrakeButton",
      "exitButton",
      "btnGiroflex",
      "steeringWheel",
      "joystick",
      "engineBrakeOn",
      "ParkBrake",
      "hornInput",
      "activeColor",
      "inactiveColor",
      "activeColor1",
      "inactiveColor1",
      "useGradualThrottle",
      "lastUseGradualThrottle",
      "throttleInput",
      "brakeInput",
      "leftInput",
      "rightInput",
      "steeringWheelInput",
      "boostInput",
      "gyroInput",
      "joystickInput",
      "canUseNos",
      "orgBrakeButtonPos",
      "mobileInputs.throttleInput",
      "mobileInputs.brakeInput",
      "mobileInputs.steerInput",
      "mobileInputs.handbrakeInput",
      "mobileInputs.boostInput"}},
    {"ControllerSelector", {"toggleTouchScreen", "toggleSteeringWheel", "toggleGyro", "KEY"}},
    {"MobileControlSettings",
     {"Sensitivity", "sldSensitivity", "SpringSuspension", "sliderSpringSuspension", "autoToggle",
      "manualToggle", "autoSelectorUI", "manualSelectorUI", "handsOn", "handsOff", "hands",
      "sceneManager", "isSceneGame"}},
    {"GearButtonSelector",
     {"buttonR.button", "buttonR.text", "buttonN.button", "buttonN.text", "buttonD.button",
      "buttonD.text", "colorSelected", "colorNormal"}},
    // The driving package's on-screen controls, each reporting its value.
    {"HoldButton", {"value"}},
    {"SteeringWheelControl", {"steer"}},
    {"JoystickControl", {"axis"}},

    // [SECTION] Vehicle cameras
    {"VehicleCameraController",
     {"mode",
      "target",
      "followCenterOfMass",
      "changeCameraKey",
      "attachTo",
      "mouseOrbit",
      "lookAt",
      "z",
      "m_transform",
      "m_prevMode",
      "m_prevTarget",
      "m_cameraModes[0].fov",
      "m_cameraModes[1].distance",
      "m_cameraModes[2].damping",
      "m_localTargetOffset",
      "m_targetOffset",
      "audioMixer",
      "mixerParamMasterVolume",
      "mixerParamLowpass",
      "cachedVehicleRoot",
      "cachedHands",
      "cachedDriver",
      "cachedCamInterna",
      "stateInitialized",
      "lastIsInterior",
      "lastMasterVol",
      "lastLowpass"}},
    {"VehicleCameraController.attachTo",
     {"attachTarget",
      "occludedLayer",
      "isEditor",
      "orbitArea",
      "fov",
      "m_orbitX",
      "m_orbitY",
      "zz",
      "mx",
      "m_camera",
      "savedCullingMask",
      "enableWindowSideLook",
      "sideLookTriggerX",
      "sideLookOffset",
      "sideLookYawExtra",
      "sideLookLerpSpeed",
      "currentOffset",
      "extraYaw",
      "lastTapTime",
      "doubleTapTime"}},
    {"VehicleCameraController.mouseOrbit",
     {"distance",
      "minVerticalAngleInitial",
      "minVerticalAngle",
      "maxVerticalAngle",
      "horizontalSpeed",
      "verticalSpeed",
      "_horizontalSpeed",
      "_verticalSpeed",
      "orbitDamping",
      "minDistance",
      "maxDistance",
      "distanceSpeed",
      "distanceDamping",
      "initialX",
      "initialY",
      "m_orbitX",
      "m_orbitY",
      "m_orbitDistance",
      "orbit",
      "wantedYawRotationAngle",
      "orjYlimit",
      "x",
      "y",
      "CurrentRotation",
      "orbitArea",
      "isEditor",
      "trailerMinDistance",
      "isTrailerAttached",
      "_distance",
      "t.position",
      "t.deltaPosition",
      "t.phase",
      "m_camera",
      "trailer",
      "collisionLayers"}},
    {"VehicleCameraController.lookAt",
     {"damping", "minFov", "maxFov", "fovSpeed", "fovDamping", "autoFov", "fovAxis",
      "enableMovement", "movementSpeed", "movementDamping", "forwardAxis", "sidewaysAxis",
      "verticalAxis", "m_camera", "m_fov", "dist"}},
    {"Touchpad", {"input", "pressing"}},
    {"BuscarCameraMainAtiva", {"cameraEncontrada", "gpuInstancing"}},
    {"Camera", {"fieldOfView", "focalLength", "lensShift", "cullingMask"}},

    // [SECTION] Settings and small behaviours
    {"Settings",
     {"renderAssets[0].renderScale", "renderAssets[0].shadowDistance", "globalVolume",
      "sliderResolution", "toggleQualityLow", "toggleQualityMedium", "toggleQualityHigh",
      "toggleShadowsOn", "toggleShadowsOff", "toggleVolumeOn", "toggleVolumeOff", "fpsText",
      "deltaTime", "retrovisor"}},
    {"DisableMusic",
     {"musicSource", "keySave", "toggleButton", "spriteButtonOn", "spriteButtonOff",
      "isMusicEnabled"}},
    {"ScreenshotTaker", {"screenshotKey"}},
    {"ClickAtive", {"objetoParaAtivar", "cliquesNecessarios", "contador", "ativo"}},

    // [SECTION] Rewarded and interstitial ads
    {"AdManager",
     {"disableAds", "DISABLE_AD", "rewardedAd", "rewardedAd.CanShowAd", "InterLastTime", "PREMIADO",
      "InterID"}},
    {"CallInterOnStart",
     {"instancia", "showOnStart", "minIntervalSeconds", "isShowing", "interstitialAd"}},
};

// Brings up one world in which the behaviours of the table above exist, then asks for their
// members by path and reports the ones that do not resolve. BuildWorlds does the preparation: it
// boots into the menu, waits for an ad, fills the ledger, opens the tabs and adds a driving screen
// with a truck. The table and this method belong together, because a path into a list or a held
// object resolves only if something has filled it. A member renamed in the code needs the same
// change in its row; a new row for a behaviour outside these scenes needs an object here.
struct PartMembers : ::testing::Test {
    test::TestWorld t;
    void SetUp() override {
        // Both classes keep state that belongs to no world, so values from an earlier test would
        // still be there. It is cleared before the settings are made and again in TearDown.
        AdManager::ResetClassState();
        VehicleSettings::Reset();
        // Ads are simulated, so a rewarded ad can be held without an ad service. The short load
        // time keeps the wait in BuildWorlds short. Both settings have to be in place before Boot
        // is loaded.
        t.settings().Set("ads", "simulated");
        t.settings().Set("adsLoadSeconds", "0.1");
        t.world().MakeCurrent();
    }
    // Runs while the world still exists, because the fixture's members are destroyed only after
    // TearDown. What the ads, the vehicle settings and the on-screen controls hold in shared state
    // is put back for the next test.
    void TearDown() override {
        AdManager::ResetClassState();
        VehicleSettings::Reset();
        // Mobile() hands out shared input values. Assigning an empty value releases any pedal or
        // steering input that the HUD has written, which would otherwise reach the next test's
        // vehicle.
        VehicleInputs::Mobile() = {};
    }

    // Boot and menu scenes with every tab opened once, a movement in the ledger, a rewarded
    // ad held, and the driving screen with its camera set up on a truck.
    void BuildWorlds() {
        // The tests call this method themselves instead of leaving it to SetUp, so that they can
        // change settings first, as the creator code test does. A failed ASSERT in here ends only
        // this method: the calling test carries on and may report further failures that follow
        // from the first one.
        RegisterGameScenes(t.world());
        t.world().LoadSceneNow("Boot");
        // Boot moves on to the menu by itself, and the test only steps until that has happened.
        // The limit turns a boot that never gets there into a failure instead of an endless loop.
        ASSERT_TRUE(t.StepUntil([&] { return t.world().activeScene().name == "Menu"; }, 20));
        // The row for AdManager goes on into the held ad with rewardedAd.CanShowAd, which leads
        // nowhere until an ad has been loaded.
        ASSERT_TRUE(t.StepUntil([] { return AdManager::IsRewardedReady(); }, 200));
        // Puts one entry in the history, so that historico[0] and the finance row content/#0 have
        // something to point at. With an empty ledger those paths would fail although the members
        // exist.
        DinheiroManager::Instance->Adicionar(1500, "Recebido");
        auto* tabs = t.world().FindObjectOfType<MenuManager>();
        // Opening each tab lets its page fill in what it shows, such as the finance rows and the
        // shop list, and the two frames give it time to do so. Tab 0 comes last, so the menu ends
        // on that tab.
        for (int tab : {1, 2, 3, 0}) {
            tabs->OpenMenu(tab);
            t.Step(2);
        }

        GameObject* truck = t.world().CreateObject("Caminhao");
        truck->tag = "Truck";
        // A kinematic body is not moved by gravity or forces, so the truck stays where it is
        // although no ground has been laid for it.
        truck->AddComponent<Rigidbody>()->isKinematic = true;
        // The truck is registered before the HUD is added, so the controls and cameras have a
        // player vehicle from their first frame.
        VehicleSceneManager::Of(t.world()).RegisterPlayerVehicle(
            truck->AddComponent<VehicleController>());
        AddDrivingHud(t.world(), &CreateCanvas(t.world(), "HudCanvas")->transform());
        // Has to follow AddDrivingHud, which brings the camera controller that is looked up here.
        // Iniciar then ties it to the truck, which gives paths that run through the target
        // something to follow.
        t.world().FindObjectOfType<VehicleCameraController>()->Iniciar(&truck->transform());

        // The plain orbit camera gets an object of its own, because the table has a row for
        // CameraRotation. Its target is set before the next step, so its first frame already has
        // one.
        GameObject* showcase = t.world().CreateObject("Vitrine");
        showcase->AddComponent<CameraRotation>()->target = &truck->transform();
        // Two frames let the truck, the HUD and the showcase start and fill their cached members
        // before a path is resolved.
        t.Step(2);
    }
};

TEST_F(PartMembers, EveryNamedMemberIsReachableByItsName) {
    BuildWorlds();
    // MemberRefs turns the rows into paths and UnreachableRefs gives back those that lead nowhere.
    // ADD_FAILURE does not stop the loop, so one run names all the missing members at once. With
    // nothing missing the body never runs and the test passes.
    for (const std::string& missing : test::UnreachableRefs(t.world(), test::MemberRefs(kMembers)))
        ADD_FAILURE() << "cannot reach " << missing;
}

// A secret member is reachable by name but reads only as set or not, never as its text.
TEST_F(PartMembers, TheCreatorCodeIsNamedButItsTextNeverShows) {
    // Set before the worlds are built, so the menu comes up with a code configured. Otherwise
    // isSet would have no reason to read true below.
    t.settings().Set("creatorCode", "Codigo123");
    BuildWorlds();
    RefResult key = ResolveRef(t.world(), "DinheiroGravadores.Key");
    ASSERT_TRUE(key.ok()) << key.error;
    // A path can also resolve to an object, in which case ok() holds without a field. This check
    // guards the dereference that follows.
    ASSERT_TRUE(key.field);
    // Looks for the code anywhere in the output, so a text that merely wraps it in other words
    // fails as well.
    EXPECT_EQ(key.field->ToString().find("Codigo123"), std::string::npos);
    RefResult set = ResolveRef(t.world(), "DinheiroGravadores.Key.isSet");
    ASSERT_TRUE(set.ok()) << set.error;
    // The other half of the rule: an empty key would also pass the check above, so this one proves
    // that a code was really there to hide. ToString gives the flag as text, hence the quoted
    // true.
    EXPECT_EQ(set.field->ToString(), "true");
}

}  // namespace
}  // namespace boleia
