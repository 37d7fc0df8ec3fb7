// Reading and checking content/data/freight.json.
#include "content/freight/FreightData.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <stdexcept>

namespace boleia::content {

namespace {

using json = nlohmann::json;
using TipoCarga = SistemaFrete::TipoCarga;
using TiposCarga = SistemaFrete::TiposCargaPermitidos;

// Turns the freight JSON into a FreightData, or into one error message that says where the problem
// is. LoadFreightData reads the file and passes its text to ParseFreightData, which checks the
// global values, then the depots, then the cargo list. The helpers report bad input by throwing,
// and a single catch there adds the file name and the current entry. The result is built in a
// local and handed over only when everything has passed. The names below are indexed by the
// TipoCarga value, so their order must match that enum.
constexpr const char* kTipoCargaNames[] = {"Graos",   "Verdura", "Carne",       "Bebidas",
                                           "Madeira", "Cacamba", "Passageiros", "Caixas"};

// Matches exactly, including case. An unknown name gives nullopt, which ParseCargo turns into an
// error.
std::optional<TrailerBody> ParseBody(const std::string& name) {
    if (name == "Bau") return TrailerBody::Bau;
    if (name == "Frigorifico") return TrailerBody::Frigorifico;
    if (name == "Graneleiro") return TrailerBody::Graneleiro;
    if (name == "Madeira") return TrailerBody::Madeira;
    if (name == "Carretinha") return TrailerBody::Carretinha;
    return std::nullopt;
}

// "Todos", "Nenhum" or a list of cargo kind names.
TiposCarga ParseCargoSet(const json& j, const char* key) {
    // A missing key means no restriction, which differs from an empty list: that one leaves no bit
    // set.
    if (!j.contains(key)) return TiposCarga::Todos;
    const json& v = j.at(key);
    if (v.is_string()) {
        if (v == "Todos") return TiposCarga::Todos;
        if (v == "Nenhum") return TiposCarga::Nenhum;
        throw std::runtime_error(std::string("'") + key +
                                 "' must be \"Todos\", \"Nenhum\" or a list");
    }
    // One bit per kind, at the position of its enum value: ["Graos", "Carne"] gives 1 | 4 = 5. A
    // repeated name changes nothing.
    int bits = 0;
    for (const json& item : v) {
        auto tipo = ParseTipoCarga(item.get<std::string>());
        if (!tipo)
            throw std::runtime_error(std::string("'") + key + "': unknown cargo kind '" +
                                     item.get<std::string>() + "'");
        bits |= 1 << int(*tipo);
    }
    return TiposCarga(bits);
}

// Same rules as ParseCargoSet, but the bits come from BitDe, so the layout of this set is decided
// there.
TiposPermitidos ParseVehicleSet(const json& j) {
    if (!j.contains("tiposPermitidos")) return TiposPermitidos::Todos;
    const json& v = j.at("tiposPermitidos");
    if (v.is_string()) {
        if (v == "Todos") return TiposPermitidos::Todos;
        if (v == "Nenhum") return TiposPermitidos::Nenhum;
        throw std::runtime_error("'tiposPermitidos' must be \"Todos\", \"Nenhum\" or a list");
    }
    TiposPermitidos set = TiposPermitidos::Nenhum;
    for (const json& item : v) {
        auto tipo = ParseTipoCaminhao(item.get<std::string>());
        if (!tipo)
            throw std::runtime_error("'tiposPermitidos': unknown vehicle kind '" +
                                     item.get<std::string>() + "'");
        set = set | BitDe(*tipo);
    }
    return set;
}

// Throws at the first problem; at() does so for a missing key and get for a wrong type.
// ParseFreightData adds the position in the list to the message.
CargoData ParseCargo(const json& j) {
    CargoData c;
    c.nome = j.at("nome").get<std::string>();
    if (c.nome.empty()) throw std::runtime_error("'nome' is empty");
    c.peso = j.at("peso").get<float>();
    // The finite test is needed because a number too large for a float, such as 1e39, becomes
    // infinity and would pass the <= 0 check.
    if (!std::isfinite(c.peso) || c.peso <= 0)
        throw std::runtime_error("'peso' must be a positive number of tonnes");
    auto tipo = ParseTipoCaminhao(j.at("tipoPermitido").get<std::string>());
    if (!tipo) throw std::runtime_error("unknown 'tipoPermitido'");
    c.tipoPermitido = *tipo;
    auto carga = ParseTipoCarga(j.at("tipoCarga").get<std::string>());
    if (!carga) throw std::runtime_error("unknown 'tipoCarga'");
    c.tipoCarga = *carga;
    // The vehicle kind decides which further key is required: 'reboque' for these two,
    // 'nomeObjetoInterno' for the others. The key of the other branch is not read.
    const bool usaReboque =
        c.tipoPermitido == TipoCaminhao::Reboque || c.tipoPermitido == TipoCaminhao::CarroReboque;
    if (usaReboque) {
        if (!j.contains("reboque")) throw std::runtime_error("trailer cargo needs 'reboque'");
        const json& r = j.at("reboque");
        CargoTrailerData t;
        t.templateFile = r.at("template").get<std::string>();
        // Leaving 'body' out gives Bau, but a misspelt one is an error and doesn't fall back.
        auto body = ParseBody(r.value("body", std::string("Bau")));
        if (!body) throw std::runtime_error("'reboque': unknown 'body'");
        t.body = *body;
        c.reboque = t;
    } else {
        // The empty default lets one check catch both a missing and an empty name.
        c.nomeObjetoInterno = j.value("nomeObjetoInterno", std::string());
        if (c.nomeObjetoInterno.empty())
            throw std::runtime_error("body cargo needs 'nomeObjetoInterno'");
    }
    return c;
}

}  // namespace

// A linear search with an exact match. The index found is the enum value, so the table needs
// kTipoCargaCount entries.
std::optional<SistemaFrete::TipoCarga> ParseTipoCarga(const std::string& name) {
    for (int i = 0; i < SistemaFrete::kTipoCargaCount; ++i)
        if (name == kTipoCargaNames[i]) return TipoCarga(i);
    return std::nullopt;
}

// The range check covers integers cast to the enum, which would otherwise read outside the table.
const char* NomeTipoCarga(SistemaFrete::TipoCarga tipo) {
    int i = int(tipo);
    return i >= 0 && i < SistemaFrete::kTipoCargaCount ? kTipoCargaNames[i] : "?";
}

// Returns true with out filled, or false with error set. On failure out keeps its old contents, so
// a caller can go on using the data it had.
bool ParseFreightData(const std::string& text, const std::string& fileName, FreightData& out,
                      std::string& error) {
    FreightData d;
    // Names the entry being read, for the error message; it is empty while the file-level values
    // are checked.
    std::string where;
    try {
        json j = json::parse(text);
        // Keys left out keep the defaults that FreightData sets for itself.
        d.valorPorToneladaPorKm = j.value("valorPorToneladaPorKm", d.valorPorToneladaPorKm);
        d.escalaMapa = j.value("escalaMapa", d.escalaMapa);
        d.fretesPorPagina = j.value("fretesPorPagina", d.fretesPorPagina);
        // The negated comparisons also reject NaN, which a plain < 0 would let through.
        if (!(d.valorPorToneladaPorKm >= 0) || !(d.escalaMapa > 0) || d.fretesPorPagina < 1)
            throw std::runtime_error(
                "valorPorToneladaPorKm, escalaMapa and fretesPorPagina must be positive");
        std::set<std::string> sites;
        const json& depots = j.at("depots");
        for (size_t i = 0; i < depots.size(); ++i) {
            const json& jd = depots[i];
            where = "depots[" + std::to_string(i) + "]";
            FreightDepotData fd;
            fd.site = jd.at("site").get<std::string>();
            where += " \"" + fd.site + "\"";
            fd.nome = jd.at("nome").get<std::string>();
            if (fd.nome.empty()) throw std::runtime_error("'nome' is empty");
            // insert reports false in second when the site is already there. Sites must be unique
            // because conexoesProibidas refers to depots by them.
            if (!sites.insert(fd.site).second) throw std::runtime_error("site listed twice");
            fd.tiposPermitidos = ParseVehicleSet(jd);
            fd.envia = ParseCargoSet(jd, "envia");
            fd.recebe = ParseCargoSet(jd, "recebe");
            if (jd.contains("conexoesProibidas"))
                fd.conexoesProibidas = jd.at("conexoesProibidas").get<std::vector<std::string>>();
            d.depots.push_back(std::move(fd));
        }
        // Needs a second pass, since a depot may name a site that is listed after it.
        for (const FreightDepotData& fd : d.depots)
            for (const std::string& other : fd.conexoesProibidas)
                if (!sites.count(other)) {
                    where = "depot \"" + fd.site + "\"";
                    throw std::runtime_error("'conexoesProibidas' names an unknown site '" + other +
                                             "'");
                }
        const json& cargas = j.at("cargas");
        for (size_t i = 0; i < cargas.size(); ++i) {
            where = "cargas[" + std::to_string(i) + "]";
            // The name is added to the position only if it is a string; otherwise ParseCargo
            // reports it and the index alone marks the entry.
            if (cargas[i].contains("nome") && cargas[i]["nome"].is_string())
                where += " \"" + cargas[i]["nome"].get<std::string>() + "\"";
            d.cargas.push_back(ParseCargo(cargas[i]));
        }
        where.clear();
    } catch (const std::exception& e) {
        // Gives, for example: freight.json: cargas[2] "Soja": unknown 'tipoCarga'.
        error = fileName + ": " + (where.empty() ? "" : where + ": ") + e.what();
        return false;
    }
    out = std::move(d);
    return true;
}

// A file that can't be opened is reported with its full path, while errors in its content carry
// only the file name.
bool LoadFreightData(const std::string& path, FreightData& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    // Without a slash find_last_of returns npos, and npos + 1 wraps to 0, so the whole path is
    // kept as the name.
    std::string name = path.substr(path.find_last_of('/') + 1);
    return ParseFreightData(text.str(), name, out, error);
}

// BOLEIA_CONTENT_DIR must be defined as a string when this is compiled, so the path is fixed in
// the binary.
std::string DefaultFreightPath() {
    return std::string(BOLEIA_CONTENT_DIR) + "/data/freight.json";
}

}  // namespace boleia::content
