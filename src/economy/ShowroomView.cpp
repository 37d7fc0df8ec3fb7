// ShowroomView: camera hand-over, the preview's own cameras off, caption and dialogue texts.
#include "economy/ShowroomView.h"

#include <algorithm>
#include <string>

#include "core/TruckTypes.h"
#include "economy/DinheiroManager.h"
#include "platform/format/format.h"
#include "platform/physics/configurable_joint.h"
#include "platform/physics/physics.h"
#include "truck/Engate.h"

namespace boleia {

void ShowroomView::LateUpdate() {
    bool shown = page && page->activeInHierarchy();
    if (Camera* c = showroomCamera.get()) c->SetEnabled(shown);
    if (Camera* c = menuCamera.get()) c->SetEnabled(!shown);
    if (GameObject* preview = shop ? shop->currentPreview.get() : nullptr;
        preview && preview != lastPreview_.get()) {
        // A showroom vehicle carries the cameras it drives with (the minimap's): they
        // would only draw pictures nobody sees.
        for (Camera* c : preview->GetComponentsInChildren<Camera>(true)) c->SetEnabled(false);
        lastPreview_ = preview;
        ShowTrailerBehind(*preview);
    }
    const VehicleEntry* e = shop ? shop->Preview() : nullptr;
    if (!e || !shown) return;
    std::string price = Format("R$ {0:N0}", e->price);
    if (caption) caption->text = e->displayName;
    if (captionStatus)
        captionStatus->text = VehicleShop::IsOwned(e->id)                 ? "Na garagem"
                              : VehicleShop::IsRented(shop->previewIndex) ? "Alugado"
                                                                          : price;
    if (textoCompra) textoCompra->text = "Comprar " + e->displayName + " por " + price + "?";
    if (textoSaldo) {
        float saldo = DinheiroManager::Instance ? DinheiroManager::Instance->saldo : 0.f;
        float falta = std::max(0.f, float(e->price) - saldo);
        textoSaldo->text = Format("Faltam R$ {0:N0} para o {1}.", falta, e->displayName);
    }
    if (textoAluguel)
        textoAluguel->text =
            "Assista a um anúncio para dirigir o " + e->displayName + " na próxima partida.";
}

void ShowroomView::ShowTrailerBehind(GameObject& preview) {
    currentTrailer.reset();
    if (!reboquePreview || TipoCaminhaoInfo::TipoDe(&preview) != TipoCaminhao::CarroReboque) return;
    Transform* hitch = preview.transform().Find("Hitch");
    if (!hitch) return;
    GameObject* trailer = world().Instantiate(reboquePreview, &preview.transform());
    if (!trailer) return;
    // Not a job's trailer: nothing that looks for "Trailer" may take it, and it never couples
    // or rolls; it rides on the preview, kingpin on the hitch, facing the same way.
    trailer->tag = "Untagged";
    for (Engate* e : trailer->GetComponentsInChildren<Engate>(true)) Destroy(e);
    for (ConfigurableJoint* j : trailer->GetComponentsInChildren<ConfigurableJoint>(true))
        Destroy(j);
    if (auto* body = trailer->GetComponent<Rigidbody>()) {
        body->isKinematic = true;
        body->useGravity = false;
    }
    Transform& t = trailer->transform();
    Transform* kingpin = t.Find("Kingpin");
    t.localRotation = QuaternionIdentity();
    t.localPosition = hitch->localPosition - (kingpin ? kingpin->localPosition : Vector3(0));
    currentTrailer = trailer;
}

}  // namespace boleia
