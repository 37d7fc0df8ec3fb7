// LinhasReboque: the air and electric lines' ends follow the coupled trailer.
#include "truck/LinhasReboque.h"

#include "platform/vehicle/vehicle_trailer.h"

namespace boleia {

// Moves the line ends between two poses: local positions recorded on the tractor, and world
// positions laid out on the coupled trailer every frame. Start records the rest pose before Update
// first moves the points. An empty reference still gets an entry, so that points and rest
// positions share their indices.
void LinhasReboque::Start() {
    for (const Ref<Transform>& t : pontosFinais)
        restEnd_.push_back(t ? t->localPosition : Vector3(0));
    for (const Ref<Transform>& t : pontosControleFinais)
        restControl_.push_back(t ? t->localPosition : Vector3(0));
}

void LinhasReboque::Update() {
    VehicleController* c = carController.get();
    VehicleTrailer* trailer = c && c->trailerCoupled ? c->attachedTrailer.get() : nullptr;
    // The search by name runs only when a different trailer is coupled; connectionOf_ outlives an
    // uncoupling, so the same trailer coming back reuses the point found before.
    if (trailer && connectionOf_ != trailer) {
        connectionOf_ = trailer;
        connection_ = trailer->transform().FindDescendant("ConexoesReboque");
        if (!connection_) connection_ = &trailer->transform();
    }
    if (!trailer || !connection_) {
        // Restores the rest pose once, on the frame of uncoupling.
        if (coupled_) {
            for (size_t i = 0; i < pontosFinais.size() && i < restEnd_.size(); ++i)
                if (Transform* t = pontosFinais[i].get()) t->localPosition = restEnd_[i];
            for (size_t i = 0; i < pontosControleFinais.size() && i < restControl_.size(); ++i)
                if (Transform* t = pontosControleFinais[i].get())
                    t->localPosition = restControl_[i];
        }
        coupled_ = false;
        return;
    }
    coupled_ = true;
    const Transform& face = *connection_;
    // Centres the row on the connection: three ends give 1, so at 0.3 m spacing they sit at -0.3,
    // 0 and 0.3 m.
    const float middle = (float(pontosFinais.size()) - 1) * 0.5f;
    for (size_t i = 0; i < pontosFinais.size(); ++i) {
        const Vector3 at = face.position() + face.right() * ((float(i) - middle) * espacamentoM);
        if (Transform* t = pontosFinais[i].get()) t->SetPosition(at);
        if (i < pontosControleFinais.size())
            if (Transform* t = pontosControleFinais[i].get())
                t->SetPosition(at + face.forward() * afastamentoM - face.up() * quedaM);
    }
}

}  // namespace boleia
