/*
 * Turns a freight record into JSON text and back. Writing fills an object that keeps insertion
 * order and dumps it. Reading parses without exceptions, then a small reader checks the members
 * one after another into a local record, which replaces the caller's only when every check has
 * passed. The first failed check ends the reading and leaves its reason in the error string.
 */
#include "jobs/FreteSaveData.h"

#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>

namespace boleia {

namespace {

using Json = nlohmann::ordered_json;  // keeps the members in the record's order

// The keys must match the parts that FromJson asks for: a key renamed on one side only would count
// as missing and read as zero, without an error.
Json Vetor(const Vector3& v) {
    return Json{{"x", v.x}, {"y", v.y}, {"z", v.z}};
}

Json Rotacao(const Quaternion& q) {
    return Json{{"x", q.x}, {"y", q.y}, {"z", q.z}, {"w", q.w}};
}

// Reads one member into `out` when present; false (with `erro` set) on a wrong type.
struct Leitor {
    // Both references are borrowed from FromJson, whose parsed document and error string outlive
    // the reader.
    const Json& objeto;
    std::string& erro;

    // Null means the member is absent, which the readers below count as success, leaving the
    // default in place. An explicit JSON null is present, so it fails their type checks.
    const Json* Membro(const char* nome) const {
        auto it = objeto.find(nome);
        return it == objeto.end() ? nullptr : &*it;
    }
    // Returns false so that a reader can report and leave in one statement.
    bool Falha(const std::string& caminho, const char* esperado) {
        erro = "\"" + caminho + "\" não é " + esperado;
        return false;
    }
    bool Bool(const char* nome, bool& out) {
        const Json* m = Membro(nome);
        if (!m) return true;
        if (!m->is_boolean()) return Falha(nome, "verdadeiro/falso");
        out = m->get<bool>();
        return true;
    }
    bool Int(const char* nome, int& out) {
        const Json* m = Membro(nome);
        if (!m) return true;
        // A value written as 3.0 is held as a floating-point number and is refused, though it is
        // whole.
        if (!m->is_number_integer()) return Falha(nome, "um inteiro");
        const auto v = m->get<long long>();
        if (v < INT32_MIN || v > INT32_MAX) return Falha(nome, "um inteiro de 32 bits");
        out = int(v);
        return true;
    }
    bool String(const char* nome, std::string& out) {
        const Json* m = Membro(nome);
        if (!m) return true;
        if (!m->is_string()) return Falha(nome, "um texto");
        out = m->get<std::string>();
        return true;
    }
    // x, y, z (and w) of a vector or rotation member; missing parts stay zero.
    bool Floats(const char* nome, std::initializer_list<std::pair<const char*, float*>> partes) {
        const Json* m = Membro(nome);
        if (!m) return true;
        if (!m->is_object()) return Falha(nome, "um objeto");
        for (auto [parte, destino] : partes) {
            auto it = m->find(parte);
            if (it == m->end()) continue;
            const std::string caminho = std::string(nome) + "." + parte;
            if (!it->is_number()) return Falha(caminho, "um número finito");
            const double v = it->get<double>();
            const float f = float(v);
            // Both widths are tested because 1e39 is finite as a double but not as a float. Parts
            // before the bad one are already written by then, which does no harm as they belong to
            // FromJson's local record.
            if (!std::isfinite(v) || !std::isfinite(f)) return Falha(caminho, "um número finito");
            *destino = f;
        }
        return true;
    }
};

}  // namespace

std::string FreteSaveData::ToJson() const {
    Json j;
    // The order of these assignments is the order of the members in the text.
    j["emFrete"] = emFrete;
    j["origemIndex"] = origemIndex;
    j["destinoIndex"] = destinoIndex;
    j["cargaIndex"] = cargaIndex;
    j["posTrailer"] = Vetor(posTrailer);
    j["rotTrailer"] = Rotacao(rotTrailer);
    j["posTruck"] = Vetor(posTruck);
    j["rotTruck"] = Rotacao(rotTruck);
    j["recompensa"] = recompensa;
    j["truckId"] = truckId;
    j["usaReboque"] = usaReboque;
    j["nomeCargaInterna"] = nomeCargaInterna;
    // A float widened to double and written in the shortest form that reads back the same
    // double reads back as the same float.
    return j.dump();
}

bool FreteSaveData::FromJson(std::string_view text, FreteSaveData& out, std::string& erro) {
    // With exceptions off, malformed text gives a discarded value instead of a throw.
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        erro = "não é JSON válido";
        return false;
    }
    // An array or a bare number is valid JSON too, but has no named members to look up.
    if (!j.is_object()) {
        erro = "não é um objeto JSON";
        return false;
    }
    // Starts from the defaults, so a missing member reads as zero and not as what `out` held
    // before.
    FreteSaveData s;
    Leitor l{j, erro};
    const bool ok =
        l.Bool("emFrete", s.emFrete) && l.Int("origemIndex", s.origemIndex) &&
        l.Int("destinoIndex", s.destinoIndex) && l.Int("cargaIndex", s.cargaIndex) &&
        l.Floats("posTrailer",
                 {{"x", &s.posTrailer.x}, {"y", &s.posTrailer.y}, {"z", &s.posTrailer.z}}) &&
        l.Floats("rotTrailer", {{"x", &s.rotTrailer.x},
                                {"y", &s.rotTrailer.y},
                                {"z", &s.rotTrailer.z},
                                {"w", &s.rotTrailer.w}}) &&
        l.Floats("posTruck", {{"x", &s.posTruck.x}, {"y", &s.posTruck.y}, {"z", &s.posTruck.z}}) &&
        l.Floats("rotTruck", {{"x", &s.rotTruck.x},
                              {"y", &s.rotTruck.y},
                              {"z", &s.rotTruck.z},
                              {"w", &s.rotTruck.w}}) &&
        l.Int("recompensa", s.recompensa) && l.String("truckId", s.truckId) &&
        l.Bool("usaReboque", s.usaReboque) && l.String("nomeCargaInterna", s.nomeCargaInterna);
    if (!ok) return false;
    out = std::move(s);
    return true;
}

}  // namespace boleia
