// SistemaFrete, offers: which cargo a vehicle may carry, generating and pricing a depot's
// offers, and the random page of them on the offer list.
#include <algorithm>
#include <cmath>

#include "jobs/SistemaFrete.h"
#include "platform/format/format.h"
#include "platform/render/texture.h"

namespace boleia {

// Turns a stop at a depot into priced offers and a page of buttons. AbrirSelecaoFrete checks that
// a job may start and records the depot and vehicle type; GerarFretes needs that type and fills
// fretesGerados. AtualizarListaFretes draws a random page from that list without generating it
// again, so it can be called repeatedly for other picks. A click hands the button's own copy of
// the offer to SelecionarFrete.
std::shared_ptr<render::Texture> SistemaFrete::Icone::Textura() const {
    // Only a texture that was really made is kept; after a null result the next call tries again.
    if (!textura_ && imagem && imagem->Valid())
        textura_ = render::Texture::FromImage(*imagem, nullptr);  // null without a window
    return textura_;
}

// The rule is one-way: a Carro takes Carro and CarroReboque cargo, but a CarroReboque does not
// take Carro cargo.
bool SistemaFrete::PodeLevarCarga(TipoCaminhao tipoVeiculo, const CargaInfo* carga) {
    if (!carga) return false;
    if (tipoVeiculo == carga->tipoPermitido) return true;
    // A plain car may pull a car trailer.
    return (tipoVeiculo == TipoCaminhao::Carro || tipoVeiculo == TipoCaminhao::CarroReboque) &&
           carga->tipoPermitido == TipoCaminhao::CarroReboque;
}

// For 2000 units, a scale of 100, 20 tonnes and a value of 0.45: 2 * 100 = 200, times 20 = 4000,
// times 0.45 = 1800.
int SistemaFrete::CalcularRecompensa(float distancia, float escala, float peso, float valor) {
    // Single precision, in this order: the same inputs must always give the same pay.
    float bruto = distancia / 1000.f;
    bruto = bruto * escala;
    bruto = bruto * peso;
    bruto = bruto * valor;
    return RoundToInt(bruto);
}

void SistemaFrete::MostrarSemFrete(const char* mensagem) {
    if (Text* t = textoErro.get()) t->text = mensagem;
    if (GameObject* p = painelSemFrete.get()) p->SetActive(true);
}

void SistemaFrete::AbrirSelecaoFrete(std::shared_ptr<PontoFrete> origem, GameObject* caminhaoGO) {
    // A running freight ends the call silently, while a running ride gets a message.
    if (emFrete) return;
    if (EmCorridaUber()) {
        MostrarSemFrete("Finalize a corrida de passageiro primeiro.");
        return;
    }
    if (!origem) return;
    origemAtual = origem;
    // Runs before the checks below, so a refusal does not leave another depot's buttons in the
    // list.
    LimparFretes();
    // GerarFretes reads this field rather than taking a parameter, so it must be set first.
    tipoDoCaminhao = TipoCaminhaoInfo::TipoDe(caminhaoGO);
    if (!Permite(origem->tiposPermitidos, tipoDoCaminhao)) {
        MostrarSemFrete("Nenhum frete disponível para este veículo neste local.");
        return;
    }
    GerarFretes(origem);
    if (fretesGerados.empty()) {
        MostrarSemFrete("Nenhum frete disponível neste local.");
        return;
    }
    AtualizarListaFretes();
}

// Builds one offer for each allowed pair of cargo and destination: two suitable cargoes and three
// open depots give up to six. Each offer shares ownership of its cargo and depot.
void SistemaFrete::GerarFretes(const std::shared_ptr<PontoFrete>& origem) {
    fretesGerados.clear();
    if (!origem) return;
    for (const std::shared_ptr<CargaInfo>& carga : cargas) {
        if (!carga || !PodeLevarCarga(tipoDoCaminhao, carga.get())) continue;
        if (!Contem(origem->Envia, carga->tipoCarga)) continue;
        for (size_t i = 0; i < pontosDeFrete.size(); ++i) {
            const std::shared_ptr<PontoFrete>& destino = pontosDeFrete[i];
            if (!destino || destino == origem) continue;
            const auto& proibidas = origem->conexoesProibidas;
            // Bans name depots by position, so reordering pontosDeFrete changes their meaning.
            // Only the origin's list is read: a ban from depot 0 to depot 2 does not stop offers
            // from 2 to 0.
            if (std::find(proibidas.begin(), proibidas.end(), int(i)) != proibidas.end()) continue;
            if (!Contem(destino->Recebe, carga->tipoCarga)) continue;
            // A depot without its points cannot be priced: the scene must give both.
            if (!origem->pontoStart || !destino->pontoFinish) continue;
            Frete f;
            f.carga = carga;
            f.destino = destino;
            f.distancia =
                glm::distance(origem->pontoStart->position(), destino->pontoFinish->position());
            f.recompensa =
                CalcularRecompensa(f.distancia, escalaMapa, carga->peso, valorPorToneladaPorKm);
            fretesGerados.push_back(std::move(f));
        }
    }
}

void SistemaFrete::LimparFretes() {
    Transform* content = contentFretes.get();
    if (!content) return;
    // Destroy waits for the frame's end: the old buttons also leave the list at once, so a
    // fresh page numbers its buttons from "#0" again.
    std::vector<Transform*> old = content->children();
    // Walks a copy, because SetParent takes each child out of the list being emptied.
    for (Transform* child : old) {
        child->gameObject().SetActive(false);
        child->SetParent(nullptr, false);
        world().Destroy(&child->gameObject());
    }
}

void SistemaFrete::AtualizarListaFretes() {
    LimparFretes();
    if (fretesGerados.empty()) {
        MostrarSemFrete("Nenhum frete disponível neste local.");
        return;
    }
    // These pointers go into fretesGerados, which must not change until the loop below is done.
    std::vector<const Frete*> restantes;
    for (const Frete& f : fretesGerados) restantes.push_back(&f);
    // A negative page size counts as zero, and a short list limits the page: five per page with
    // three offers gives three buttons.
    const size_t quantos = std::min(size_t(std::max(0, fretesPorPagina)), restantes.size());
    for (size_t n = 0; n < quantos; ++n) {
        int at = world().random().Range(0, int(restantes.size()));
        const Frete* f = restantes[size_t(at)];
        // Removing the drawn entry keeps an offer from appearing twice on one page.
        restantes.erase(restantes.begin() + at);
        CriarBotaoFrete(*f);
    }
    if (GameObject* p = painelSelecionarFrete.get()) p->SetActive(true);
}

void SistemaFrete::CriarBotaoFrete(const Frete& frete) {
    if (!botaoFreteModelo || !contentFretes) return;
    GameObject* botao = world().Instantiate(botaoFreteModelo, contentFretes.get());
    botao->name.assign(1, '#');  // not = "#" + ...: GCC 12 warns falsely (-Wrestrict) on that
    // The new button is already counted among the children, so the first one becomes "#0".
    botao->name += std::to_string(contentFretes->childCount() - 1);
    auto texto = [&](const char* filho, const std::string& valor) {
        // A model without one of the named children, or without a Text on it, just leaves that
        // value out.
        if (Transform* t = botao->transform().Find(filho))
            if (auto* text = t->gameObject().GetComponent<Text>()) text->text = valor;
    };
    // carga and destino are used without a test; GerarFretes adds only offers that have both.
    const CargaInfo& carga = *frete.carga;
    texto("Nome", "Carga: " + carga.nome);
    texto("Destino", "Destino: " + frete.destino->nome + " (" + frete.destino->cidade + ")");
    // Shown with the same scale as the pay: 1250 units at a scale of 100 read 125.0 km.
    texto("Distancia", Format("{0:F1} km", frete.distancia / 1000.f * escalaMapa));
    texto("Valor", Format("R$ {0:N0}", frete.recompensa));
    texto("Peso", Format("Peso: {0} t", carga.peso));
    if (Transform* t = botao->transform().Find("Icone"))
        if (auto* image = t->gameObject().GetComponent<Image>(); image && carga.icone)
            image->texture = carga.icone.Textura();
    if (auto* button = botao->GetComponent<Button>())
        button->onClick.Subscribe(this, [self = Ref<SistemaFrete>(this), frete] {
            if (SistemaFrete* s = self.get()) s->SelecionarFrete(frete);
        });
}

}  // namespace boleia
