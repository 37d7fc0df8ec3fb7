// RelaySimpleUI: two buttons over RelayNetManager. The host is shown the join code; a client
// types it and joins.
#pragma once

#include "online/RelayNetManager.h"
#include "platform/ui/ui.h"

namespace boleia {

class RelaySimpleUI : public Behaviour {
public:
    Ref<RelayNetManager> relay;
    Ref<Button> btnHost;
    Ref<Button> btnJoin;
    Ref<InputField> inputJoinCode;
    Ref<Text> txtStatus;
    Ref<Text> txtCode;

    void Start() override;
    void Host();  // btnHost
    void Join();  // btnJoin

    BOLEIA_FIELDS(RelaySimpleUI, relay, btnHost, btnJoin, inputJoinCode, txtStatus, txtCode)

private:
    Routine HostRoutine();
    Routine JoinRoutine(std::string code);
    void SetStatus(const std::string& text);
    void LockButtons();
};

// A relay join code as typed: blanks anywhere dropped, letters in upper case ("ab c234 " ->
// "ABC234"); the relay reads codes without regard to case and refuses impossible ones.
std::string NormalizeJoinCode(std::string_view typed);

}  // namespace boleia
