// SuspensaoUIDinamica: the suspension panel. One row per axle of the truck (or of its coupled
// trailer, by the two exclusive toggles), each with the axle's name ("Eixo") and two buttons
// that act while held: "BtnSobe" raises the body (wheel mounts down, toward alturaMin) and
// "BtnDesce" lowers it (mounts up, toward alturaMax: a lift axle leaves the road). Letting go,
// also outside the button, saves the axle's height.
#pragma once

#include <vector>

#include "platform/ui/ui.h"
#include "truck/AxleSuspensionController.h"

namespace boleia {

class SuspensaoUIDinamica : public Behaviour {
public:
    struct HoldData {
        Ref<AxleSuspensionController> suspension;
        int axleIndex = 0;
        bool subir = false;  // the raise button
        bool pressionado = false;
        BOLEIA_RECORD(suspension, axleIndex, subir, pressionado)
    };

    Ref<Transform> content;  // the list's container
    // The row: a Text child "Eixo" and two children "BtnSobe", "BtnDesce" (images that take the
    // pointer; each gets an EventTrigger here).
    Prefab linhaEixo;
    Ref<Toggle> toggleVeiculo, toggleTrailer;
    Ref<Button> botaoResetar;
    float velocidadeAjuste = 0.15f;  // m per second while a button is held
    Ref<AxleSuspensionController> veiculoSuspension, trailerSuspension;
    bool iniciou = false;
    std::vector<HoldData> holdButtons;

    void OnToggleVeiculo(bool on);
    void OnToggleTrailer(bool on);
    void ResetarSuspensaoAtual();
    void RebuildList();
    // The controller the rows adjust now (the trailer's while its toggle is on), or null.
    AxleSuspensionController* Atual() const;

    void OnEnable() override;
    void Update() override;

    BOLEIA_FIELDS(SuspensaoUIDinamica, content, linhaEixo, toggleVeiculo, toggleTrailer,
                  botaoResetar, velocidadeAjuste, veiculoSuspension, trailerSuspension, iniciou,
                  holdButtons)

private:
    void FindControllers();
    void SetupHold(Transform* button, AxleSuspensionController& s, int axle, bool subir);
    void Press(size_t hold);
    void Release(size_t hold);
    void StopSound(HoldData& h);
};

}  // namespace boleia
