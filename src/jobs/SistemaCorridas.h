// SistemaCorridas: passenger rides for a player driving a car. The ride screen starts a search;
// after a random wait a ride is offered from a ride point near the vehicle to a distant one,
// priced by the whole straight-line way (to the pick-up and the ride). Accepting places the
// waiting passenger at the kerb; stopping next to it seats the passenger at the car's
// "PassengerPivot", the GPS leads to the destination, and stopping there opens the payment.
// After payment the next search starts by itself. Rides and freight jobs exclude each other.
//
// The flow: AbrirPainelCorridas -> IniciarBuscaNovaCorrida -> AtualizarBuscaNovaCorrida (each
// frame) -> GerarNovaOferta -> FinalizarBuscaComOferta + AtualizarUIOferta ->
// AceitarCorridaOfertada -> AceitarCorrida (SpawnPassageiro) -> PassageiroEntrou ->
// MostrarPainelFinalizar -> ReceberPagamento -> FinalizarCorrida -> IniciarBuscaNovaCorrida.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "economy/DinheiroManager.h"
#include "jobs/SetMiniMap.h"
#include "jobs/SistemaFrete.h"
#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace boleia {

class SistemaCorridas : public Behaviour, public CorridaEmAndamento {
public:
    // A ride point, where rides start and end.
    struct PontoCorrida {
        std::string nome;              // shown to the player
        Ref<Transform> pontoColeta;    // the marker's place; distances are measured to it
        Ref<Transform> pontoSpawnNPC;  // where the waiting passenger stands, facing the street
        BOLEIA_RECORD(nome, pontoColeta, pontoSpawnNPC)
    };

    // An offer, and the running ride.
    struct Corrida {
        std::shared_ptr<PontoCorrida> coleta;
        std::shared_ptr<PontoCorrida> destinoPonto;
        Ref<Transform> destino;        // destinoPonto's pontoColeta
        int recompensa = 0;            // whole reais
        float distanciaAteColeta = 0;  // scene units, vehicle (when offered) to pick-up
        float distanciaCorrida = 0;    // scene units, pick-up to destination
        std::string nomePassageiro;
        bool passageiroMasculino = false;
        BOLEIA_RECORD(coleta, destinoPonto, destino, recompensa, distanciaAteColeta,
                      distanciaCorrida, nomePassageiro, passageiroMasculino)
    };

    // [SECTION] Passengers
    std::vector<Prefab> npcsHomens, npcsMulheres;
    std::vector<std::string> nomesHomens{"Carlos", "João",    "Pedro", "Lucas",  "Mateus", "André",
                                         "Rafael", "Gabriel", "Bruno", "Felipe", "Thiago"};
    std::vector<std::string> nomesMulheres{"Ana",     "Julia",    "Mariana", "Fernanda", "Camila",
                                           "Larissa", "Patricia", "Amanda",  "Beatriz"};

    // [SECTION] Scene
    Prefab iconeColetaModelo, iconeDestinoModelo;
    Ref<Transform> playerTruck;  // the "Truck", looked up when missing
    Ref<SetMiniMap> gpsMiniMap;
    Ref<DinheiroManager> dinheiroManager;
    std::vector<std::shared_ptr<PontoCorrida>> pontosCorrida;
    Ref<SistemaFrete> sistemaFrete;

    // [SECTION] Tuning
    float raioBusca = 2000;
    float valorPorKm = 2;
    float escalaMapa = 100;
    float distanciaPickup = 8;
    float distanciaDropoff = 8;
    float distanciaMinimaEntrePontos = 100;
    float velocidadeMaximaParaEntrar = 0.5f;
    float tempoMinBuscarCorrida = 4, tempoMaxBuscarCorrida = 8;
    float distanciaParaRebuscar = 80;

    // [SECTION] Panels (each optional)
    Ref<GameObject> painelCorridas;
    Ref<GameObject> painelBuscandoCorrida;
    Ref<Text> textoBuscandoCorrida;
    Ref<GameObject> painelOfertaCorrida;
    Ref<Text> textoNomePassageiroOferta, textoColetaOferta, textoDestinoOferta, textoValorOferta,
        textoDeslocamentoOferta, textoDistanciaCorridaOferta, textoDistanciaTotalOferta;
    Ref<Button> btnAceitar, btnRecusar;
    Ref<GameObject> painelTrabalhoAtual;
    Ref<Text> textoDestinoAtual, textoValorAtual, textoStatusAtual;
    Ref<GameObject> painelFinalizarViagem;
    Ref<Text> textoFinalizarValor;
    Ref<Button> btnReceberPagamento;
    Ref<GameObject> painelVeiculoIncompativel;
    Ref<Text> textoVeiculoIncompativel;

