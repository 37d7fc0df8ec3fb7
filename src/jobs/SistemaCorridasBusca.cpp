// SistemaCorridas, before a ride: the ride screen, the search with its random waits, the offer
// and its panel, refusing and accepting.
#include "core/GameNames.h"
#include "core/TruckTypes.h"
#include "jobs/SistemaCorridas.h"
#include "platform/format/format.h"
#include "platform/physics/physics.h"

namespace boleia {

namespace {

// Takes a ride from the opened screen to an accepted offer. AbrirPainelCorridas picks the panel
// that fits the current state and starts a search when nothing is under way. While
// buscandoNovaCorrida is set, Update runs AtualizarBuscaNovaCorrida, which counts a random wait
// down and then asks GerarNovaOferta for a ride. A null result draws another wait; a ride goes to
// FinalizarBuscaComOferta, which ends the search and fills corridaOfertada. Refusing starts a new
// search, and accepting hands the ride to AceitarCorrida.
void Mostrar(const Ref<GameObject>& painel, bool ativo) {
    if (GameObject* p = painel.get()) p->SetActive(ativo);
}

void Escrever(const Ref<Text>& texto, std::string valor) {
    if (Text* t = texto.get()) t->text = std::move(valor);
}

// Clear comes first, so binding a button again still leaves one handler and one call per click.
// The handler keeps a Ref and tests it at click time instead of trusting a raw pointer.
template <class F>
void Ligar(const Ref<Button>& botao, SistemaCorridas* sistema, F acao) {
    Button* b = botao.get();
    if (!b) return;
    b->onClick.Clear();
    b->onClick.Subscribe(sistema, [self = Ref<SistemaCorridas>(sistema), acao] {
        if (SistemaCorridas* s = self.get()) (s->*acao)();
    });
}

}  // namespace

// [SECTION] Set-up

void SistemaCorridas::Start() {
    Ligar(btnAceitar, this, &SistemaCorridas::AceitarCorridaOfertada);
    Ligar(btnRecusar, this, &SistemaCorridas::RecusarCorridaOfertada);
    Ligar(btnReceberPagamento, this, &SistemaCorridas::ReceberPagamento);
    dinheiroManager = DinheiroManager::Instance.get();
    for (const Ref<GameObject>* p :
         {&painelFinalizarViagem, &painelTrabalhoAtual, &painelOfertaCorrida,
          &painelBuscandoCorrida, &painelVeiculoIncompativel})
        Mostrar(*p, false);
}

// Looks the vehicle up by tag only while the cached Ref is empty. The result is null when no
// tagged object is found, so callers must test it.
Transform* SistemaCorridas::Veiculo() {
    if (!playerTruck)
        if (GameObject* truck = world().FindWithTag(names::kTruck))  // scans: only when missing
            playerTruck = &truck->transform();
    return playerTruck.get();
}

bool SistemaCorridas::EmFrete() const {
    const SistemaFrete* frete = sistemaFrete.get();
    return frete && frete->emFrete;
}

// No vehicle, or one without TipoCaminhaoInfo, counts as not being a car, and the ride screen then
// shows the incompatible panel.
bool SistemaCorridas::VeiculoEhCarro() {
    Transform* v = Veiculo();
    if (!v) return false;
    const auto* info = v->gameObject().GetComponent<TipoCaminhaoInfo>();
    return info && (info->tipo == TipoCaminhao::Carro || info->tipo == TipoCaminhao::CarroReboque);
}

// [SECTION] The ride screen

void SistemaCorridas::MostrarPainelOperacao(bool corrida, bool oferta, bool busca) {
    Mostrar(painelTrabalhoAtual, corrida);
    Mostrar(painelOfertaCorrida, oferta);
    Mostrar(painelBuscandoCorrida, busca);
}

void SistemaCorridas::AbrirPainelCorridas() {
    Mostrar(painelCorridas, true);
    const char* motivo = nullptr;
    // The freight test comes first, so its message wins when the vehicle is also of the wrong
    // type.
    if (EmFrete())
        motivo = "Finalize o frete atual para pegar corridas.";
    else if (!VeiculoEhCarro())
        motivo = "Veículo incompatível para corridas.";
    if (motivo) {
        Mostrar(painelVeiculoIncompativel, true);
        Escrever(textoVeiculoIncompativel, motivo);
        MostrarPainelOperacao(false, false, false);
        return;
    }
    Mostrar(painelVeiculoIncompativel, false);
    const bool corrida = bool(corridaAtual);
    // A running ride outranks an offer or a search, so the three panels do not compete for the
    // screen.
    MostrarPainelOperacao(corrida, !corrida && corridaOfertada, !corrida && buscandoNovaCorrida);
    // Only an idle state starts a search; reopening the screen neither restarts a running wait nor
    // throws away a pending offer.
    if (!corrida && !corridaOfertada && !buscandoNovaCorrida) IniciarBuscaNovaCorrida();
}

// Hides the screen only. Search, offer and ride keep their state, and AbrirPainelCorridas shows it
// again later.
void SistemaCorridas::FecharPainelCorridas() {
    Mostrar(painelCorridas, false);
}

// [SECTION] The search

void SistemaCorridas::SortearEspera() {
    tempoParaNovaBusca = world().random().Range(tempoMinBuscarCorrida, tempoMaxBuscarCorrida);
}

void SistemaCorridas::IniciarBuscaNovaCorrida() {
    // Dropping the offer before setting the flag keeps an offer and a search from existing
    // together.
    corridaOfertada.reset();
    buscandoNovaCorrida = true;
    SortearEspera();
    // The reference point for the re-search distance; without a vehicle the previous point stays.
    if (Transform* v = Veiculo()) posicaoInicioBusca = v->position();
    MostrarPainelOperacao(false, false, true);
    Escrever(textoBuscandoCorrida, "Procurando passageiro próximo...");
}

void SistemaCorridas::AtualizarBuscaNovaCorrida() {
    // Measures the straight line from the last reference point, not the road driven. Reaching
    // distanciaParaRebuscar moves that point here and starts a fresh wait, whatever was left of
    // the old one.
    if (Transform* v = Veiculo();
        v && glm::distance(v->position(), posicaoInicioBusca) >= distanciaParaRebuscar) {
        posicaoInicioBusca = v->position();
        SortearEspera();
        Escrever(textoBuscandoCorrida, "Buscando corrida na nova região...");
    }
    tempoParaNovaBusca -= time().deltaTime;
    if (tempoParaNovaBusca > 0) return;
    // Without an offer buscandoNovaCorrida stays set, so the next frame goes on counting the new
    // wait.
    if (std::shared_ptr<Corrida> oferta = GerarNovaOferta()) {
        FinalizarBuscaComOferta(std::move(oferta));
    } else {
        SortearEspera();
        Escrever(textoBuscandoCorrida, "Nenhuma corrida encontrada. Continuando busca...");
    }
}

// The way to the pickup is paid like the ride itself. With 500 and 1500 units, a scale of 100 and
// a value of 2: 2000 / 1000 = 2, times 100 = 200, times 2 = 400.
int SistemaCorridas::CalcularRecompensa(float ate, float corrida, float escala, float valor) {
    // Single precision, in this order: the same ride always pays the same.
    float bruto = ate + corrida;
    bruto = bruto / 1000.f;
    bruto = bruto * escala;
    bruto = bruto * valor;
    return RoundToInt(bruto);
}

// Draws a pickup near the vehicle, then a destination far enough from that pickup. Null means no
// vehicle, too few points, no pickup in range or no destination for the one drawn; no second
// pickup is tried in the same call.
std::shared_ptr<SistemaCorridas::Corrida> SistemaCorridas::GerarNovaOferta() {
    Transform* v = Veiculo();
    if (pontosCorrida.size() < 2 || !v) return nullptr;
    const Vector3 aqui = v->position();
    std::vector<std::shared_ptr<PontoCorrida>> coletas;
    for (const auto& p : pontosCorrida)
        if (p && p->pontoColeta && glm::distance(aqui, p->pontoColeta->position()) <= raioBusca)
            coletas.push_back(p);
    if (coletas.empty()) return nullptr;
    // The result is used as an index, so the upper bound must be exclusive: three pickups give 0,
    // 1 or 2. The empty test above keeps the range from being empty.
    std::shared_ptr<PontoCorrida> coleta =
        coletas[size_t(world().random().Range(0, int(coletas.size())))];
    const Vector3 embarque = coleta->pontoColeta->position();
    std::vector<std::shared_ptr<PontoCorrida>> destinos;
    // The minimum distance counts from the pickup, not from the vehicle, so short rides are ruled
    // out wherever the player is.
    for (const auto& p : pontosCorrida)
        if (p && p != coleta && p->pontoColeta &&
            glm::distance(embarque, p->pontoColeta->position()) >= distanciaMinimaEntrePontos)
            destinos.push_back(p);
    if (destinos.empty()) return nullptr;
    auto corrida = std::make_shared<Corrida>();
    corrida->coleta = coleta;
    corrida->destinoPonto = destinos[size_t(world().random().Range(0, int(destinos.size())))];
    corrida->destino = corrida->destinoPonto->pontoColeta;
    corrida->passageiroMasculino = world().random().value() > 0.5f;
    const std::vector<std::string>& nomes =
        corrida->passageiroMasculino ? nomesHomens : nomesMulheres;
    // Skipped for an empty list, which has no valid index. SpawnPassageiro later looks for a
    // figure with this name.
    if (!nomes.empty())
        corrida->nomePassageiro = nomes[size_t(world().random().Range(0, int(nomes.size())))];
    // Both distances stay in scene units; the map scale is applied when pricing and when showing
    // them.
    corrida->distanciaAteColeta = glm::distance(aqui, embarque);
    corrida->distanciaCorrida = glm::distance(embarque, corrida->destino->position());
    corrida->recompensa = CalcularRecompensa(corrida->distanciaAteColeta, corrida->distanciaCorrida,
                                             escalaMapa, valorPorKm);
    return corrida;
}

void SistemaCorridas::FinalizarBuscaComOferta(std::shared_ptr<Corrida> oferta) {
    // Cleared so that Update stops searching; otherwise a later countdown could replace the offer
    // on show.
    buscandoNovaCorrida = false;
    corridaOfertada = std::move(oferta);
    Mostrar(painelBuscandoCorrida, false);
    Mostrar(painelOfertaCorrida, true);
    AtualizarUIOferta();
}

void SistemaCorridas::AtualizarUIOferta() {
    const Corrida* c = corridaOfertada.get();
    if (!c) return;
    // Scene units to shown kilometres: 250 units at a scale of 100 give 0.25 * 100 = 25.0 km.
    const float ate = c->distanciaAteColeta / 1000.f * escalaMapa;
    const float corrida = c->distanciaCorrida / 1000.f * escalaMapa;
    Escrever(textoNomePassageiroOferta, c->nomePassageiro);
    Escrever(textoColetaOferta, "Em: " + (c->coleta ? c->coleta->nome : std::string()));
    Escrever(textoDestinoOferta,
             "Destino: " + (c->destinoPonto ? c->destinoPonto->nome : std::string()));
    Escrever(textoValorOferta, Format("R$ {0:N0}", c->recompensa));
    Escrever(textoDeslocamentoOferta, Format("{0:F1} km até coleta", ate));
    Escrever(textoDistanciaCorridaOferta, Format("{0:F1} km corrida", corrida));
    // The sum is rounded after adding, so it can differ from the two shown parts: 1.24 and 1.24
    // read as 1.2 and 1.2, but their total as 2.5.
    Escrever(textoDistanciaTotalOferta, Format("{0:F1} km total", ate + corrida));
}

// [SECTION] Refusing and accepting

void SistemaCorridas::RecusarCorridaOfertada() {
    corridaOfertada.reset();
    IniciarBuscaNovaCorrida();
}

void SistemaCorridas::AceitarCorridaOfertada() {
    // A freight that is running blocks the ride but leaves the offer in place.
    if (EmFrete() || !corridaOfertada) return;
    // Ownership passes through this local to corridaAtual, so a ride is never both offered and
    // running, and a second click finds no offer.
    std::shared_ptr<Corrida> oferta = std::move(corridaOfertada);
    corridaOfertada.reset();
    AceitarCorrida(std::move(oferta));
}

}  // namespace boleia
