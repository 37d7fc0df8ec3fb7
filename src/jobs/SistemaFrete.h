// SistemaFrete: the freight jobs of one game scene — depots and cargo kinds, the offers a depot
// makes for the vehicle that stops in its marker, the running job from loading to delivery,
// and (online) the host's one trailer per player.
//
// The flow: a vehicle tagged "Truck" enters a depot marker (TriggerFrete) -> PerguntarFretes
// waits until it has stopped -> the question panel -> AbrirSelecaoFrete -> GerarFretes and
// AtualizarListaFretes fill the offer list -> SelecionarFrete loads the cargo, routes the GPS
// and places the destination marker -> ChegouNoDestino opens the delivery panel ->
// FinalizarFrete (or FinalizarFreteDobrado after a rewarded ad) pays into the ledger.
// SalvarFrete writes the running job under "FRETE_SAVE"; with the same vehicle in a later scene
// the restore panel offers CarregarFrete, which puts vehicle, route, marker and load back.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/TruckTypes.h"
#include "economy/DinheiroManager.h"
#include "jobs/FreteSaveData.h"
#include "jobs/SetMiniMap.h"
#include "platform/net/network_behaviour.h"
#include "platform/net/network_object.h"
#include "platform/physics/physics.h"
#include "platform/render/image.h"
#include "platform/ui/ui.h"

namespace boleia {

namespace render {
class Texture;
}

// What the freight system asks the ride system; the ride behaviour implements it.
class CorridaEmAndamento {
public:
    virtual ~CorridaEmAndamento() = default;
    virtual bool EstaEmCorrida() const = 0;
};

class SistemaFrete : public net::NetworkBehaviour {
public:
    using TipoCaminhao = boleia::TipoCaminhao;
    using TiposPermitidos = boleia::TiposPermitidos;

    // Stored as ints in saved jobs and network calls: the values never change.
    enum class TipoCarga : int {
        Graos = 0,
        Verdura = 1,
        Carne = 2,
        Bebidas = 3,
        Madeira = 4,
        Cacamba = 5,
        Passageiros = 6,
        Caixas = 7,
    };
    static constexpr int kTipoCargaCount = 8;

    // Bit n stands for TipoCarga value n.
    enum class TiposCargaPermitidos : int {
        Nenhum = 0,
        Graos = 1,
        Verdura = 2,
        Carne = 4,
        Bebidas = 8,
        Madeira = 16,
        Cacamba = 32,
        Passageiros = 64,
        Caixas = 128,
        Todos = 255,
    };
    static constexpr bool Contem(TiposCargaPermitidos set, TipoCarga tipo) {
        return (int(set) & (1 << int(tipo))) != 0;
    }

    // A cargo's picture: the pixels, uploaded to a texture the first time a window shows it.
    struct Icone {
        std::shared_ptr<const render::Image> imagem;
        std::shared_ptr<render::Texture> Textura() const;  // null without a window
        explicit operator bool() const { return imagem && imagem->Valid(); }
        // Inspected as its size in pixels (0 x 0 without a picture).
        void VisitFields(FieldVisitor& visitor) const {
            visitor.Field("width", Reflect(*this ? imagem->width : 0));
            visitor.Field("height", Reflect(*this ? imagem->height : 0));
        }

    private:
        mutable std::shared_ptr<render::Texture> textura_;
    };

    // A depot. Its position in pontosDeFrete is its number.
    struct PontoFrete {
        std::string nome;
        std::string cidade;
        Ref<Transform> pontoStart;         // entry marker; offers are measured from here
        Ref<Transform> pontoFinish;        // destination marker and GPS target
        Ref<Transform> pontoSpawnTrailer;  // where a job's trailer is placed
        TiposPermitidos tiposPermitidos = TiposPermitidos::Todos;
        TiposCargaPermitidos Envia = TiposCargaPermitidos::Todos;
        TiposCargaPermitidos Recebe = TiposCargaPermitidos::Todos;
        std::vector<int> conexoesProibidas;  // depots (by number) this one never sends to
        BOLEIA_RECORD(nome, cidade, pontoStart, pontoFinish, pontoSpawnTrailer, tiposPermitidos,
                      Envia, Recebe, conexoesProibidas)
    };