    // [SECTION] Run-time state
    std::shared_ptr<Corrida> corridaOfertada;
    std::shared_ptr<Corrida> corridaAtual;
    bool indoBuscarPassageiro = false;
    bool comPassageiro = false;
    bool aguardandoPagamento = false;
    bool buscandoNovaCorrida = false;
    float tempoParaNovaBusca = 0;
    Vector3 posicaoInicioBusca{0};
    Ref<GameObject> npcAtual;
    Ref<GameObject> iconeColetaAtual, iconeDestinoAtual;

    // [SECTION] Operations
    bool EstaEmCorrida() const override { return bool(corridaAtual); }
    bool EmFrete() const;
    bool VeiculoEhCarro();
    void AbrirPainelCorridas();
    void FecharPainelCorridas();
    void IniciarBuscaNovaCorrida();
    // The offer for the vehicle where it stands now; null when none can be made.
    std::shared_ptr<Corrida> GerarNovaOferta();
    void AtualizarBuscaNovaCorrida();
    void FinalizarBuscaComOferta(std::shared_ptr<Corrida> oferta);
    void AtualizarUIOferta();
    void AceitarCorridaOfertada();
    void RecusarCorridaOfertada();
    void AceitarCorrida(std::shared_ptr<Corrida> corrida);
    void SpawnPassageiro();
    Transform* EncontrarPivotPassageiro();
    void PassageiroEntrou();
    void MostrarPainelFinalizar();
    void ReceberPagamento();
    void FinalizarCorrida();
    // (ate + corrida) / 1000 x escala x valorPorKm in single precision, halves to even.
    static int CalcularRecompensa(float distanciaAteColeta, float distanciaCorrida,
                                  float escalaMapa, float valorPorKm);

    // [SECTION] Hooks
    void Start() override;
    void Update() override;

    BOLEIA_FIELDS(SistemaCorridas, npcsHomens, npcsMulheres, nomesHomens, nomesMulheres,
                  iconeColetaModelo, iconeDestinoModelo, playerTruck, gpsMiniMap, dinheiroManager,
                  pontosCorrida, sistemaFrete, raioBusca, valorPorKm, escalaMapa, distanciaPickup,
                  distanciaDropoff, distanciaMinimaEntrePontos, velocidadeMaximaParaEntrar,
                  tempoMinBuscarCorrida, tempoMaxBuscarCorrida, distanciaParaRebuscar,
                  painelCorridas, painelBuscandoCorrida, textoBuscandoCorrida, painelOfertaCorrida,
                  textoNomePassageiroOferta, textoColetaOferta, textoDestinoOferta,
                  textoValorOferta, textoDeslocamentoOferta, textoDistanciaCorridaOferta,
                  textoDistanciaTotalOferta, btnAceitar, btnRecusar, painelTrabalhoAtual,
                  textoDestinoAtual, textoValorAtual, textoStatusAtual, painelFinalizarViagem,
                  textoFinalizarValor, btnReceberPagamento, painelVeiculoIncompativel,
                  textoVeiculoIncompativel, corridaOfertada, corridaAtual, indoBuscarPassageiro,
                  comPassageiro, aguardandoPagamento, buscandoNovaCorrida, tempoParaNovaBusca,
                  posicaoInicioBusca, npcAtual, iconeColetaAtual, iconeDestinoAtual)

private:
    Transform* Veiculo();  // playerTruck, looked up by tag only when missing
    bool DevagarPerto(const Transform& alvo, float distancia);
    void SortearEspera();
    void TrocarMarcador(Ref<GameObject>& marcador, const Prefab& modelo, Transform* onde,
                        const std::string& nome);
    void RemoverMarcadores();
    void MostrarPainelOperacao(bool corrida, bool oferta, bool busca);
};

}  // namespace boleia
