// CustomizationPage: which showroom model the paint and accessory panels act on.
#include "customization/CustomizationPage.h"

#include "platform/physics/configurable_joint.h"
#include "platform/physics/physics.h"
#include "truck/Engate.h"

namespace boleia {

// Keeps the panels, the label and the camera on one showroom model. mostrandoCarreta selects
// vehicle or trailer and mostrandoAcessorios selects the panel; the tab methods set the second
// flag and rerun the method for the current model, which hands it to Point. A trailer built here
// is tracked in currentCarreta until DropCarreta destroys it, on return to the vehicle or on
// closing.
void CustomizationPage::Abrir() {
    if (shop) shop->PreviewVehicle(shop->selectedIndex);
    if (page) page->SetActive(true);
    for (Ref<GameObject>& o : ocultar)
        if (o) o->SetActive(false);
    // Cleared before MostrarVeiculo, because Point reads it to choose the panel; the page
    // therefore opens on paint.
    mostrandoAcessorios = false;
    MostrarVeiculo();
}

void CustomizationPage::Fechar() {
    // mostrandoCarreta keeps its value on closing; the next Abrir clears it through
    // MostrarVeiculo.
    DropCarreta();
    if (paintPanel) paintPanel->gameObject().SetActive(false);
    if (acessoriosPanel) acessoriosPanel->gameObject().SetActive(false);
    if (page) page->SetActive(false);
    for (Ref<GameObject>& o : ocultar)
        if (o) o->SetActive(true);
}

void CustomizationPage::MostrarPintura() {
    mostrandoAcessorios = false;
    if (mostrandoCarreta)
        MostrarCarreta();
    else
        MostrarVeiculo();
}

void CustomizationPage::MostrarAcessorios() {
    mostrandoAcessorios = true;
    if (mostrandoCarreta)
        MostrarCarreta();
    else
        MostrarVeiculo();
}

void CustomizationPage::MostrarVeiculo() {
    // Goes first because it lowers the zoom limit and resets the pivot; the vehicle's own camera
    // distance is applied afterwards.
    DropCarreta();
    mostrandoCarreta = false;
    GameObject* preview = shop ? shop->currentPreview.get() : nullptr;
    const VehicleEntry* e = shop ? shop->Preview() : nullptr;
    Point(preview, e ? e->displayName : "");
    if (shopCamera && preview) {
        shopCamera->pivot = &preview->transform();
        if (e) shopCamera->distanciaAtual = e->cameraDistance;
    }
}

void CustomizationPage::MostrarCarreta() {
    mostrandoCarreta = true;
    GameObject* preview = shop ? shop->currentPreview.get() : nullptr;
    if (!preview) return;
    // A vehicle that tows its own small trailer shows that one; a tractor gets a semi-trailer.
    GameObject* trailer = showroom ? showroom->currentTrailer.get() : nullptr;
    if (!trailer) {
        // A trailer already held is reused, so switching tabs does not build a second one. The
        // showroom's own trailer is never stored in currentCarreta, which keeps DropCarreta from
        // destroying it.
        if (!currentCarreta) currentCarreta = HeldTrailer(*preview);
        trailer = currentCarreta.get();
    }
    if (!trailer) {
        // With no trailer to show, the flag is taken back so that the next tab switch goes to
        // MostrarVeiculo.
        mostrandoCarreta = false;
        Point(preview, "");
        return;
    }
    Point(trailer, "Carreta");
    if (shopCamera) {
        shopCamera->pivot = &trailer->transform();
        // Raises the limit to at least 24 to make room for the distance of 20 set next; a limit of
        // 30 would stay 30.
        shopCamera->limitesZoom.y = std::max(shopCamera->limitesZoom.y, 24.f);
        shopCamera->distanciaAtual = 20;
    }
}

void CustomizationPage::Point(GameObject* model, const std::string& label) {
    if (textoAlvo) textoAlvo->text = label;
    if (paintPanel) {
        paintPanel->target = model ? model->GetComponent<VehiclePaintManager>() : nullptr;
        paintPanel->gameObject().SetActive(false);
        paintPanel->gameObject().SetActive(!mostrandoAcessorios);  // rebuilt when enabled
    }
    if (acessoriosPanel) {
        // The target is set before the toggle because the panel builds its rows from it in
        // OnEnable. Switching off first makes OnEnable run even if the panel was already showing.
        acessoriosPanel->target = model ? model->GetComponent<Customizer>() : nullptr;
        acessoriosPanel->gameObject().SetActive(false);
        acessoriosPanel->gameObject().SetActive(mostrandoAcessorios);
    }
}

void CustomizationPage::DropCarreta() {
    if (GameObject* t = currentCarreta.get()) Destroy(t);
    currentCarreta.reset();
    if (shopCamera) {
        // Undoes the trailer's wider zoom: 24 comes down to 15, while 12 stays 12. The pivot then
        // leaves the trailer just destroyed.
        shopCamera->limitesZoom.y = std::min(shopCamera->limitesZoom.y, 15.f);
        if (shop && shop->currentPreview) shopCamera->pivot = &shop->currentPreview->transform();
    }
}

GameObject* CustomizationPage::HeldTrailer(GameObject& preview) {
    Transform* hitch = preview.transform().Find("Hitch");
    if (!hitch || !carretaPreview) return nullptr;
    GameObject* trailer = world().Instantiate(carretaPreview, &preview.transform());
    if (!trailer) return nullptr;
    // A showroom piece: nothing looks for it as a job trailer, it never couples or rolls, and
    // it goes with the preview.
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
    // Puts the kingpin on the hitch. At unit scale, a hitch at z -2 and a kingpin at z 5 place the
    // trailer at -7, and -7 + 5 is -2 again. Without a kingpin the trailer's origin sits on the
    // hitch.
    t.localPosition = hitch->localPosition - (kingpin ? kingpin->localPosition : Vector3(0));
    return trailer;
}

}  // namespace boleia