    // A cargo kind. Its position in cargas is its number (network calls, saved jobs).
    struct CargaInfo {
        std::string nome;
        Icone icone;
        float peso = 0;  // tonnes
        TipoCaminhao tipoPermitido = TipoCaminhao::Reboque;
        TipoCarga tipoCarga = TipoCarga::Graos;
        Prefab modeloReboque;           // for Reboque and CarroReboque cargo
        std::string nomeObjetoInterno;  // for the others: the load object inside the vehicle
        BOLEIA_RECORD(nome, icone, peso, tipoPermitido, tipoCarga, modeloReboque, nomeObjetoInterno)
    };

    // One offer, and the running job.
    struct Frete {
        std::shared_ptr<CargaInfo> carga;
        std::shared_ptr<PontoFrete> destino;
        int recompensa = 0;   // whole reais
        float distancia = 0;  // scene units, origin's pontoStart to destination's pontoFinish
        BOLEIA_RECORD(carga, destino, recompensa, distancia)
    };

    // [SECTION] Offers
    std::vector<std::shared_ptr<PontoFrete>> pontosDeFrete;
    std::vector<std::shared_ptr<CargaInfo>> cargas;  // an empty entry is skipped
    float valorPorToneladaPorKm = 0.45f;
    float escalaMapa = 100;
    int fretesPorPagina = 5;
    std::vector<Frete> fretesGerados;
    TipoCaminhao tipoDoCaminhao = TipoCaminhao::Reboque;
    std::shared_ptr<PontoFrete> origemAtual;
    Ref<Transform> contentFretes;
    Prefab botaoFreteModelo;  // children "Nome", "Destino", "Distancia", "Valor", "Peso", "Icone"
    Ref<GameObject> painelSelecionarFrete;
    Ref<GameObject> painelSemFrete;
    Ref<Text> textoErro;

    // [SECTION] Job
    bool modoOnline = true;          // off at creation when there is no network manager
    Ref<Behaviour> sistemaCorridas;  // a CorridaEmAndamento; none when rides are not in play
    Ref<SetMiniMap> gpsMiniMap;
    Ref<DinheiroManager> dinheiroManager;
    Prefab modeloIconeOrigem, modeloIconeDestino;
    float velocidadeParaAbrir = 0.2f;
    bool emFrete = false;
    std::shared_ptr<Frete> freteAtual;
    Ref<GameObject> iconeDestinoAtual;
    Ref<GameObject> trailerInstanciado;
    Ref<GameObject> cargaAtual;
    std::map<uint64_t, Ref<net::NetworkObject>> trailerPorCliente;  // host only
    bool esperandoAbrirPainel = false;
    Ref<Rigidbody> rbTruckAtual;
    std::shared_ptr<PontoFrete> pontoTemp;
    Ref<GameObject> caminhaoTemp;
    std::shared_ptr<PontoFrete> origemPergunta;
    Ref<GameObject> caminhaoPergunta;
    Ref<GameObject> painelConfirmarFretes;
    Ref<Button> btnVerFretes, btnCancelarFretes, btnAtualizarFretes;
    Ref<GameObject> painelTrabalhoAtual;
    Ref<Text> textoTrabalhoAtual, textoDestinoAtual, textoValorAtual;
    Ref<Image> iconeCargaAtual;
    Ref<GameObject> painelEntrega;
    Ref<Text> textoRecompensa;
    Ref<Button> btnDobrarValor;
    Ref<Button> btnSalvarFrete;
    Ref<GameObject> painelCarregarFrete;
    Ref<Button> btnCarregarFrete;

    static constexpr const char* CHAVE_SAVE = "FRETE_SAVE";

    // [SECTION] Offers (SistemaFreteOfertas.cpp)
    static bool PodeLevarCarga(TipoCaminhao tipoVeiculo, const CargaInfo* carga);
    void AbrirSelecaoFrete(std::shared_ptr<PontoFrete> origem, GameObject* caminhaoGO);
    void GerarFretes(const std::shared_ptr<PontoFrete>& origem);
    void AtualizarListaFretes();
    void LimparFretes();
    // The pay of `distancia` scene units with `peso` tonnes: single precision, halves to even.
    static int CalcularRecompensa(float distancia, float escalaMapa, float peso,
                                  float valorPorToneladaPorKm);

