// RelaySimpleUI: host and join buttons, status and code labels.
#include "online/RelaySimpleUI.h"

#include "platform/core/log.h"

namespace boleia {

// Turns clicks on the host and join buttons into routines that await RelayNetManager and report
// through the status and code labels. A typed code is normalised before it goes to the join
// routine. Exceptions from the network calls are caught and logged inside the routines, so they do
// not leave them. Without a relay reference a routine ends before it changes any label.
std::string NormalizeJoinCode(std::string_view typed) {
    std::string code;
    for (char c : typed) {
        // Hyphens are dropped as well as blanks, so "abc-234" becomes "ABC234".
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '-') continue;
        // Only ASCII a to z change; digits and other bytes pass through as typed.
        code += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    }
    return code;
}

void RelaySimpleUI::Start() {
    if (Button* b = btnHost.get()) BindClick(b, this, [](RelaySimpleUI& ui) { ui.Host(); });
    if (Button* b = btnJoin.get()) BindClick(b, this, [](RelaySimpleUI& ui) { ui.Join(); });
}

void RelaySimpleUI::Host() {
    StartRoutine(HostRoutine());
}

void RelaySimpleUI::Join() {
    InputField* input = inputJoinCode.get();
    // A missing input field counts as an empty code, and the join is still attempted with it.
    StartRoutine(JoinRoutine(NormalizeJoinCode(input ? input->text() : "")));
}

void RelaySimpleUI::SetStatus(const std::string& text) {
    if (Text* t = txtStatus.get()) t->text = text;
}

void RelaySimpleUI::LockButtons() {
    for (Button* b : {btnHost.get(), btnJoin.get()})
        if (b) b->interactable = false;
}

// An error leaves the status as it was and the buttons usable; it is logged.
Routine RelaySimpleUI::HostRoutine() {
    RelayNetManager* manager = relay.get();
    if (!manager) co_return;
    SetStatus("Criando sala...");
    std::string code;
    try {
        code = co_await manager->StartHostAsync();
    } catch (const std::exception& e) {
        Log::Error(std::string("[RELAY] host não iniciou: ") + e.what());
        co_return;
    }
    SetStatus("Host iniciado!");
    // The code appears only after hosting has started, because StartHostAsync throws instead of
    // returning it when the start fails.
    if (Text* t = txtCode.get()) t->text = "Código: " + code;
    LockButtons();
}

Routine RelaySimpleUI::JoinRoutine(std::string code) {
    RelayNetManager* manager = relay.get();
    if (!manager) co_return;
    SetStatus("Entrando...");
    bool started = false;
    try {
        Task<bool> joining = manager->StartClientAsync(code);
        started = co_await joining;
    } catch (const std::exception& e) {
        Log::Error(std::string("[RELAY] cliente não entrou: ") + e.what());
        co_return;
    }
    SetStatus(started ? "Conectado!" : "Falhou conectar!");
    LockButtons();
}

}  // namespace boleia
