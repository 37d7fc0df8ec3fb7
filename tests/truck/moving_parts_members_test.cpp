// Every member that the game's design names for the moving parts, engine sounds and vibration,
// mirrors and cab props is reachable from a script by that name, on the game's own vehicles
// (a dump truck first, then a tractor) and a box trailer, with the HUD's button rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/vehicles/AnimationButtons.h"
#include "content/vehicles/GameVehicles.h"
#include "platform/audio/audio.h"
#include "support/member_table.h"
#include "support/test_world.h"

namespace boleia {
namespace {

// Each entry pairs a behaviour's type name with paths into it. Dots go into a member, brackets
// index a list and a slash steps down to a child object by name. Since these are plain strings,
// the compiler does not check them: a member renamed in C++ but not here shows up only when this
// test runs. The indices also set minimum sizes, so animations[3] needs a vehicle with at least
// four animations, and posicoes[7] needs eight points.
const std::vector<test::BehaviourMembers> kMembers = {
    // [SECTION] Animated parts
    {"AnimationsController",
     {"animations[3].animationName",
      "animations[3].animatedObjects[0].objectTransform",
      "animations[3].animatedObjects[0].rotationAxis",
      "animations[3].animatedObjects[0].rotationAngle",
      "animations[3].animatedObjects[0].positionOffset",
      "animations[3].animatedObjects[0].usePositionInstead",
      "animations[3].animatedObjects[0].activationSound",
      "animations[3].animatedObjects[0].deactivationSound",
      "animations[3].animatedObjects[0].spatialBlend",
      "animations[3].animatedObjects[0].volume",
      "animations[3].animatedObjects[0].originalRotation",
      "animations[3].animatedObjects[0].originalPosition",
      "animations[3].dependencyIndex",
      "animations[3].cannotDeactivateIfActiveIndex",
      "animations[3].dependentAnimations",
      "animations[3].customSpeed",
      "animations[3].animationCurve.keys[0].time",
      "animations[3].resetOnStart",
      "animations[3].activeColor",
      "animations[3].inactiveColor",
      "animations[3].disabledColor",
      "animations[3].customIcon",
      "animations[3].isActive",
      "animations[3].isAnimating",
      "animations[3].uiButton",
      "animations[3].buttonImage",
      "animations[3].esconderQuandoAtivo",
      "estadoAtivo",
      "buttonPrefab",
      "buttonsContainer",
      "buttonsContainer/Caçamba",
      "buttonsContainer/Tampa",
      "buttonsContainer/Caçamba/Text",
      "defaultAnimationSpeed",
      "pivotCaptured",
      "driver",
      "ultimoCheck",
      "Offline"}},
    {"AnimationsNetworkSync", {"controller"}},
    {"OpenDoors",
     {"objects[0].name", "objects[0].objectToRotate", "objects[0].rotationAxis", "objects[0].angle",
      "objects[0].dependencyIndex", "objects[0].cannotCloseIfIndexOpen",
      "objects[0].originalRotation", "objects[0].isRotated", "objects[0].isRotating",
      "objects[0].buttonUI", "buttonPrefab", "buttonContainer",
      "buttonContainer/Porta dir. (reboque)", "rotationSpeed"}},

    // [SECTION] Engine sound and vibration
    {"EngineSouds",
     {"car", "startSound", "stopSound", "reverseSound", "usarTurbo", "turboSound", "turboVolumeMax",
      "rpmMinTurbo", "rpmMaxTurbo", "freioArSound", "handbrakeOnSound", "handbrakeOffSound",
      "handbrakeThreshold", "freioMotorSound", "lastEngineState", "reversePlaying",
      "lastBrakeInput", "lastHandbrakeActive"}},
    {"MotorVibration",
     {"isOn", "ventoinhaTransform", "maxFanSpeed", "fanRotationAxis", "fanAcceleration",
      "maxVibrationIntensity", "vibrationFrequency", "vibrationLerpSpeed", "objetosQueVibram[0]",
      "posicoesOriginais[0].parte", "posicoesOriginais[0].posicao", "currentFanSpeed",
      "currentVibration", "carController"}},
    {"CheckVehicleMovement", {"objectToDisable", "vehicleRigidbody", "minVelocity"}},
    {"CenterOfMass", {"com", "rb"}},

    // [SECTION] Mirrors and cab props
    {"Retrovisor",
     {"cameraEsquerda", "cameraDireita", "materialEsquerdo", "materialDireito", "largura", "altura",
      "fpsPorRetrovisor", "velocidadeMinimaRender", "sempreAtiva", "renderizarAoIniciar",
      "camadasRetrovisor", "rtEsquerda", "rtDireita", "proximoEsquerda", "proximoDireita",
      "alternar"}},
    {"AntenaPos", {"posicaoRelativa", "rot"}},
    {"AntenaPx",
     {"startPoint", "controlPointStart", "controlPointEnd", "endPoint", "tube", "A", "B", "C", "D",
      "resolution", "loops", "pontos[0]"}},
    {"TubeRenderer", {"_positions[0]", "_sides", "_radiusOne", "meshFilter", "meshRenderer"}},
    {"Lameiro", {"lameiroMesh", "A1", "A2", "A3", "A4", "B1", "B2", "B3", "B4", "posicoes[7]"}},
};

// Builds one world holding the three vehicles and the HUD rows, then looks up the whole table in
// it at once. A path need not exist on every vehicle, which is why such different ones stand side
// by side.
TEST(MovingPartsMembers, EveryNamedMemberIsReachableByItsName) {
    test::TestWorld t{0.02f};
    World& w = t.world();
    AudioSystem::OpenSilent(w);
    // The canvas and its button rows are made before the vehicles and before the first step. Paths
    // such as buttonsContainer/Caçamba/Text look for a finished button inside a container, so they
    // need both the rows and a vehicle whose parts have filled them.
    GameObject* canvas = CreateCanvas(w, "HudCanvas");
    content::AddAnimationButtonRows(w, &canvas->transform());
    // The vehicles stand at x = 0, 10 and 20, ten metres apart, so that their bodies and wheels do
    // not meet during the steps below.
    w.Instantiate(content::MakeGameVehicleTemplate("dump_truck"), {0, 1, 0}, QuaternionIdentity());
    w.Instantiate(content::MakeGameVehicleTemplate("tractor_unit"), {10, 1, 0},
                  QuaternionIdentity());
    w.Instantiate(
        content::MakeGameTrailerTemplate("semi_trailer_3axle", content::TrailerBody::Bau, 0),
        {20, 1, 0}, QuaternionIdentity());
    // Four steps of 0.02 s give 0.08 s of simulated time. Several paths name state that exists
    // only once the behaviours have run, such as uiButton or the entry posicoesOriginais[0], so
    // looking them up straight after Instantiate would be too early.
    t.Step(4);
    // ADD_FAILURE records a failure without leaving the loop, so a single run reports all the
    // paths that could not be reached, not just the first.
    for (const std::string& missing : test::UnreachableRefs(w, test::MemberRefs(kMembers)))
        ADD_FAILURE() << "cannot reach " << missing;
}

}  // namespace
}  // namespace boleia
