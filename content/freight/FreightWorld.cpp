// Building a world's freight system: depots on the map's sites, cargo kinds with icons and
// trailers, and the marker templates.
#include "content/freight/FreightWorld.h"

#include "content/freight/CargoIcons.h"
#include "content/kit/SceneKit.h"
#include "content/map/MapBuilder.h"
#include "content/vehicles/GameVehicles.h"
#include "jobs/DepotSite.h"
#include "jobs/DepotYard.h"
#include "jobs/MapIconAnimation.h"
#include "jobs/TriggerFrete.h"
#include "platform/core/log.h"
#include "platform/net/network_manager.h"
#include "platform/physics/physics.h"
#include "platform/render/material.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/mesh_renderer.h"

namespace boleia::content {

namespace {

// A post of light with a floating, spinning sign on top, over a sphere trigger.
Prefab MarkerTemplate(const char* name, Color color, float radius) {
    // Meshes and materials are made once, when the template is made, and captured by the build
    // function, so placing another marker builds no new geometry.
    auto post = MeshBuilder::Cylinder(0.25f, 3.0f, 12);
    auto sign = MeshBuilder::Box({1.6f, 1.6f, 0.25f});
    // The floor disc is sized from half the trigger radius, so it marks the spot and not the
    // trigger's edge: a 6 m trigger passes 3 to the cylinder.
    auto ring = MeshBuilder::Cylinder(radius * 0.5f, 0.05f, 32);
    auto material = kit::UnlitPaint(name, color);
    // The disc uses the sign's colour at 60 percent, so amber (1.0, 0.66, 0.10) becomes about
    // (0.6, 0.4, 0.06).
    auto floor = kit::UnlitPaint(name, {color.r * 0.6f, color.g * 0.6f, color.b * 0.6f, 1});
    return Prefab{
        name, [=](GameObject& root) {
            auto* trigger = root.AddComponent<SphereCollider>();
            // As a trigger the sphere reports overlaps without blocking, so a truck can drive into
            // the marker.
            trigger->isTrigger = true;
            trigger->radius = radius;
            Transform* r = &root.transform();
            kit::AddPart(r, "Circulo", ring, {floor}, {0, 0.03f, 0}, false);
            kit::AddPart(r, "Poste", post, {material}, {0, 1.5f, 0}, false);
            // The sign is 1.6 high and centred at 4.2, so its lower edge is at 3.4, just above the
            // 3 m post. The animation sits on this child, not on the root that carries the
            // trigger.
            GameObject* icon = kit::AddPart(r, "Icone", sign, {material}, {0, 4.2f, 0}, false);
            icon->AddComponent<MapIconAnimation>();
        }};
}

Transform* Point(World& world, GameObject& depot, const char* name, const Vector3& at,
                 const Quaternion& rotation = QuaternionIdentity()) {
    // A child that already has this name is moved instead of duplicated, so a site keeps one point
    // per name.
    Transform* existing = depot.transform().Find(name);
    GameObject* go =
        existing ? &existing->gameObject() : world.CreateObject(name, &depot.transform());
    go->transform().SetPosition(at);
    go->transform().SetRotation(rotation);
    return &go->transform();
}

}  // namespace

Prefab MakeDepotMarkerTemplate() {
    return MarkerTemplate("MarcadorDeposito", {1.0f, 0.66f, 0.10f, 1}, kDepotMarkerRadiusM);
}

Prefab MakeDestinationMarkerTemplate() {
    return MarkerTemplate("MarcadorDestino", {0.2f, 0.9f, 0.35f, 1}, kDestinationMarkerRadiusM);
}

// Gives an empty Prefab both for cargo without a trailer and for a trailer that cannot be made, so
// a caller who must tell them apart checks `reboque` first. `index` becomes part of the network
// name (index 2 gives "ReboqueCarga2"), so peers need the same cargo order.
Prefab MakeCargoTrailerTemplate(const CargoData& carga, int index) {
    if (!carga.reboque) return {};
    // The weight is held in tonnes and passed on in kilograms: 27.5 becomes 27500.
    Prefab trailer = MakeGameTrailerTemplate(carga.reboque->templateFile, carga.reboque->body,
                                             carga.peso * 1000);
    if (!trailer) return {};
    // One network template per cargo: the name tells the peers which one to build.
    return Prefab{"ReboqueCarga" + std::to_string(index),
                  [build = trailer.build](GameObject& root) {
                      build(root);
                      root.AddComponent<net::NetworkObject>();
                  }};
}

// Works in two passes. The first resolves every depot site and makes every trailer, and can fail;
// the second creates objects and has no failure exit. That order is what leaves the world
// untouched when null is returned, so new checks belong before BeginBuild.
SistemaFrete* AddFreightSystem(World& world, const FreightData& data, std::string& error) {
    struct Site {
        GameObject* object;
        DepotSite* site;
        DepotYard* yard;
    };
    std::vector<Site> sites;
    for (const FreightDepotData& d : data.depots) {
        GameObject* go = world.Find(std::string(kMapRootName) + "/Depots/" + d.site);
        DepotSite* site = go ? go->GetComponent<DepotSite>() : nullptr;
        DepotYard* yard = go ? go->GetComponent<DepotYard>() : nullptr;
        // A site object that lacks either component is treated like a missing one, because the
        // second pass reads both without checking.
        if (!site || !yard) {
            error = "freight.json: depot \"" + d.site + "\": the map has no such depot site";
            return nullptr;
        }
        sites.push_back({go, site, yard});
    }
    // Runs parallel to data.cargas: trailers[i] belongs to cargas[i] and stays empty for cargo
    // without a trailer.
    std::vector<Prefab> trailers(data.cargas.size());
    for (size_t i = 0; i < data.cargas.size(); ++i) {
        // Without this skip, the empty Prefab of trailerless cargo would be taken for a failure
        // below.
        if (!data.cargas[i].reboque) continue;
        trailers[i] = MakeCargoTrailerTemplate(data.cargas[i], int(i));
        if (!trailers[i]) {
            error = "freight.json: cargas[" + std::to_string(i) + "] \"" + data.cargas[i].nome +
                    "\": trailer '" + data.cargas[i].reboque->templateFile + "' cannot be made";
            return nullptr;
        }
    }

    // Must be matched by EndBuild; an early return added in between would leave the build open.
    world.BeginBuild();
    GameObject* root = world.CreateObject(kFreightSystemName);
    root->AddComponent<net::NetworkObject>();
    auto* sistema = root->AddComponent<SistemaFrete>();
    sistema->valorPorToneladaPorKm = data.valorPorToneladaPorKm;
    sistema->escalaMapa = data.escalaMapa;
    sistema->fretesPorPagina = data.fretesPorPagina;
    sistema->modeloIconeOrigem = MakeDepotMarkerTemplate();
    sistema->modeloIconeDestino = MakeDestinationMarkerTemplate();
    for (size_t i = 0; i < data.depots.size(); ++i) {
        const FreightDepotData& d = data.depots[i];
        const Site& s = sites[i];
        auto ponto = std::make_shared<SistemaFrete::PontoFrete>();
        ponto->nome = d.nome;
        // The site's `city` stands in when it has no cityName.
        ponto->cidade = s.site->cityName.empty() ? s.site->city : s.site->cityName;
        ponto->pontoStart = Point(world, *s.object, "Start", s.yard->start);
        ponto->pontoFinish = Point(world, *s.object, "Finish", s.yard->finish);
        // A little above the paving: the trailer settles on its wheels and legs.
        ponto->pontoSpawnTrailer =
            Point(world, *s.object, "Trailer", s.yard->trailerPosition + Vector3(0, 0.3f, 0),
                  s.yard->trailerRotation);
        ponto->tiposPermitidos = d.tiposPermitidos;
        ponto->Envia = d.envia;
        ponto->Recebe = d.recebe;
        // Turns site ids into depot indexes. Each depot adds one point in order, so an index into
        // data.depots is also one into pontosDeFrete: with depots a, b, c, a ban on "c" is stored
        // as 2. The search uses the data because later points do not exist yet. An id that matches
        // no depot adds nothing.
        for (const std::string& other : d.conexoesProibidas)
            for (size_t k = 0; k < data.depots.size(); ++k)
                if (data.depots[k].site == other) ponto->conexoesProibidas.push_back(int(k));
        sistema->pontosDeFrete.push_back(std::move(ponto));
    }
    // Null when there is no network manager; the cargo is still added, and just the registration
    // is skipped.
    auto* nm = net::NetworkManager::Singleton();
    for (size_t i = 0; i < data.cargas.size(); ++i) {
        const CargoData& c = data.cargas[i];
        auto carga = std::make_shared<SistemaFrete::CargaInfo>();
        carga->nome = c.nome;
        carga->peso = c.peso;
        carga->tipoPermitido = c.tipoPermitido;
        carga->tipoCarga = c.tipoCarga;
        carga->icone.imagem = MakeCargoIcon(c.tipoCarga, c.tipoPermitido);
        carga->nomeObjetoInterno = c.nomeObjetoInterno;
        carga->modeloReboque = trailers[i];
        if (nm && carga->modeloReboque) nm->AddNetworkPrefab(carga->modeloReboque);
        sistema->cargas.push_back(std::move(carga));
    }
    world.EndBuild();
    return sistema;
}

SistemaFrete* AddFreightSystem(World& world) {
    FreightData data;
    std::string error;
    SistemaFrete* sistema = nullptr;
    if (LoadFreightData(DefaultFreightPath(), data, error))
        sistema = AddFreightSystem(world, data, error);
    // `error` holds the message of whichever step failed, loading or building, since both leave
    // `sistema` null.
    if (!sistema) Log::Error("[FRETE] " + error);
    return sistema;
}

}  // namespace boleia::content
