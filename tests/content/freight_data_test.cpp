// freight.json: the game's data covers every cargo and vehicle kind with at least two depots
// per city, and bad data is refused naming the file and the entry.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "content/freight/CargoIcons.h"
#include "content/freight/FreightData.h"
#include "content/map/MapData.h"

namespace boleia::content {
namespace {

using SF = SistemaFrete;

// Exercises the freight data from the shipped file down to the cargo pictures. The first test
// loads the real file and cross-checks it with the default map, joining the two by depot site id.
// The parameterised test feeds small broken JSON texts straight to the parser, which takes a name
// for its error messages and needs no file. The remaining tests cover sets and defaults, a path
// that does not exist, and the icon drawn for each cargo kind.
TEST(FreightData, TheGamesDataCoversEveryKindAndEveryCity) {
    FreightData data;
    std::string error;
    ASSERT_TRUE(LoadFreightData(DefaultFreightPath(), data, error)) << error;
    EXPECT_FLOAT_EQ(data.valorPorToneladaPorKm, 0.45f);
    EXPECT_FLOAT_EQ(data.escalaMapa, 100);
    EXPECT_EQ(data.fretesPorPagina, 5);
    ASSERT_GE(data.cargas.size(), 8u);
    // Sets, so repeated kinds collapse: two grain cargoes add one entry. The sizes compared after
    // the loop therefore count distinct kinds, not cargoes.
    std::set<int> cargoKinds, vehicleKinds;
    for (const CargoData& c : data.cargas) {
        cargoKinds.insert(int(c.tipoCarga));
        vehicleKinds.insert(int(c.tipoPermitido));
        EXPECT_GT(c.peso, 0) << c.nome;
        // Two vehicle kinds pull a trailer. For them 'reboque' must be present and
        // 'nomeObjetoInterno' empty; for the other kinds it is the reverse, so a cargo travels
        // either on a trailer or as an object inside the body.
        const bool trailer = c.tipoPermitido == TipoCaminhao::Reboque ||
                             c.tipoPermitido == TipoCaminhao::CarroReboque;
        EXPECT_EQ(c.reboque.has_value(), trailer) << c.nome;
        // The car trailer belongs to CarroReboque alone: this check requires it there and the next
        // one forbids it for Reboque.
        if (c.tipoPermitido == TipoCaminhao::CarroReboque) {
            EXPECT_EQ(c.reboque->templateFile, "car_trailer") << c.nome;
        }
        if (c.tipoPermitido == TipoCaminhao::Reboque) {
            EXPECT_NE(c.reboque->templateFile, "car_trailer") << c.nome;
        }
        EXPECT_EQ(c.nomeObjetoInterno.empty(), trailer) << c.nome;
    }
    EXPECT_EQ(cargoKinds.size(), size_t(SF::kTipoCargaCount));
    EXPECT_EQ(vehicleKinds.size(), size_t(kTipoCaminhaoCount));

    auto map = LoadDefaultMapData();
    ASSERT_TRUE(map);
    // Freight depots name a map site but no city, so this index from site id to city id is what
    // lets them be counted per city.
    std::map<std::string, std::string> siteCity;
    for (const CityData& c : map->cities)
        for (const DepotData& d : c.depots) siteCity[d.id] = c.id;
    std::map<std::string, int> perCity;
    for (const FreightDepotData& d : data.depots) {
        // Asserted before the index is read, because operator[] would quietly insert an empty city
        // for an unknown site.
        ASSERT_TRUE(siteCity.count(d.site)) << d.site << " is not a depot site of the map";
        ++perCity[siteCity[d.site]];
    }
    // Loops over the map's cities, not over the counts: a city without a freight depot reads as 0
    // here and fails instead of being passed over.
    for (const CityData& c : map->cities) EXPECT_GE(perCity[c.id], 2) << c.id;
}

struct BadCase {
    const char* what;
    std::string json;
    std::string message;  // part of the error
};
class BadFreight : public ::testing::TestWithParam<BadCase> {};

const std::string kDepots = R"("depots": [{"site": "a", "nome": "A"}, {"site": "b", "nome": "B"}])";
// Wraps one cargo in an otherwise valid document, so the cargo holds the only mistake. It is the
// sole entry, which is why the expected messages say cargas[0].
std::string With(const std::string& cargo) {
    return "{" + kDepots + R"(, "cargas": [)" + cargo + "]}";
}

TEST_P(BadFreight, IsRefusedNamingFileAndEntryAndLeavesTheOutputAlone) {
    FreightData out;
    // A marker value that no case's JSON sets. Finding 42 again after the refusal shows that the
    // parser neither reset the output nor filled it in part.
    out.fretesPorPagina = 42;
    std::string error;
    EXPECT_FALSE(ParseFreightData(GetParam().json, "freight.json", out, error));
    EXPECT_NE(error.find("freight.json"), std::string::npos) << error;
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
    EXPECT_EQ(out.fretesPorPagina, 42);
}
// Each case breaks one rule, and its message is a fragment of the parser's wording, so rewording
// an error means updating the row here.
INSTANTIATE_TEST_SUITE_P(
    Table, BadFreight,
    ::testing::Values(
        BadCase{"not json", "{depots", ""},
        BadCase{"no weight", With(R"({"nome": "Milho", "tipoPermitido": "Reboque",
                 "tipoCarga": "Graos", "reboque": {"template": "semi_trailer_2axle"}})"),
                "cargas[0] \"Milho\""},
        BadCase{"bad weight", With(R"({"nome": "Milho", "peso": -1, "tipoPermitido": "Reboque",
                 "tipoCarga": "Graos", "reboque": {"template": "semi_trailer_2axle"}})"),
                "'peso'"},
        BadCase{"unknown cargo kind", With(R"({"nome": "Ouro", "peso": 1, "tipoPermitido":
                 "Carroceria", "tipoCarga": "Ouro", "nomeObjetoInterno": "X"})"),
                "cargas[0] \"Ouro\": unknown 'tipoCarga'"},
        BadCase{"trailer cargo without trailer", With(R"({"nome": "Soja", "peso": 1,
                 "tipoPermitido": "Reboque", "tipoCarga": "Graos"})"),
                "needs 'reboque'"},
        BadCase{"body cargo without load", With(R"({"nome": "Caixas", "peso": 1,
                 "tipoPermitido": "Carroceria", "tipoCarga": "Caixas"})"),
                "needs 'nomeObjetoInterno'"},
        BadCase{"bad body", With(R"({"nome": "Soja", "peso": 1, "tipoPermitido": "Reboque",
                 "tipoCarga": "Graos", "reboque": {"template": "x", "body": "Tanque"}})"),
                "unknown 'body'"},
        BadCase{"unknown forbidden site",
                R"({"depots": [{"site": "a", "nome": "A", "conexoesProibidas": ["z"]}],
                    "cargas": []})",
                "depot \"a\": 'conexoesProibidas' names an unknown site 'z'"},
        BadCase{"site twice",
                R"({"depots": [{"site": "a", "nome": "A"}, {"site": "a", "nome": "B"}],
                    "cargas": []})",
                "depots[1] \"a\": site listed twice"},
        BadCase{"unknown cargo set entry",
                R"({"depots": [{"site": "a", "nome": "A", "envia": ["Graos", "Ouro"]}],
                    "cargas": []})",
                "depots[0] \"a\": 'envia': unknown cargo kind 'Ouro'"}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, and they must be
        // unique. "no weight" becomes "no_weight", so two descriptions that differ only in
        // punctuation would clash.
        std::string n = info.param.what;
        for (char& c : n)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

