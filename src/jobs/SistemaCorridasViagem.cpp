// SistemaCorridas, the ride: the waiting passenger, boarding at the kerb, the way to the
// destination, arrival and payment, and the next search.
#include <algorithm>
#include <cctype>

#include "jobs/PassengerPose.h"
#include "jobs/SistemaCorridas.h"
#include "platform/core/log.h"
#include "platform/format/format.h"
#include "platform/physics/physics.h"

namespace boleia {

namespace {

// Carries an accepted ride through its stages: driving to the passenger, driving with the
// passenger, waiting for payment. corridaAtual holds the ride and three flags hold the stage.
// Update polls the vehicle, and a slow enough approach to the pickup calls PassageiroEntrou, one
// to the destination MostrarPainelFinalizar. ReceberPagamento then pays and lets FinalizarCorrida
// clear everything and start the next search.
void Mostrar(const Ref<GameObject>& painel, bool ativo) {
    if (GameObject* p = painel.get()) p->SetActive(ativo);
}

void Escrever(const Ref<Text>& texto, std::string valor) {
    if (Text* t = texto.get()) t->text = std::move(valor);
}

// Letter case ignored for ASCII letters; the names of the figures are plain ASCII.
bool MesmoNome(const std::string& a, const std::string& b) {
    // The sizes must match first, because this form of std::equal reads as many characters from b
    // as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values, which a plain char can hold for bytes
               // above 127; hence the casts.
               return std::tolower((unsigned char)x) == std::tolower((unsigned char)y);
           });
}

void Sentar(GameObject& figura, bool sentado) {
    if (auto* pose = figura.GetComponent<PassengerPose>()) pose->SetBool("Sitting", sentado);
}

}  // namespace

// [SECTION] Accepting

void SistemaCorridas::AceitarCorrida(std::shared_ptr<Corrida> corrida) {
    if (!corrida) return;
    // Must be set before SpawnPassageiro, which takes its ride from corridaAtual.
    corridaAtual = std::move(corrida);
    indoBuscarPassageiro = true;
    comPassageiro = false;
    aguardandoPagamento = false;
    Mostrar(painelBuscandoCorrida, false);
    Mostrar(painelOfertaCorrida, false);
    Mostrar(painelTrabalhoAtual, true);
    SpawnPassageiro();
    const Corrida& c = *corridaAtual;
    Transform* embarque = c.coleta ? c.coleta->pontoColeta.get() : nullptr;
    // Also clears a destination marker left from an earlier ride; TrocarMarcador below replaces
    // only the pickup marker.
    RemoverMarcadores();
    TrocarMarcador(iconeColetaAtual, iconeColetaModelo, embarque,
                   "Coleta_" + (c.coleta ? c.coleta->nome : std::string()));
    if (SetMiniMap* gps = gpsMiniMap.get(); gps && embarque) gps->AtivarRota(true, embarque);
    Escrever(textoStatusAtual, "Buscando " + c.nomePassageiro);
    Escrever(textoDestinoAtual, c.coleta ? c.coleta->nome : std::string());
    Escrever(textoValorAtual, Format("R$ {0:N0}", c.recompensa));
}

// Puts the passenger's figure at the pickup. The old figure goes first, even if no new one can be
// made; the ride works without a figure, since later steps test npcAtual.
void SistemaCorridas::SpawnPassageiro() {
    if (GameObject* antigo = npcAtual.get()) world().Destroy(antigo);
    npcAtual.reset();
    const Corrida* c = corridaAtual.get();
    if (!c || !c->coleta) return;
    const std::vector<Prefab>& figuras = c->passageiroMasculino ? npcsHomens : npcsMulheres;
    if (figuras.empty()) return;
    const Prefab* escolhida = nullptr;
    // Prefers the figure named like the passenger: "ana" matches a prefab called "Ana". The first
    // match wins, and without one a random figure of the list is taken.
    for (const Prefab& f : figuras)
        if (f && MesmoNome(f.name, c->nomePassageiro)) {
            escolhida = &f;
            break;
        }
    if (!escolhida) escolhida = &figuras[size_t(world().random().Range(0, int(figuras.size())))];
    // The random draw, unlike the search by name, can land on an empty prefab.
    if (!*escolhida) return;
    // The figure's own spot is optional; the pickup point stands in for it.
    Transform* lugar = c->coleta->pontoSpawnNPC.get();
    if (!lugar) lugar = c->coleta->pontoColeta.get();
    if (!lugar) return;
    GameObject* figura = world().Instantiate(*escolhida, lugar->position(), lugar->rotation());
    Sentar(*figura, false);
    npcAtual = figura;
}

// Works on whichever marker field is passed in. The old marker is removed before the checks, so a
// missing model or place leaves the field empty rather than pointing at a stale marker.
void SistemaCorridas::TrocarMarcador(Ref<GameObject>& marcador, const Prefab& modelo,
                                     Transform* onde, const std::string& nome) {
    if (GameObject* velho = marcador.get()) world().Destroy(velho);
    marcador.reset();
    if (!modelo || !onde) return;
    GameObject* novo = world().Instantiate(modelo, onde->position(), QuaternionIdentity());
    novo->name = nome;
    marcador = novo;
}

void SistemaCorridas::RemoverMarcadores() {
    for (Ref<GameObject>* m : {&iconeColetaAtual, &iconeDestinoAtual}) {
        if (GameObject* go = m->get()) world().Destroy(go);
        m->reset();
    }
}

