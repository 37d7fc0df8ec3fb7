// SistemaFrete, the job: start-up and depot markers, the question at a depot, taking an offer
// (route, destination marker, load), arrival and delivery with the normal or doubled pay.
#include "ads/AdManager.h"
#include "core/GameNames.h"
#include "core/Prefs.h"
#include "economy/DinheiroManager.h"
#include "jobs/SetMiniMap.h"
#include "jobs/SistemaFrete.h"
#include "jobs/TriggerFrete.h"
#include "platform/core/log.h"
#include "platform/net/network_manager.h"
#include "platform/physics/physics.h"

namespace boleia {

namespace {

// An empty panel reference is skipped, so callers needn't check whether the scene has that panel.
void Mostrar(const Ref<GameObject>& painel, bool ativo) {
    if (GameObject* p = painel.get()) p->SetActive(ativo);
}

// Replaces whatever the button did before with `acao` on the freight system.
template <class F>
void Ligar(const Ref<Button>& botao, SistemaFrete* sistema, F acao) {
    Button* b = botao.get();
    if (!b) return;
    b->onClick.Clear();
    // The handler keeps a Ref and resolves it at each click, so a click does nothing once the
    // freight system is gone.
    b->onClick.Subscribe(sistema, [self = Ref<SistemaFrete>(sistema), acao] {
        if (SistemaFrete* s = self.get()) (s->*acao)();
    });
}

// The marker's sphere trigger: the template's own, or a new one.
void TornarGatilho(GameObject& marcador) {
    auto* esfera = marcador.GetComponent<SphereCollider>();
    if (!esfera) esfera = marcador.AddComponent<SphereCollider>();
    // As a trigger the sphere reports overlaps without blocking the vehicle, and TriggerFrete
    // depends on those reports.
    esfera->isTrigger = true;
}

}  // namespace

// [SECTION] Start-up

void SistemaFrete::Awake() {
    // Iniciar waits for a listening manager while modoOnline is set. With no manager in the scene
    // that wait could hold up the buttons and markers, so the mode is switched off before Start
    // runs.
    if (!net::NetworkManager::Singleton()) modoOnline = false;
}

void SistemaFrete::Start() {
    StartRoutine(Iniciar());
}

Routine SistemaFrete::Iniciar() {
    if (modoOnline)
        co_await WaitUntil{[] {
            auto* nm = net::NetworkManager::Singleton();
            return nm && nm->IsListening();
        }};
    co_await NextFrame{};
    Ligar(btnSalvarFrete, this, &SistemaFrete::SalvarFrete);
    Ligar(btnCarregarFrete, this, &SistemaFrete::CarregarFrete);
    AtualizarBotaoCarregar();
    if (modoOnline) {
        auto* nm = net::NetworkManager::Singleton();
        net::NetworkObject* proprio = GetNetworkObject();
        // Only the server may spawn the network object. Clients test IsSpawned before they send a
        // trailer request, and the server tests it again on receipt.
        if (nm && nm->IsServer() && proprio && !proprio->IsSpawned()) proprio->Spawn();
    }
    Ligar(btnVerFretes, this, &SistemaFrete::ConfirmarVerFretes);
    Ligar(btnCancelarFretes, this, &SistemaFrete::CancelarVerFretes);
    Ligar(btnAtualizarFretes, this, &SistemaFrete::AtualizarListaFretes);
    CriarMarcadoresDeOrigem();
    // This may still be null here; Finalizar looks the ledger up again before it pays.
    dinheiroManager = DinheiroManager::Instance.get();
    Mostrar(painelTrabalhoAtual, false);
    AtualizarBotaoSalvar();
}

void SistemaFrete::CriarMarcadoresDeOrigem() {
    if (!modeloIconeOrigem) return;
    for (const std::shared_ptr<PontoFrete>& ponto : pontosDeFrete) {
        // Empty slots and depots without a start point get no marker. They keep their place in the
        // list, since saved jobs refer to depots by index.
        if (!ponto || !ponto->pontoStart) continue;
        GameObject* marcador = world().Instantiate(modeloIconeOrigem, ponto->pontoStart->position(),
                                                   QuaternionIdentity(), &transform());
        marcador->name = "Origem_" + ponto->nome;
        TornarGatilho(*marcador);
        auto* gatilho = marcador->GetComponent<TriggerFrete>();
        // A trigger component already on the template is reused, so one entry isn't reported by
        // two of them.
        if (!gatilho) gatilho = marcador->AddComponent<TriggerFrete>();
        gatilho->Init(this, false, ponto);
    }
}

// [SECTION] Approach and question

bool SistemaFrete::EmCorridaUber() const {
    // The cast gives null for an empty reference as well as for an object of another type, and
    // both count as no ride in progress.
    auto* corridas = dynamic_cast<const CorridaEmAndamento*>(sistemaCorridas.get());
    return corridas && corridas->EstaEmCorrida();
}

void SistemaFrete::PerguntarFretes(std::shared_ptr<PontoFrete> origem, GameObject* caminhao) {
    // Entering a depot only notes the depot and the vehicle; Update opens the question once the
    // vehicle is slow enough. The Rigidbody is required because its speed is what Update reads.
    if (emFrete || EmCorridaUber() || !caminhao) return;
    auto* rb = caminhao->GetComponent<Rigidbody>();
    if (!rb) return;
    pontoTemp = std::move(origem);
    caminhaoTemp = caminhao;
    rbTruckAtual = rb;
    esperandoAbrirPainel = true;
}

void SistemaFrete::Update() {
    if (esperandoAbrirPainel && rbTruckAtual) {
        // With a limit of 5, a vehicle passing at 12 opens nothing, and the panel appears on the
        // first frame at 5 or less. Clearing the flag keeps it from reopening every frame after
        // the player answers.
        if (rbTruckAtual->speed() <= velocidadeParaAbrir) {
            esperandoAbrirPainel = false;
            // The question gets its own copies because SaiuDoMarcador resets the temporary ones.
            origemPergunta = pontoTemp;
            caminhaoPergunta = caminhaoTemp;
            Mostrar(painelConfirmarFretes, true);
        }
    }
    // The ad may finish loading while the delivery panel is open.
    if (painelEntrega && painelEntrega->activeSelf())
        if (Button* dobrar = btnDobrarValor.get())
            dobrar->interactable = AdManager::IsRewardedReady();
}

void SistemaFrete::ConfirmarVerFretes() {
    Mostrar(painelConfirmarFretes, false);
    // The vehicle may have been destroyed while the question was open, so its reference is tested
    // again.
    if (origemPergunta && caminhaoPergunta)
        AbrirSelecaoFrete(origemPergunta, caminhaoPergunta.get());
}

void SistemaFrete::CancelarVerFretes() {
    Mostrar(painelConfirmarFretes, false);
}

void SistemaFrete::SaiuDoMarcador(bool ehDestino) {
    // Leaving before slowing down cancels the pending question, since Update acts only while this
    // flag is set.
    esperandoAbrirPainel = false;
    rbTruckAtual.reset();
    pontoTemp.reset();
    caminhaoTemp.reset();
    // Leaving a destination marker closes no panel, so the delivery panel stays open for the
    // player to collect the pay.
    if (ehDestino) return;
    Mostrar(painelSelecionarFrete, false);
    Mostrar(painelConfirmarFretes, false);
}

// [SECTION] Taking a job

Transform* SistemaFrete::FindDeepChild(Transform* parent, const std::string& name) {
    return parent ? parent->FindDescendant(name) : nullptr;
}

int SistemaFrete::IndiceDoPonto(const PontoFrete* ponto) const {
    // Depots match by address, not by content, so a copy of a listed depot gives -1. A null
    // argument also gives -1, even if the list has an empty slot.
    for (size_t i = 0; i < pontosDeFrete.size(); ++i)
        if (ponto && pontosDeFrete[i].get() == ponto) return int(i);
    return -1;
}

// Loads follow the same identity rule. The index is what goes into the save record and to the
// server, which turns it back into a load from its own list.
int SistemaFrete::IndiceDaCarga(const CargaInfo* carga) const {
    for (size_t i = 0; i < cargas.size(); ++i)
        if (carga && cargas[i].get() == carga) return int(i);
    return -1;
}

void SistemaFrete::SelecionarFrete(Frete frete) {
    if (emFrete || !frete.carga || !frete.destino) return;  // one job at a time
    Mostrar(painelSelecionarFrete, false);
    // The offer is moved into freteAtual, so from here on the code reads it through f and no
    // longer through frete.
    freteAtual = std::make_shared<Frete>(std::move(frete));
    emFrete = true;
    // This reads emFrete and freteAtual, so it has to come after both are set.
    AtualizarBotaoSalvar();
    const Frete& f = *freteAtual;
    Transform* chegada = f.destino->pontoFinish.get();
    if (SetMiniMap* gps = gpsMiniMap.get(); gps && chegada) gps->AtivarRota(true, chegada);
    CriarMarcadorDestino(*f.destino);
    CarregarCarga(*f.carga);
    AbrirPainelTrabalho(f);
}

void SistemaFrete::CriarMarcadorDestino(const PontoFrete& destino) {
    Transform* chegada = destino.pontoFinish.get();
    if (!modeloIconeDestino || !chegada) return;
    GameObject* marcador =
        world().Instantiate(modeloIconeDestino, chegada->position(), QuaternionIdentity());
    marcador->name = "Destino_" + destino.nome;
    TornarGatilho(*marcador);
    auto* gatilho = marcador->GetComponent<TriggerFrete>();
    if (!gatilho) gatilho = marcador->AddComponent<TriggerFrete>();
    // A destination marker carries no depot, because ChegouNoDestino works from freteAtual alone.
    gatilho->Init(this, true, nullptr);
    // Finalizar destroys the marker through this reference when the job is paid.
    iconeDestinoAtual = marcador;
}

void SistemaFrete::CarregarCarga(const CargaInfo& carga) {
    const TipoCaminhao tipo = carga.tipoPermitido;
    if (tipo != TipoCaminhao::Reboque && tipo != TipoCaminhao::CarroReboque) {
        // The load shows inside the vehicle's body; a body without it just runs empty.
        GameObject* veiculo = world().FindWithTag(names::kTruck);
        if (!veiculo) return;
        if (Transform* carregamento =
                FindDeepChild(&veiculo->transform(), carga.nomeObjetoInterno)) {
            carregamento->gameObject().SetActive(true);
            // Remembered so that Finalizar can hide the load again after delivery.
            cargaAtual = &carregamento->gameObject();
        }
        return;
    }
    // The trailer appears at the depot the job starts from. Without a depot or a trailer spot the
    // job goes on with no trailer.
    Transform* vaga = origemAtual ? origemAtual->pontoSpawnTrailer.get() : nullptr;
    if (!vaga) return;
    const Vector3 pos = vaga->position();
    const Quaternion rot = vaga->rotation();
    if (!modoOnline) {
        if (carga.modeloReboque)
            trailerInstanciado = world().Instantiate(carga.modeloReboque, pos, rot);
        return;
    }
    net::NetworkManager* nm = GerenteOnline();
    if (!nm) return;
    if (nm->IsServer()) {
        // The server call needs the shared pointer and only a reference is at hand, so the load is
        // found again in the list by its address. A load that isn't listed gets no trailer.
        int indice = IndiceDaCarga(&carga);
        if (indice >= 0)
            SpawnTrailerNetwork_Server(cargas[size_t(indice)], pos, rot, nm->LocalClientId());
    } else if (IsSpawned()) {
        SpawnTrailerServerRpc(IndiceDaCarga(&carga), pos, rot);
    }
}

// The depot and the load are used without a check, so callers must pass a job that has both.
// SelecionarFrete refuses an offer lacking either, and LerSave rejects a running record that
// points to an empty slot.
void SistemaFrete::AbrirPainelTrabalho(const Frete& f) {
    if (Text* t = textoTrabalhoAtual.get()) t->text = "Trabalho atual:";
    if (Text* t = textoDestinoAtual.get()) t->text = "Destino: " + f.destino->nome;
    if (Text* t = textoValorAtual.get()) t->text = "Valor: R$" + std::to_string(f.recompensa);
    if (Image* i = iconeCargaAtual.get()) i->texture = f.carga->icone.Textura();
    Mostrar(painelTrabalhoAtual, true);
}

// [SECTION] Arrival and delivery

void SistemaFrete::ChegouNoDestino() {
    // Arrival only opens the delivery panel. The job stays open, and can still be saved, until one
    // of the Finalizar methods pays it.
    if (!emFrete || !freteAtual) return;
    if (Text* t = textoRecompensa.get())
        t->text = "Recompensa: R$" + std::to_string(freteAtual->recompensa);
    Mostrar(painelEntrega, true);
    if (Button* dobrar = btnDobrarValor.get()) dobrar->interactable = AdManager::IsRewardedReady();
}

void SistemaFrete::FinalizarFrete() {
    if (emFrete && freteAtual) Finalizar(freteAtual->recompensa);
}

void SistemaFrete::FinalizarFreteDobrado() {
    // A job worth 1200 pays 2400 here; the stored reward itself isn't changed.
    if (emFrete && freteAtual) Finalizar(freteAtual->recompensa * 2);
}

void SistemaFrete::DobrarRecompensaAds() {
    if (!emFrete || !freteAtual) return;
    // The reward comes later, on the main thread; by then the job may have been collected.
    AdManager::ShowRewarded([self = Ref<SistemaFrete>(this)] {
        if (SistemaFrete* s = self.get()) s->FinalizarFreteDobrado();
    });
}

void SistemaFrete::Finalizar(int valor) {
    if (!dinheiroManager) dinheiroManager = DinheiroManager::Instance.get();
    DinheiroManager* ledger = dinheiroManager.get();
    if (!ledger) {
        // Ending the job here would lose its pay: it stays open until a ledger exists.
        Log::Error("SistemaFrete: no money ledger in the scene; the job of " +
                   std::to_string(valor) + " stays open");
        return;
    }
    // Payment comes before the clean-up, and clearing emFrete and freteAtual below is what stops a
    // second click from paying the same job again.
    ledger->Adicionar(float(valor), "Recebido");
    Mostrar(painelEntrega, false);
    if (GameObject* carga = cargaAtual.get()) carga->SetActive(false);
    cargaAtual.reset();
    if (GameObject* marcador = iconeDestinoAtual.get()) world().Destroy(marcador);
    iconeDestinoAtual.reset();
    RemoverTrailer();
    emFrete = false;
    freteAtual.reset();
    if (SetMiniMap* gps = gpsMiniMap.get()) gps->EncerrarRotas();
    Mostrar(painelTrabalhoAtual, false);
    // The record has to go before AtualizarBotaoCarregar runs, because that method reads it to
    // decide whether the load button shows.
    Prefs().DeleteKey(CHAVE_SAVE);
    Prefs().Save();
    AtualizarBotaoCarregar();
    AtualizarBotaoSalvar();
}

void SistemaFrete::AtualizarBotaoSalvar() {
    // The button shows under the same two conditions SalvarFrete checks, so it is hidden whenever
    // saving would do nothing.
    if (Button* b = btnSalvarFrete.get()) b->gameObject().SetActive(emFrete && freteAtual);
}

}  // namespace boleia
