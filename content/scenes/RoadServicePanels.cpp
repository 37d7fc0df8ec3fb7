// The toll, fine, speed-camera and fuel panels, wired into the map's road services.
#include "content/scenes/RoadServicePanels.h"

#include <algorithm>

#include "content/kit/UiKit.h"
#include "road/Pedagio.h"
#include "road/PedagioMulta.h"
#include "road/PostoSystem.h"
#include "road/Radar.h"

namespace boleia {

namespace {

// Builds the cards for tolls, fines, speed cameras and fuel, and connects them to the road objects
// already in the scene. Each Add function creates a hidden card under one holder and stores the
// card and its labels or buttons in the road object that uses them. Toll plazas and fuel stations
// get a card each, while the toll fine, camera notice and empty-tank cards are shared.
// RoadCardClearance reads the active state of the holder's direct children, so cards must stay
// directly under it and hold nothing else there.
constexpr Color kGreen{0.16f, 0.62f, 0.32f, 1};
constexpr Color kGrey{0.3f, 0.32f, 0.36f, 1};
constexpr Color kRed{0.80f, 0.16f, 0.14f, 1};
// Panels hang from the top centre, under the balance and clear of the HUD's corners.
constexpr Vector2 kTop{0.5f, 0};
constexpr float kTopY = 150;

// Pass the card's full width; the title keeps 24 free on both sides, so a 460 card gets a 412
// label.
Text* Title(Transform* card, std::string text, float width, Color color = palette::kAccent) {
    Text* t = kit::PlaceLabel(card, "Titulo", std::move(text), 28, {24, 12}, {width - 48, 40},
                              TextAnchor::MiddleLeft, color);
    t->bold = true;
    return t;
}

// The plaza's object name goes into the card's name to tell several plazas' cards apart. The pay
// button gets no click handler here; the plaza receives the button, the label and the card.
void AddTollPanel(Pedagio& plaza, Transform* root) {
    GameObject* card = kit::PlaceCard(root, "PainelPedagio_" + plaza.gameObject().name, kTop,
                                      {0, kTopY}, {460, 200});
    Transform* c = &card->transform();
    Title(c, "Pedágio", 460);
    plaza.valorTexto = kit::PlaceLabel(c, "valorTexto", "", 26, {24, 56}, {412, 70});
    Button* pay =
        kit::PlaceButton(c, "PagarPedagio", "Pagar", kGreen, {0.5f, 1}, {0, -16}, {240, 56}, 26);
    plaza.botaoPagamento = pay;
    plaza.painelPagamentoUI = card;
    card->SetActive(false);
}

GameObject* AddFinePanel(Transform* root) {
    GameObject* card = kit::PlaceCard(root, "PainelMulta", kTop, {0, kTopY}, {500, 170});
    Transform* c = &card->transform();
    Title(c, "Multa por evasão de pedágio", 500, kRed);
    // The fine is fixed text and the toll zones receive only the card, so an amount changed
    // elsewhere has to be changed here as well.
    kit::PlaceLabel(c, "Texto", "Você passou sem pagar o pedágio.\nMulta: R$ 195,00", 24, {24, 60},
                    {452, 90});
    card->SetActive(false);
    return card;
}

// Writes the photo and value labels into the one camera it is given; AddRoadServicePanels then
// copies them to the others, so all cameras fill the same card.
GameObject* AddCameraNotice(Transform* root, Radar& proto) {
    GameObject* card = kit::PlaceCard(root, "PainelRadar", kTop, {0, kTopY - 10}, {490, 226});
    Transform* c = &card->transform();
    Title(c, "Multa de trânsito", 490, kRed);
    // The photo: square, grey until a camera takes one.
    GameObject* photo = kit::PlacePanel(c, "imagemTruck", Color{0.5f, 0.5f, 0.5f, 1}, 6, {0, 0},
                                        {18, 56}, {156, 156});
    proto.imagemTruck = photo->GetComponent<Image>();
    // Adds a muted caption and returns only the value label beside it. The caption spans 188 to
    // 324, starting 14 after the photo, and the value spans 324 to 472, leaving 18 at the card's
    // edge.
    auto row = [&](const char* name, const char* label, float y) {
        kit::PlaceLabel(c, std::string("Rotulo_") + name, label, 20, {188, y}, {136, 34},
                        TextAnchor::MiddleLeft, palette::kMuted);
        return kit::PlaceLabel(c, name, "", 23, {324, y}, {148, 34}, TextAnchor::MiddleRight);
    };
    proto.textoValorMulta = row("textoValorMulta", "Valor", 56);
    proto.textoValorMulta->bold = true;
    proto.textoVelocidadeAtual = row("textoVelocidadeAtual", "Velocidade", 96);
    proto.textoVelocidadeDaVia = row("textoVelocidadeDaVia", "Limite da via", 136);
    proto.textoNaturezaMulta = row("textoNaturezaMulta", "Infração", 176);
    card->SetActive(false);
    return card;
}

// One card serves all stations, so its buttons call a single one, the station passed in, whichever
// station the truck is near.
GameObject* AddEmptyTankPanel(Transform* root, PostoSystem& first) {
    GameObject* card = kit::PlaceCard(root, "EmergencyFuel", kTop, {0, kTopY}, {520, 200});
    Transform* c = &card->transform();
    Title(c, "Tanque vazio", 520, kRed);
    kit::PlaceLabel(c, "Texto", "Receba 100 litros de combustível.", 24, {24, 56}, {472, 40});
    Button* ad = kit::PlaceButton(c, "EmergencyFuelRefilAD", "Ver anúncio", palette::kBlue, {0, 1},
                                  {24, -16}, {226, 56}, 24);
    BindClick(ad, &first, [](PostoSystem& p) { p.EmergencyFuelRefilAD(); });
    // Without ads (desktop, no network) the tow truck brings the same 100 litres.
    Button* help = kit::PlaceButton(c, "EmergencyFuelRefil", "Socorro", kGrey, {1, 1}, {-24, -16},
                                    {226, 56}, 24);
    BindClick(help, &first, [](PostoSystem& p) { p.EmergencyFuelRefil(); });
    card->SetActive(false);
    return card;
}

// The empty-tank card, its ad button and the driving controls are the same objects for every
// station; the controls may be null when the canvas has none.
void AddFuelPanel(PostoSystem& posto, Transform* root, GameObject* emptyTank, Button* adButton,
                  GameObject* controls) {
    GameObject* card = kit::PlaceCard(root, "PainelPosto_" + posto.gameObject().name, kTop,
                                      {0, kTopY}, {480, 230});
    Transform* c = &card->transform();
    Title(c, "Posto de combustível", 480);
    posto.lValorOut = kit::PlaceLabel(c, "lValorOut", "", 26, {24, 58}, {432, 40});
    posto.totalValorOut = kit::PlaceLabel(c, "totalValorOut", "", 26, {24, 100}, {432, 40},
                                          TextAnchor::MiddleLeft, palette::kAccent);
    posto.btnOut =
        kit::PlaceButton(c, "Abastecer", "Abastecer", kGreen, {0, 1}, {24, -16}, {200, 56}, 24);
    // Takes the same corner as the refuel button, so only one of the two should be visible at a
    // time. This one starts hidden.
    posto.turnOffEngine = kit::PlaceButton(c, "TurnOffEngine", "Desligar motor", kRed, {0, 1},
                                           {24, -16}, {240, 56}, 22);
    posto.turnOffEngine->gameObject().SetActive(false);
    posto.closeBtn =
        kit::PlaceButton(c, "Close", "Fechar", kGrey, {1, 1}, {-24, -16}, {160, 56}, 24);
    // Closing is the only action bound here; the refuel and stop-engine buttons are handed to the
    // station without a handler.
    BindClick(posto.closeBtn.get(), &posto, [](PostoSystem& p) { p.Close(); });
    posto.canvas = card;
    posto.truckCanvas = controls;
    posto.emergencyFuel = emptyTank;
    posto.btnEmergencyAds = adButton;
    posto.audioSource = posto.gameObject().AddComponent<AudioSource>();
    card->SetActive(false);
}

// While a road service's card is up (a toll to pay, a fine, the pumps), the HUD's extra
// buttons under it step aside; they come back when the last card closes. Only what this hid
// is shown again, so a button its own system keeps hidden stays hidden.
class RoadCardClearance : public Behaviour {
public:
    std::vector<Ref<GameObject>> yielding;

