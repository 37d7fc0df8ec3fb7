// SistemaFrete, save and restore: the running job written as one JSON record under
// "FRETE_SAVE", and brought back (vehicle, route, marker, load or trailer) when the same
// vehicle is in a later scene. Saving is the player's choice; a delivery deletes the record.
#include "core/GameNames.h"
#include "core/Prefs.h"
#include "jobs/SistemaFrete.h"
#include "platform/core/log.h"
#include "platform/net/network_manager.h"
#include "platform/physics/physics.h"

namespace boleia {

namespace {

void Mostrar(const Ref<GameObject>& painel, bool ativo) {
    if (GameObject* p = painel.get()) p->SetActive(ativo);
}

bool UsaReboque(const SistemaFrete::CargaInfo& carga) {
    return carga.tipoPermitido == TipoCaminhao::Reboque ||
           carga.tipoPermitido == TipoCaminhao::CarroReboque;
}

bool DentroDe(int indice, size_t tamanho) {
    return indice >= 0 && size_t(indice) < tamanho;
}

bool ParteDe(const Collider* c, const GameObject* raiz) {
    if (!c || !raiz) return false;
    for (const Transform* t = &c->transform(); t; t = t->parent())
        if (&t->gameObject() == raiz) return true;
    return false;
}

// The first solid surface straight down from `origem` within `alcance`, skipping `ignorar`.
bool ChaoAbaixo(Vector3 origem, float alcance, const GameObject* ignorar, float& altura) {
    for (int tentativa = 0; tentativa < 8 && alcance > 0; ++tentativa) {
        RaycastHit hit;
        if (!Physics::Raycast(origem, {0, -1, 0}, hit, alcance, kDefaultRaycastLayers,
                              QueryTriggerInteraction::Ignore))
            return false;
        if (!ParteDe(hit.collider, ignorar)) {
            altura = hit.point.y;
            return true;
        }
        const float passo = hit.distance + 0.01f;  // through the vehicle's own collider
        origem.y -= passo;
        alcance -= passo;
    }
    return false;
}

// A hand-edited record may hold a zero rotation: it stands for no turn at all.
Quaternion Rotacao(const Quaternion& q) {
    const float n = glm::length(q);
    return n > 1e-6f ? q / n : QuaternionIdentity();
}

}  // namespace

// [SECTION] Saving

void SistemaFrete::SalvarFrete() {
    if (!emFrete || !freteAtual) return;
    const Frete& f = *freteAtual;
    FreteSaveData save;
    save.emFrete = true;
    save.origemIndex = IndiceDoPonto(origemAtual.get());
    save.destinoIndex = IndiceDoPonto(f.destino.get());
    save.cargaIndex = IndiceDaCarga(f.carga.get());
    save.recompensa = f.recompensa;
    if (GameObject* veiculo = world().FindWithTag(names::kTruck)) {
        save.posTruck = veiculo->transform().position();
        save.rotTruck = veiculo->transform().rotation();
        save.truckId = names::VehicleId(veiculo->name);
    }
    save.usaReboque = f.carga && UsaReboque(*f.carga);
    if (!save.usaReboque) {
        if (f.carga) save.nomeCargaInterna = f.carga->nomeObjetoInterno;
    } else {
        GameObject* trailer = trailerInstanciado.get();
        if (!trailer && modoOnline)
            if (net::NetworkManager* nm = GerenteOnline()) {
                auto it = trailerPorCliente.find(nm->LocalClientId());
                if (it != trailerPorCliente.end() && it->second)
                    trailer = &it->second->gameObject();
            }
        if (trailer) {
            save.posTrailer = trailer->transform().position();
            save.rotTrailer = trailer->transform().rotation();
        } else if (Transform* vaga = origemAtual ? origemAtual->pontoSpawnTrailer.get() : nullptr) {
            save.posTrailer = vaga->position();
            save.rotTrailer = vaga->rotation();
        }
    }
    Prefs().SetString(CHAVE_SAVE, save.ToJson());
    Prefs().Save();  // atomic: a crash keeps the old record or the new one
}

// [SECTION] Reading the record

bool SistemaFrete::LerSave(FreteSaveData& out) const {
    const std::string texto = Prefs().GetString(CHAVE_SAVE, "");
    if (texto.empty()) return false;
    std::string erro;
    FreteSaveData save;
    if (!FreteSaveData::FromJson(texto, save, erro)) {
        Log::Warning("[FRETE] Frete salvo ignorado: " + erro + " (o registro fica guardado)");
        return false;
    }
    // A record of a job that is not running, or from a game whose lists differ, is kept for a
    // version that can read it; this one leaves it alone.
    if (save.emFrete &&
        (!DentroDe(save.origemIndex, pontosDeFrete.size()) ||
         !DentroDe(save.destinoIndex, pontosDeFrete.size()) ||
         !DentroDe(save.cargaIndex, cargas.size()) || !pontosDeFrete[size_t(save.origemIndex)] ||
         !pontosDeFrete[size_t(save.destinoIndex)] || !cargas[size_t(save.cargaIndex)])) {
        Log::Warning("[FRETE] Frete salvo ignorado: depósito ou carga fora das listas (origem " +
                     std::to_string(save.origemIndex) + ", destino " +
                     std::to_string(save.destinoIndex) + ", carga " +
                     std::to_string(save.cargaIndex) + "; o registro fica guardado)");
        return false;
    }
    out = std::move(save);
    return true;
}

void SistemaFrete::AtualizarBotaoCarregar() {
    GameObject* painel = painelCarregarFrete.get();
    if (!painel) return;
    FreteSaveData save;
    bool mostrar = false;
    if (LerSave(save) && save.emFrete)
        if (GameObject* veiculo = world().FindWithTag(names::kTruck))
            mostrar = !save.truckId.empty() && save.truckId == names::VehicleId(veiculo->name);
    painel->SetActive(mostrar);
}

// [SECTION] Restoring

Vector3 SistemaFrete::PosicaoSobreOChao(const Vector3& pos, const GameObject* ignorar) {
    // From the roof of the vehicle down: the ground it stood on (a bridge over it is not).
    float chao = 0;
    if (ChaoAbaixo(pos + Vector3(0, 2, 0), 2.5f, ignorar, chao))
        return chao > pos.y ? Vector3(pos.x, chao, pos.z) : pos;
    if (ChaoAbaixo(pos + Vector3(0, 2, 0), 500, ignorar, chao)) return pos;  // above the ground
    // Nothing under it: it lies below the terrain. Back up onto the surface over it.
    if (ChaoAbaixo(pos + Vector3(0, 1000, 0), 1002, ignorar, chao))
        return Vector3(pos.x, chao + 0.5f, pos.z);
    return pos;
}

void SistemaFrete::CarregarFrete() {
    if (emFrete) {
        Log::Warning("Já está em frete!");
        return;
    }
    if (!Prefs().HasKey(CHAVE_SAVE)) return;
    FreteSaveData save;
    if (!LerSave(save) || !save.emFrete) return;
    GameObject* veiculo = world().FindWithTag(names::kTruck);
    if (veiculo) {
        const std::string atual = names::VehicleId(veiculo->name);
        if (atual != save.truckId) {
            Log::Warning("Truck diferente! Save: " + save.truckId + " | Atual: " + atual);
            return;
        }
    }
    origemAtual = pontosDeFrete[size_t(save.origemIndex)];
    const std::shared_ptr<PontoFrete>& destino = pontosDeFrete[size_t(save.destinoIndex)];
    const std::shared_ptr<CargaInfo>& carga = cargas[size_t(save.cargaIndex)];
    freteAtual = std::make_shared<Frete>(Frete{carga, destino, save.recompensa, 0});
    emFrete = true;
    AtualizarBotaoSalvar();

    if (veiculo) {
        Transform& t = veiculo->transform();
        t.SetPosition(PosicaoSobreOChao(save.posTruck, veiculo));
        t.SetRotation(Rotacao(save.rotTruck));
        if (auto* rb = veiculo->GetComponent<Rigidbody>()) {
            rb->SetVelocity(Vector3(0));
            rb->SetAngularVelocity(Vector3(0));
        }
    }
    Transform* chegada = destino->pontoFinish.get();
    if (SetMiniMap* gps = gpsMiniMap.get(); gps && chegada) gps->AtivarRota(true, chegada);
    CriarMarcadorDestino(*destino);

    if (GameObject* antiga = cargaAtual.get()) antiga->SetActive(false);
    cargaAtual.reset();
    if (save.usaReboque) {
        StartRoutine(SpawnTrailerComDelay(save, carga));
    } else if (veiculo) {
        if (Transform* c = FindDeepChild(&veiculo->transform(), save.nomeCargaInterna)) {
            c->gameObject().SetActive(true);
            cargaAtual = &c->gameObject();
        } else {
            Log::Warning("Carga interna não encontrada: " + save.nomeCargaInterna);
        }
    }
    AbrirPainelTrabalho(*freteAtual);
    Mostrar(painelCarregarFrete, false);
    Log::Info("Frete carregado completo!");
}

Routine SistemaFrete::SpawnTrailerComDelay(FreteSaveData save, std::shared_ptr<CargaInfo> carga) {
    co_await WaitSeconds{0.5f};
    const Vector3 pos = save.posTrailer + Vector3(0, 0.2f, 0);
    const Quaternion rot = Rotacao(save.rotTrailer);
    if (modoOnline) {
        net::NetworkManager* nm = GerenteOnline();
        if (!nm) co_return;
        if (nm->IsServer()) {
            SpawnTrailerNetwork_Server(carga, pos, rot, nm->LocalClientId());
        } else {
            co_await WaitUntil{[this] { return GetNetworkObject() && IsSpawned(); }};
            SpawnTrailerServerRpc(IndiceDaCarga(carga.get()), pos, rot);
        }
        co_return;
    }
    if (carga && carga->modeloReboque)
        trailerInstanciado = world().Instantiate(carga->modeloReboque, pos, rot);
}

}  // namespace boleia
