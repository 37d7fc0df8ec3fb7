// RoomCodePanel: the host's join code on screen and on the clipboard.
#include "online/RoomCodePanel.h"

#include "online/SessionKeeper.h"
#include "platform/core/log.h"
#include "platform/input/clipboard.h"
#include "platform/net/network_manager.h"

namespace boleia {

namespace {
// Polls the hosted room's code in every Update and keeps the panel visible only while there is
// one. The code is empty unless this process is the server and a SessionKeeper exists.
std::string HostedCode() {
    net::NetworkManager* m = net::NetworkManager::Singleton();
    SessionKeeper* keeper = SessionKeeper::Instance.get();
    if (!m || !m->IsServer() || !keeper) return "";
    return keeper->joinCode;
}
}  // namespace

void RoomCodePanel::Update() {
    const std::string code = HostedCode();
    if (GameObject* p = painel.get())
        if (p->activeSelf() != !code.empty()) p->SetActive(!code.empty());
    // shown_ is the last code drawn. Returning here keeps "Copiado!" on screen until the code
    // changes.
    if (code == shown_) return;
    shown_ = code;
    if (Text* t = textoCodigo.get()) t->text = prefixo + code;
    if (Text* t = textoCopiado.get()) t->text = "";
}

void RoomCodePanel::CopyJoinCode() {
    const std::string code = HostedCode();
    // With no code the clipboard keeps what it held.
    if (code.empty()) return;
    SetClipboardText(code);
    Log::Info("[MP] Código copiado: " + code);
    if (Text* t = textoCopiado.get()) t->text = "Copiado!";
}

}  // namespace boleia