    // Example: a toll card opens while "BotoesExtras" is active, so the row is hidden and
    // remembered; when the last card closes, it is shown and forgotten. A button that was already
    // inactive is not remembered and so is not shown.
    void LateUpdate() override {
        bool anyCard = false;
        for (Transform* card : transform().children())
            anyCard = anyCard || card->gameObject().activeSelf();
        for (Ref<GameObject>& ref : yielding) {
            GameObject* go = ref.get();
            // The target may have been destroyed since it was listed; such an entry is skipped.
            if (!go) continue;
            auto hidden = std::find(hidden_.begin(), hidden_.end(), go);
            // If a button's own system shows it again while a card is up, it is hidden again here.
            // The check below keeps it from being remembered twice.
            if (anyCard && go->activeSelf()) {
                go->SetActive(false);
                if (hidden == hidden_.end()) hidden_.push_back(go);
            } else if (!anyCard && hidden != hidden_.end()) {
                go->SetActive(true);
                // Erasing invalidates the iterator, which is fine because each target is looked up
                // afresh.
                hidden_.erase(hidden);
            }
        }
    }
    BOLEIA_FIELDS(RoadCardClearance, yielding)

private:
    // These pointers are only compared, never followed; the object acted on comes from the checked
    // reference in yielding.
    std::vector<GameObject*> hidden_;
};

}  // namespace

// Call it once the map's road objects and the driving controls exist: both are looked up here a
// single time, and a plaza or station added later would get no card. Inactive road objects are
// included.
void AddRoadServicePanels(World& world, Transform* canvas) {
    GameObject* holder = world.CreateObject("ServicosRodovia", canvas);
    holder->layer = kit::kUiLayer;
    Rect(*holder)->SetStretch();
    Transform* root = &holder->transform();

    for (Pedagio* plaza : world.FindObjectsOfType<Pedagio>(true)) AddTollPanel(*plaza, root);

    GameObject* fine = AddFinePanel(root);
    for (PedagioMulta* zone : world.FindObjectsOfType<PedagioMulta>(true)) zone->painelMulta = fine;

    std::vector<Radar*> cameras = world.FindObjectsOfType<Radar>(true);
    if (!cameras.empty()) {
        // The first camera serves as the template: the notice fills its fields, then the loop
        // copies them to each camera, harmlessly including the first itself.
        Radar& first = *cameras.front();
        GameObject* notice = AddCameraNotice(root, first);
        for (Radar* r : cameras) {
            r->painelMulta = notice;
            r->imagemTruck = first.imagemTruck;
            r->textoValorMulta = first.textoValorMulta;
            r->textoVelocidadeAtual = first.textoVelocidadeAtual;
            r->textoVelocidadeDaVia = first.textoVelocidadeDaVia;
            r->textoNaturezaMulta = first.textoNaturezaMulta;
        }
    }

    std::vector<PostoSystem*> stations = world.FindObjectsOfType<PostoSystem>(true);
    if (!stations.empty()) {
        GameObject* empty = AddEmptyTankPanel(root, *stations.front());
        Button* ad = nullptr;
        // Found by the object name given in AddEmptyTankPanel, so rename both together; otherwise
        // the stations receive a null button.
        if (Transform* b = empty->transform().Find("EmergencyFuelRefilAD"))
            ad = b->gameObject().GetComponent<Button>();
        Transform* controls = canvas->Find("ControlesMoveis");
        for (PostoSystem* posto : stations)
            AddFuelPanel(*posto, root, empty, ad, controls ? &controls->gameObject() : nullptr);
    }

    // Sits on the holder because it watches its own children. A HUD path that does not exist on
    // this canvas is left out of the list.
    auto* clearance = holder->AddComponent<RoadCardClearance>();
    for (const char* path : {"ControlesMoveis/BotoesExtras", "ControlesMoveis/AbrirSuspensao"})
        if (Transform* t = canvas->Find(path)) clearance->yielding.push_back(&t->gameObject());
}

}  // namespace boleia
