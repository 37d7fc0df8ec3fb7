// The driving screen: the camera rig that follows the player's truck and the on-screen
// driving controls, each element named after the operation it calls.
#pragma once

#include "controls/VehicleCameraController.h"
#include "platform/ui/ui.h"

namespace boleia {

// The driving camera: an object "CameraVeiculo" with the VehicleCameraController (the world's
// audio mix as its mixer) and BuscarCameraMainAtiva, and below it "MainCamera" (tagged so) with
// the camera and the audio listener. Inert until a truck calls Iniciar. One per scene: returns
// the existing one when there is one.
VehicleCameraController* AddVehicleCamera(World& world);

// The on-screen controls over `canvas`: "AreaCamera" (the cameras' touch area, under
// everything), steering "SteerLeft" / "SteerRight", "SteeringWheel", "Joystick", pedals "Gas",
// "GasGradual", "Brake", boost "NOS" / "NOSVolante", "Horn", toggles "ToggleParkBrake" and
// "ToggleEngineBrake", gears "SetDrive" / "SetNeutral" / "SetReverse" (automatic) and
// "GearShiftUp" / "GearShiftDown" (manual), "Exit" (shown below 5 km/h; the leaving itself is
// bound by the walking character), the beacon slot "Giroflex" (hidden), the camera button
// "NextCameraMode", and the driving settings "AbrirDirecao" / "PainelDirecao" (controller type,
// sensitivity, gearbox, suspension, hands), the instrument cluster "PainelInstrumentos"
// (PainelInstrumentos: "Velocimetro", "Marcha", "Rotacao", "Combustivel" and the speed-limit
// sign "LimiteVelocidade"), the truck's switches (TouchVehicleButtons.h) and "BotoesExtras", an
// empty row at the right under the gear selector where other screens put their HUD buttons. Calls
// AddVehicleCamera when the scene has no rig. Behaviours: MobileButtons, ControllerSelector,
// MobileControlSettings, GearButtonSelector on an object "ControlesMoveis", which carries a
// CanvasGroup so the whole set can hide while its behaviours keep running.
void AddDrivingHud(World& world, Transform* canvas);

}  // namespace boleia
