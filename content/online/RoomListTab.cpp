// RoomListTab: the two-card layout, the row base and the inputs of the room list tabs.
#include "content/online/RoomListTab.h"

#include "content/kit/UiKit.h"

namespace boleia::room_list {

namespace {
// Builds the skeleton the room list tabs share. BuildTab makes a root that fills its parent, puts
// a list card and a side card on it and returns pointers to the parts; the caller then fills them,
// using the row and input helpers. No state is kept here, so the caller holds the only copy of the
// Tab.
constexpr Vector2 kTopLeft{0, 0};
constexpr float kSideWidth = 460;  // the action card; the list takes the rest, 20 apart
}  // namespace

Tab BuildTab(World& world, Transform& parent, const char* name, const char* listTitle,
             float rowsTop, const char* sideName, const char* sideTitle) {
    Tab tab;
    tab.root = world.CreateObject(name, &parent);
    tab.root->layer = kit::kUiLayer;
    Rect(*tab.root)->SetStretch();
    Transform* t = &tab.root->transform();

    GameObject* list = kit::PlaceCard(t, "CartaoSalas", kTopLeft, {0, 0}, {640, 520});
    // This replaces the 640 by 520 given to PlaceCard: the right inset is 460 + 20 = 480, so the
    // list stops 20 short of the side card at any window width.
    Rect(*list)->SetStretch(0, 0, kSideWidth + 20, 0);
    tab.listCard = &list->transform();
    kit::PlaceLabel(tab.listCard, "Titulo", listTitle, 28, {24, 14}, {400, 40})->bold = true;
    tab.scroll = CreateScrollView(tab.listCard, "ListaSalas", &tab.rows);
    // The title ends at 14 + 40 = 54, so a smaller rowsTop would put the first row under it.
    Rect(*tab.scroll)->SetStretch(16, rowsTop, 16, 16);

    // The side card keeps its width at the right edge, over the tab's whole height.
    GameObject* side = kit::PlaceCard(t, sideName, {1, 0}, {0, 0}, {kSideWidth, 520});
    RectTransform* sideRect = Rect(*side);
    // With the anchors spanning the full height, a sizeDelta height of 0 means exactly as tall as
    // the tab, and the 520 above no longer counts.
    sideRect->anchorMin = {1, 0};
    sideRect->anchorMax = {1, 1};
    sideRect->pivot = {1, 0};
    sideRect->anchoredPosition = {0, 0};
    sideRect->sizeDelta = {kSideWidth, 0};
    tab.side = &side->transform();
    kit::PlaceLabel(tab.side, "Titulo", sideTitle, 28, {24, 14}, {370, 40})->bold = true;
    return tab;
}

Image* RowBase(GameObject& root, float height) {
    root.layer = kit::kUiLayer;
    Rect(root)->sizeDelta = {0, height};
    auto* bg = root.AddComponent<Image>();
    bg->color = palette::kCard;
    bg->cornerRadius = 12;
    return bg;
}

Button* PlaceRowJoin(Transform* row, const char* name, float width) {
    return kit::PlaceButton(row, name, "Entrar", palette::kBlue, {1, 0.5f}, {-14, 0}, {width, 58},
                            24);
}

InputField* PlaceInput(Transform* parent, const char* name, const char* placeholder, Vector2 at,
                       Vector2 size, int limit) {
    InputField* input = CreateInputField(parent, name, placeholder);
    Rect(*input)->SetAnchored(kTopLeft, at, size, kTopLeft);
    input->characterLimit = limit;
    return input;
}

}  // namespace boleia::room_list
