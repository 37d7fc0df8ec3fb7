// ChatManager: send, name and relay on the server, append on every device.
#include "replication/ChatManager.h"

#include <algorithm>
#include <vector>

#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/net/fixed_string.h"
#include "platform/net/network_manager.h"
#include "platform/net/network_object.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/ui_system.h"
#include "replication/PlayerIdentity.h"

namespace boleia {

namespace {
bool OnlyBlanks(std::string_view s) {
    for (char c : s)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
    return true;
}
}  // namespace

std::string ChatManager::ContainRichText(std::string_view message, std::string_view lineColor) {
    // Walk the tags as the display reads them: what opens, what closes, what it closes too many.
    std::vector<bool> open;  // true: a colour, false: bold
    int extraColorClosers = 0;
    size_t i = 0;
    while (i < message.size()) {
        if (message[i] != '<') {
            ++i;
            continue;
        }
        const size_t close = message.find('>', i);
        if (close == std::string_view::npos) break;
        const std::string_view tag = message.substr(i + 1, close - i - 1);
        Color c;
        bool handled = true;
        if (tag.substr(0, 6) == "color=" && ParseColor(tag.substr(6), &c)) {
            open.push_back(true);
        } else if (tag == "/color") {
            // The display closes the latest colour, whatever else is open after it.
            auto last = std::find(open.rbegin(), open.rend(), true);
            if (last != open.rend())
                open.erase(std::next(last).base());
            else
                ++extraColorClosers;  // it would close the line's own colour
        } else if (tag == "b") {
            open.push_back(false);
        } else if (tag == "/b") {
            auto last = std::find(open.rbegin(), open.rend(), false);
            if (last != open.rend()) open.erase(std::next(last).base());
        } else {
            handled = false;
        }
        i = handled ? close + 1 : i + 1;
    }
    std::string out;
    // One spare opening of the line's colour for each closing tag the message has too many.
    for (int k = 0; k < extraColorClosers; ++k) out += "<color=" + std::string(lineColor) + ">";
    out += message;
    for (auto it = open.rbegin(); it != open.rend(); ++it) out += *it ? "</color>" : "</b>";
    return out;
}

std::string ChatManager::ChatLine(std::string_view message, std::string_view name, bool own) {
    const std::string_view color = own ? "#00FF00" : "#FFFFFF";
    std::string line = "<color=" + std::string(color) + ">";
    line += own ? std::string("Você") : std::string(name);
    line += ": ";
    line += ContainRichText(message, color);
    line += "</color>\n";
    return line;
}

void ChatManager::Start() {
    if (Button* b = sendButton.get())
        BindClick(b, this, [](ChatManager& c) { c.SendChatMessage(); });
    if (Text* d = chatDisplay.get()) d->text.clear();
}

void ChatManager::Update() {
    InputField* in = chatInput.get();
    if (!in || !in->isFocused()) return;
    Input* keys = Input::Get();
    if (keys && (keys->GetKeyDown("Return") || keys->GetKeyDown("Keypad Enter"))) SendChatMessage();
}

void ChatManager::SendChatMessage() {
    InputField* in = chatInput.get();
    if (!in || OnlyBlanks(in->text())) return;
    SendChatServerRpc(in->text());
    in->SetText("");
    in->ActivateInputField();
}

void ChatManager::OnSendChatServer(std::string message, const net::ServerRpcParams& p) {
    const uint64_t sender = p.Receive.SenderClientId;
    // A message longer than the cap is cut on a whole character.
    message = std::string(net::Utf8Prefix(message, kMaxMessageBytes));
    std::string name = "ID " + std::to_string(sender);
    if (net::NetworkManager* m = GetNetworkManager())
        for (net::NetworkObject* o : m->SpawnedObjectsList()) {
            if (o->OwnerClientId() != sender) continue;
            if (auto* id = o->GetComponent<PlayerIdentity>()) {
                name = id->GetPlayerName();
                break;
            }
        }
    ReceiveChatClientRpc(message, name, sender);
}

void ChatManager::OnReceiveChatClient(std::string message, std::string pName, uint64_t sId) {
    Text* d = chatDisplay.get();
    if (!d) return;
    net::NetworkManager* m = GetNetworkManager();  // (checked below before use)
    const bool own = m && sId == m->LocalClientId();
    // What the server sent is checked here too: a peer other than our server may have sent it.
    message = std::string(net::Utf8Prefix(message, kMaxMessageBytes));
    pName = std::string(net::Utf8Prefix(pName, net::FixedString32Bytes::kCapacity));
    d->text += ChatLine(message, pName, own);
    Log::Info("[CHAT] " + pName + ": " + message);
    // The display grows with the conversation (a line of the box holds some 44 letters).
    if (RectTransform* r = Rect(*d)) {
        int rows = 0;
        size_t from = 0;
        const std::string plain = StripRichText(d->text);
        for (size_t at; (at = plain.find('\n', from)) != std::string::npos; from = at + 1)
            rows += 1 + int((at - from) / 44);
        r->sizeDelta.y = std::max(40.f, float(rows) * d->fontSize * 1.3f + 8);
    }
    if (UISystem* ui = world().GetSystem<UISystem>()) ui->Layout(world());
    // The bottom of the conversation: the layout keeps the offset within the content.
    if (ScrollRect* s = scrollRect.get()) s->scrollOffset.y = 1e9f;
}

}  // namespace boleia
