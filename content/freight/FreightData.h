// The freight data of content/data/freight.json: the depots (a name and the vehicle and cargo
// kinds each serves, sends and receives, by map depot site) and the cargo kinds (weight in
// tonnes, the vehicle kind that carries it, its trailer or the load object inside the body).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "content/vehicles/VehicleModels.h"
#include "jobs/SistemaFrete.h"

namespace boleia::content {

struct CargoTrailerData {
    std::string templateFile;  // content/data/vehicles/<file>.json, a trailer
    TrailerBody body = TrailerBody::Bau;
};

struct CargoData {
    std::string nome;
    float peso = 0;  // tonnes
    TipoCaminhao tipoPermitido = TipoCaminhao::Reboque;
    SistemaFrete::TipoCarga tipoCarga = SistemaFrete::TipoCarga::Graos;
    std::optional<CargoTrailerData> reboque;  // Reboque and CarroReboque cargo
    std::string nomeObjetoInterno;            // the other kinds
};

struct FreightDepotData {
    std::string site;  // the map's depot site id ("sao_paulo_1")
    std::string nome;
    TiposPermitidos tiposPermitidos = TiposPermitidos::Todos;
    SistemaFrete::TiposCargaPermitidos envia = SistemaFrete::TiposCargaPermitidos::Todos;
    SistemaFrete::TiposCargaPermitidos recebe = SistemaFrete::TiposCargaPermitidos::Todos;
    std::vector<std::string> conexoesProibidas;  // sites this depot never sends to
};

struct FreightData {
    float valorPorToneladaPorKm = 0.45f;
    float escalaMapa = 100;
    int fretesPorPagina = 5;
    std::vector<FreightDepotData> depots;
    std::vector<CargoData> cargas;
};

// "Graos" ... "Caixas" as SistemaFrete::TipoCarga spells them.
std::optional<SistemaFrete::TipoCarga> ParseTipoCarga(const std::string& name);
const char* NomeTipoCarga(SistemaFrete::TipoCarga tipo);

// Parses the JSON text of `fileName`; false with a message naming the file and the entry
// ("freight.json: cargas[2] \"Milho\": ...") on bad input, `out` left as it was.
bool ParseFreightData(const std::string& text, const std::string& fileName, FreightData& out,
                      std::string& error);
bool LoadFreightData(const std::string& path, FreightData& out, std::string& error);
std::string DefaultFreightPath();  // content/data/freight.json

}  // namespace boleia::content