TEST(FreightData, SetsAndDefaultsAreRead) {
    FreightData out;
    std::string error;
    ASSERT_TRUE(ParseFreightData(
        R"({"depots": [{"site": "a", "nome": "A", "envia": ["Graos", "Caixas"], "recebe": "Nenhum",
             "tiposPermitidos": ["Reboque", "Onibus"], "conexoesProibidas": ["a"]}],
            "cargas": [{"nome": "Soja", "peso": 2.5, "tipoPermitido": "CarroReboque",
                        "tipoCarga": "Graos", "reboque": {"template": "car_trailer"}}]})",
        "f.json", out, error))
        << error;
    ASSERT_EQ(out.depots.size(), 1u);
    // The names combine as bits: Graos is 1 and Caixas is 128, giving 129. The plain string
    // "Nenhum" in place of a list gives the empty set, 0.
    EXPECT_EQ(int(out.depots[0].envia), 1 | 128);
    EXPECT_EQ(int(out.depots[0].recebe), 0);
    EXPECT_EQ(int(out.depots[0].tiposPermitidos), 1 | 8);
    // The JSON gives neither a price nor a trailer body, so this value and the Bau body below are
    // defaults.
    EXPECT_FLOAT_EQ(out.valorPorToneladaPorKm, 0.45f);
    EXPECT_EQ(out.cargas[0].reboque->body, TrailerBody::Bau);
}

TEST(FreightData, AMissingFileIsNamed) {
    FreightData out;
    std::string error;
    EXPECT_FALSE(LoadFreightData("/nonexistent/freight.json", out, error));
    EXPECT_NE(error.find("/nonexistent/freight.json"), std::string::npos);
}

TEST(CargoIcons, EveryKindHasItsOwnNonBlankPicture) {
    // Holds whole pixel buffers. Identical pictures collapse into one entry, so the final size
    // equals the number of kinds only if no two icons match.
    std::set<std::vector<uint8_t>> seen;
    for (int k = 0; k < SF::kTipoCargaCount; ++k) {
        auto icon = MakeCargoIcon(SF::TipoCarga(k));
        ASSERT_TRUE(icon && icon->Valid());
        EXPECT_EQ(icon->width, kCargoIconSide);
        std::set<uint32_t> colours;
        // Four bytes per pixel, with alpha last. Fully transparent pixels are skipped because
        // their colour cannot be seen; the rest pack into one number, so 255, 128, 0 becomes
        // 0xFF8000.
        for (size_t i = 0; i < icon->rgba.size(); i += 4)
            if (icon->rgba[i + 3] > 0)
                colours.insert(uint32_t(icon->rgba[i]) << 16 | uint32_t(icon->rgba[i + 1]) << 8 |
                               icon->rgba[i + 2]);
        EXPECT_GE(colours.size(), 2u) << "kind " << k << " is a blank tile";
        seen.insert(icon->rgba);
    }
    EXPECT_EQ(seen.size(), size_t(SF::kTipoCargaCount));
}

}  // namespace
}  // namespace boleia::content
