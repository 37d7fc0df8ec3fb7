// Relay only, no room, through the room browser tab's card: the host is shown its code, a code
// the relay does not know leaves the card usable, the host's code typed loosely connects.
#include <gtest/gtest.h>

#include "content/online/RoomBrowserTab.h"
#include "online/RelaySimpleUI.h"
#include "online_fixture.h"
#include "platform/core/log.h"

namespace boleia {
namespace {

using test::OnlinePeer;
using test::StepWorlds;

RelaySimpleUI* BuildCard(OnlinePeer& peer, const char* connectionType) {
    peer.world().MakeCurrent();
    GameObject* canvas = CreateCanvas(peer.world(), "Canvas");
    BuildRoomBrowserTab(peer.world(), canvas->transform());
    auto* ui = peer.world().FindObjectOfType<RelaySimpleUI>();
    ui->relay->connectionType = connectionType;
    peer.t->Step();
    return ui;
}

class RelaySimpleUITest : public test::StopsServices<::testing::TestWithParam<const char*>> {
protected:
    void SetUp() override { online::ResetServices(); }
};

TEST_P(RelaySimpleUITest, HostShowsItsCodeAndAClientJoinsWithIt) {
    OnlinePeer host, client;
    RelaySimpleUI* hostUi = BuildCard(host, GetParam());
    RelaySimpleUI* clientUi = BuildCard(client, GetParam());

    host.world().MakeCurrent();
    ASSERT_TRUE(hostUi->btnHost->Press());
    EXPECT_EQ(hostUi->txtStatus->text, "Criando sala...");
    ASSERT_TRUE(
        StepWorlds({host.t.get()}, [&] { return hostUi->txtStatus->text == "Host iniciado!"; }));
    const std::string& shown = hostUi->txtCode->text;
    ASSERT_EQ(shown.rfind("Código: ", 0), 0u) << shown;
    std::string code = shown.substr(std::string("Código: ").size());
    EXPECT_EQ(code.size(), 6u);
    EXPECT_FALSE(hostUi->btnHost->interactable);
    EXPECT_FALSE(hostUi->btnJoin->interactable);
    EXPECT_TRUE(host.manager->IsHost());

    // A code the relay does not know: the status stays, the buttons stay usable.
    client.world().MakeCurrent();
    clientUi->inputJoinCode->SetText("ZZZZZZ");
    ASSERT_TRUE(clientUi->btnJoin->Press());
    ASSERT_TRUE(
        StepWorlds({client.t.get()}, [] { return Log::Contains("[RELAY] cliente não entrou"); }));
    EXPECT_EQ(clientUi->txtStatus->text, "Entrando...");
    EXPECT_TRUE(clientUi->btnJoin->interactable);

    // The host's code, typed in lower case with blanks.
    std::string loose = " ";
    for (char c : code) loose += char(std::tolower(static_cast<unsigned char>(c))), loose += ' ';
    clientUi->inputJoinCode->SetText(loose);
    ASSERT_TRUE(clientUi->btnJoin->Press());
    ASSERT_TRUE(StepWorlds({host.t.get(), client.t.get()},
                           [&] { return client.manager->IsConnectedClient(); }));
    EXPECT_EQ(clientUi->txtStatus->text, "Conectado!");
    EXPECT_FALSE(clientUi->btnJoin->interactable);
    EXPECT_EQ(client.manager->Transport()->RelayData().isSecure, GetParam() == std::string("dtls"));
}

INSTANTIATE_TEST_SUITE_P(Endpoints, RelaySimpleUITest, ::testing::Values("dtls", "udp"));

}  // namespace
}  // namespace boleia