    // [SECTION] Job (SistemaFreteTrabalho.cpp)
    bool EmCorridaUber() const;
    void PerguntarFretes(std::shared_ptr<PontoFrete> origem, GameObject* caminhao);
    void ConfirmarVerFretes();  // the question's yes
    void CancelarVerFretes();   // the question's no
    // A vehicle left a marker: ends the wait; a depot marker also closes the list and question.
    void SaiuDoMarcador(bool ehDestino);
    void SelecionarFrete(Frete frete);
    void ChegouNoDestino();
    void FinalizarFrete();
    void FinalizarFreteDobrado();
    void DobrarRecompensaAds();
    void AtualizarBotaoSalvar();
    // Depth-first below `parent`; walks the whole subtree when the name is not there.
    static Transform* FindDeepChild(Transform* parent, const std::string& name);
    // The positions in pontosDeFrete / cargas, -1 when not listed.
    int IndiceDoPonto(const PontoFrete* ponto) const;
    int IndiceDaCarga(const CargaInfo* carga) const;

    // [SECTION] Save and restore (SistemaFreteSave.cpp)
    void SalvarFrete();
    void CarregarFrete();
    void AtualizarBotaoCarregar();
    Routine SpawnTrailerComDelay(FreteSaveData save, std::shared_ptr<CargaInfo> carga);
    // The record under "FRETE_SAVE" when it reads and names depots and cargo of the lists;
    // otherwise false, with a log line saying why (a missing or empty record logs nothing).
    bool LerSave(FreteSaveData& out) const;
    // Where a saved vehicle goes back to: `pos`, raised onto the ground when it lies below it.
    static Vector3 PosicaoSobreOChao(const Vector3& pos, const GameObject* ignorar);

    // [SECTION] Network (SistemaFreteRede.cpp)
    void SpawnTrailerNetwork_Server(const std::shared_ptr<CargaInfo>& carga,
                                    const Vector3& position, const Quaternion& rotation,
                                    uint64_t clientId);
    net::ServerRpc<int, Vector3, Quaternion> SpawnTrailerServerRpc{
        this, &SistemaFrete::OnSpawnTrailerServerRpc, net::RequireOwnership::No};
    net::ServerRpc<> DespawnTrailerServerRpc{this, &SistemaFrete::OnDespawnTrailerServerRpc,
                                             net::RequireOwnership::No};

    // [SECTION] Hooks
    void Awake() override;
    void Start() override;
    void Update() override;
    BOLEIA_FIELDS(SistemaFrete, pontosDeFrete, cargas, valorPorToneladaPorKm, escalaMapa,
                  fretesPorPagina, fretesGerados, tipoDoCaminhao, origemAtual, contentFretes,
                  botaoFreteModelo, painelSelecionarFrete, painelSemFrete, textoErro, modoOnline,
                  sistemaCorridas, gpsMiniMap, dinheiroManager, modeloIconeOrigem,
                  modeloIconeDestino, velocidadeParaAbrir, emFrete, freteAtual, iconeDestinoAtual,
                  trailerInstanciado, cargaAtual, trailerPorCliente, esperandoAbrirPainel,
                  rbTruckAtual, pontoTemp, caminhaoTemp, origemPergunta, caminhaoPergunta,
                  painelConfirmarFretes, btnVerFretes, btnCancelarFretes, btnAtualizarFretes,
                  painelTrabalhoAtual, textoTrabalhoAtual, textoDestinoAtual, textoValorAtual,
                  iconeCargaAtual, painelEntrega, textoRecompensa, btnDobrarValor, btnSalvarFrete,
                  painelCarregarFrete, btnCarregarFrete)

private:
    Routine Iniciar();
    void CriarMarcadoresDeOrigem();
    void MostrarSemFrete(const char* mensagem);
    void CriarBotaoFrete(const Frete& frete);
    void CarregarCarga(const CargaInfo& carga);
    void CriarMarcadorDestino(const PontoFrete& destino);
    void AbrirPainelTrabalho(const Frete& frete);
    void Finalizar(int valor);
    void RemoverTrailer();
    net::NetworkManager* GerenteOnline() const;  // the listening manager in online mode
    void OnSpawnTrailerServerRpc(int cargaIndex, Vector3 spawnPos, Quaternion spawnRot,
                                 const net::ServerRpcParams& params);
    void OnDespawnTrailerServerRpc(const net::ServerRpcParams& params);
    void DespawnTrailerDe(uint64_t clientId);
};

}  // namespace boleia