// [SECTION] Every frame

bool SistemaCorridas::DevagarPerto(const Transform& alvo, float distancia) {
    // Both limits are inclusive. With a distance of 10 and a speed limit of 1, a vehicle 8 units
    // away at speed 0.5 passes, and one at speed 2 does not.
    Transform* v = Veiculo();
    if (!v || glm::distance(v->position(), alvo.position()) > distancia) return false;
    // The body on the vehicle or its nearest parent; none counts as standing still.
    const Rigidbody* rb = v->gameObject().GetComponentInParent<Rigidbody>();
    return !rb || rb->speed() <= velocidadeMaximaParaEntrar;
}

void SistemaCorridas::Update() {
    // The search takes the whole frame, so a ride only advances once this flag is off.
    // AceitarCorrida does not clear it; FinalizarBuscaComOferta has done so before an offer can be
    // accepted.
    if (buscandoNovaCorrida) {
        AtualizarBuscaNovaCorrida();
        return;
    }
    const Corrida* c = corridaAtual.get();
    if (!c || !Veiculo()) return;
    // One stage per frame: boarding switches the flags, and arrival is tested from the next frame
    // on. While payment is awaited both flags are false and nothing is polled.
    if (indoBuscarPassageiro) {
        if (Transform* embarque = c->coleta ? c->coleta->pontoColeta.get() : nullptr)
            if (DevagarPerto(*embarque, distanciaPickup)) PassageiroEntrou();
    } else if (comPassageiro) {
        if (Transform* chegada = c->destino.get())
            if (DevagarPerto(*chegada, distanciaDropoff)) MostrarPainelFinalizar();
    }
}

// [SECTION] Boarding and arrival

Transform* SistemaCorridas::EncontrarPivotPassageiro() {
    Transform* v = Veiculo();
    return v ? v->FindDescendant("PassengerPivot") : nullptr;  // inactive ones too
}

void SistemaCorridas::PassageiroEntrou() {
    const Corrida* c = corridaAtual.get();
    if (!c) return;
    indoBuscarPassageiro = false;
    comPassageiro = true;
    if (GameObject* figura = npcAtual.get()) {
        // Parenting to the seat makes the figure travel with the vehicle. Without a seat the
        // figure is not moved, and the ride goes on.
        if (Transform* assento = EncontrarPivotPassageiro()) {
            figura->transform().SetPositionAndRotation(assento->position(), assento->rotation());
            figura->transform().SetParent(assento, true);
        }
        Sentar(*figura, true);
    }
    if (GameObject* m = iconeColetaAtual.get()) world().Destroy(m);
    iconeColetaAtual.reset();
    TrocarMarcador(iconeDestinoAtual, iconeDestinoModelo, c->destino.get(),
                   "DestinoCorrida_" + (c->destinoPonto ? c->destinoPonto->nome : std::string()));
    // Points the GPS at the destination in place of the pickup.
    if (SetMiniMap* gps = gpsMiniMap.get(); gps && c->destino)
        gps->AtivarRota(true, c->destino.get());
    Escrever(textoStatusAtual, "Levando " + c->nomePassageiro);
    Escrever(textoDestinoAtual, c->destinoPonto ? c->destinoPonto->nome : std::string());
}

void SistemaCorridas::MostrarPainelFinalizar() {
    if (!corridaAtual || aguardandoPagamento) return;  // once per ride
    // Ends the arrival test in Update, while corridaAtual stays because the payment still needs
    // its amount.
    comPassageiro = false;
    aguardandoPagamento = true;
    Mostrar(painelTrabalhoAtual, false);
    Mostrar(painelFinalizarViagem, true);
    Escrever(textoFinalizarValor, "Receber R$ " + FormatNumber(corridaAtual->recompensa, "N0"));
}

// [SECTION] Payment

void SistemaCorridas::ReceberPagamento() {
    if (!corridaAtual) return;
    // Start may have run before a ledger existed, so the instance is looked up again here.
    if (!dinheiroManager) dinheiroManager = DinheiroManager::Instance.get();
    DinheiroManager* ledger = dinheiroManager.get();
    if (!ledger) {
        // Ending the ride here would lose its pay: it stays open until a ledger exists.
        Log::Error("SistemaCorridas: no money ledger in the scene; the ride of " +
                   std::to_string(corridaAtual->recompensa) + " stays open");
        return;
    }
    // Pays before FinalizarCorrida, which drops corridaAtual and the amount with it. A float holds
    // whole numbers exactly up to 16,777,216.
    ledger->Adicionar(float(corridaAtual->recompensa), "Recebido");
    FinalizarCorrida();
}

void SistemaCorridas::FinalizarCorrida() {
    // After boarding, the figure may be a child of the vehicle and would keep riding along if it
    // were not destroyed here.
    if (GameObject* figura = npcAtual.get()) world().Destroy(figura);
    npcAtual.reset();
    RemoverMarcadores();
    corridaAtual.reset();
    // With the ride gone and every stage flag off, Update has no stage left to run.
    indoBuscarPassageiro = comPassageiro = aguardandoPagamento = false;
    if (SetMiniMap* gps = gpsMiniMap.get()) gps->EncerrarRotas();
    Mostrar(painelTrabalhoAtual, false);
    Mostrar(painelFinalizarViagem, false);
    // Comes last, so the new search starts from a cleared state and its panel is the one left
    // showing.
    IniciarBuscaNovaCorrida();
}

}  // namespace boleia
