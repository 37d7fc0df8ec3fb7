// TriggerFrete: passes the local vehicle's entering and leaving of a marker to SistemaFrete.
#include "jobs/TriggerFrete.h"

#include "core/GameNames.h"

namespace boleia {

void TriggerFrete::Init(SistemaFrete* s, bool destino,
                        std::shared_ptr<SistemaFrete::PontoFrete> p) {
    sistema = s;
    ehDestino = destino;
    ponto = std::move(p);
}

GameObject* TriggerFrete::VeiculoDoJogador(Collider& other) {
    if (other.gameObject().CompareTag(names::kTruck)) return &other.gameObject();
    // A collider on an untagged child part still counts when the body it is attached to carries
    // the tag.
    if (Rigidbody* rb = other.attachedRigidbody())
        if (rb->gameObject().CompareTag(names::kTruck)) return &rb->gameObject();
    return nullptr;
}

void TriggerFrete::OnTriggerEnter(Collider& other) {
    GameObject* veiculo = VeiculoDoJogador(other);
    if (!veiculo) return;
    // A vehicle destroyed inside the marker leaves an empty reference behind, which is dropped
    // here.
    std::erase_if(dentro_, [](const auto& e) { return !e.first; });
    for (auto& [v, count] : dentro_)
        if (v.get() == veiculo) {
            // For a vehicle with three colliders the count goes 1, 2, 3, and only the first one
            // notifies SistemaFrete.
            ++count;
            return;
        }
    dentro_.emplace_back(veiculo, 1);
    SistemaFrete* s = sistema.get();
    if (!s) return;
    if (ehDestino)
        s->ChegouNoDestino();
    else
        s->PerguntarFretes(ponto, veiculo);
}

void TriggerFrete::OnTriggerExit(Collider& other) {
    GameObject* veiculo = VeiculoDoJogador(other);
    if (!veiculo) return;
    for (size_t i = 0; i < dentro_.size(); ++i) {
        if (dentro_[i].first.get() != veiculo) continue;
        if (--dentro_[i].second > 0) return;
        // Reached when the count falls from 1 to 0. The entry goes before the notification, so the
        // next entry counts from 1 again.
        dentro_.erase(dentro_.begin() + long(i));
        if (SistemaFrete* s = sistema.get()) s->SaiuDoMarcador(ehDestino);
        return;
    }
}

}  // namespace boleia
