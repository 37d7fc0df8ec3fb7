// ChatManager: the room's chat box. Any player sends a line; the server names the sender (the
// name of the first spawned object of theirs with a PlayerIdentity, else "ID " and the client
// id), cuts the message to `kMaxMessageBytes` bytes of whole characters, and relays it to
// everybody; each device appends it to the conversation, its own lines in green as "Você".
//
// A message keeps its own rich text (colour and bold tags) inside its line: tags it leaves
// open are closed at the end of the line, and closing tags it has too many of are absorbed
// by the line itself, so no message can colour or embolden the lines after it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/net/network_behaviour.h"
#include "platform/ui/ui.h"

namespace boleia {

class ChatManager : public net::NetworkBehaviour {
public:
    static constexpr size_t kMaxMessageBytes = 200;

    Ref<InputField> chatInput;
    Ref<Text> chatDisplay;
    Ref<ScrollRect> scrollRect;
    Ref<Button> sendButton;

    net::ServerRpc<std::string> SendChatServerRpc{this, &ChatManager::OnSendChatServer,
                                                  net::RequireOwnership::No};
    net::ClientRpc<std::string, std::string, uint64_t> ReceiveChatClientRpc{
        this, &ChatManager::OnReceiveChatClient};

    void SendChatMessage();

    // One line of the conversation as it is appended to the display.
    static std::string ChatLine(std::string_view message, std::string_view name, bool own);
    // The message's rich text kept within its line (see the top of this file).
    static std::string ContainRichText(std::string_view message, std::string_view lineColor);

    void Start() override;
    void Update() override;

    BOLEIA_FIELDS(ChatManager, chatInput, chatDisplay, scrollRect, sendButton)

private:
    void OnSendChatServer(std::string message, const net::ServerRpcParams& p);
    void OnReceiveChatClient(std::string message, std::string pName, uint64_t sId);
};

}  // namespace boleia
