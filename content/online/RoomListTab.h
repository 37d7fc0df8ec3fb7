// RoomListTab: what the "Entrar por nome" and "Navegador de salas" tabs share — the tab's two
// cards (the room list on the left, a card of actions on the right), the base of a room row and
// the text inputs placed on those cards.
#pragma once

#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace boleia::room_list {

struct Tab {
    GameObject* root = nullptr;     // fills the parent; the tab's behaviours go on it
    Transform* listCard = nullptr;  // the left card: its title at the top, the rows below
    ScrollRect* scroll = nullptr;
    Transform* rows = nullptr;  // the scroll view's content, where the rows go
    Transform* side = nullptr;  // the right card, titled
};

// The tab `name` under `parent`: the list card titled `listTitle` whose rows start `rowsTop`
// canvas units from its top (room for a button beside the title), and the side card
// `sideName` titled `sideTitle`.
Tab BuildTab(World& world, Transform& parent, const char* name, const char* listTitle,
             float rowsTop, const char* sideName, const char* sideTitle);

// A room row's root: on the UI layer, `height` tall, on a rounded card background.
Image* RowBase(GameObject& root, float height);
// A row's join button "Entrar", at the row's right end.
Button* PlaceRowJoin(Transform* row, const char* name, float width);

// A text input whose box has its top-left corner at `at` from the parent's top-left.
InputField* PlaceInput(Transform* parent, const char* name, const char* placeholder, Vector2 at,
                       Vector2 size, int limit);

}  // namespace boleia::room_list
