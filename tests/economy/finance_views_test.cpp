// Balance label, finance panel, thank-you popup and creator code, on the real menu scene.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "content/scenes/Scenes.h"
#include "economy/AgradecimentoPopup.h"
#include "economy/DinheiroGravadores.h"
#include "economy/DinheiroManager.h"
#include "economy/DinheiroUIText.h"
#include "economy/UIFinancas.h"
#include "flow/MenuManager.h"
#include "platform/format/format.h"
#include "support/test_world.h"

namespace boleia {
namespace {

// Plays the menu's money views against saved values and checks what the player reads. A test seeds
// the store or settings first, opens the menu, then moves money through the ledger or calls a
// popup or button handler, and compares texts, colours, the balance and the stored keys. Seeding
// has to come before OpenMenu, because the scene takes its starting values as it comes up. The
// culture is shared by all tests, so it is set to en-US on both sides of each one.
struct MenuWorld : ::testing::Test {
    test::TestWorld t;
    void SetUp() override {
        SetCurrentCulture(Culture::FromName("en-US"));
        RegisterGameScenes(t.world());
    }
    void TearDown() override { SetCurrentCulture(Culture::FromName("en-US")); }
    void OpenMenu() {
        t.world().LoadSceneNow("Menu");
        t.Step(2);
    }
    DinheiroManager& Ledger() { return *DinheiroManager::Instance.get(); }
    // The true argument takes in inactive objects, since the finance tab need not be the one on
    // show.
    UIFinancas& Panel() { return *t.world().FindObjectOfType<UIFinancas>(true); }
    // Gives null when the canvas has no such child, so a test can tell a missing notice from a
    // hidden one. The menu must already be open, because MenuCanvas is used unchecked.
    GameObject* DamagedNotice() {
        Transform* notice =
            t.world().Find("MenuCanvas")->transform().Find("PainelDadosDanificados");
        return notice ? &notice->gameObject() : nullptr;
    }
};

TEST_F(MenuWorld, BalanceShowsGroupedOnTheLabelAndWithCentsOnThePanel) {
    t.store().SetFloat("dinheiro_saldo", 1234.56f);
    OpenMenu();
    auto* label = t.world().FindObjectOfType<DinheiroUIText>();
    ASSERT_NE(label, nullptr);
    // The label rounds 1234.56 to whole reais, while the panel below keeps the cents.
    EXPECT_EQ(label->texto->text, "R$ 1,235");
    Panel().AtualizarTudo();
    EXPECT_EQ(Panel().textoSaldo->text, "SALDO: R$1,234.56");
    label->usarSeparadorMilhar = false;
    // 1234.56 + 1000 = 2234.56, which the label rounds to 2235, now without a separator.
    Ledger().Adicionar(1000, "Recebido");
    EXPECT_EQ(label->texto->text, "R$ 2235");
    SetCurrentCulture(Culture::FromName("pt-BR"));
    label->usarSeparadorMilhar = true;
    // Called directly, so the ledger plays no part. 1234567 is below 2^24, so a float holds it
    // exactly and no digit is lost.
    label->AtualizarTexto(1234567.f);
    EXPECT_EQ(label->texto->text, "R$ 1.234.567");
}

TEST_F(MenuWorld, PanelShowsTheNewestTenRowsColouredByDirection) {
    OpenMenu();
    t.world().FindObjectOfType<MenuManager>()->OpenMenu(2);  // the Finanças tab
    UIFinancas& panel = Panel();
    t.Step();
    EXPECT_EQ(panel.textoSemLancamentos->text, "Nenhum lançamento.");
    EXPECT_TRUE(panel.textoSemLancamentos->gameObject().activeSelf());
    EXPECT_EQ(panel.textoTituloLancamentos->text, "Últimos lançamentos:");

    // Nineteen credits and one debit make twenty movements, twice what the list shows. The debit
    // comes last, so it must be row 0, with the latest credit in row 1.
    for (int i = 0; i < 19; ++i) Ledger().Adicionar(10, "Recebido");
    ASSERT_TRUE(Ledger().Remover(75, "Pagamento de pedágio"));
    t.Step();
    Transform& rows = *panel.content.get();
    ASSERT_EQ(rows.childCount(), 10);
    EXPECT_FALSE(panel.textoSemLancamentos->gameObject().activeSelf());
    auto text = [&](int row, const char* child) {
        return rows.GetChild(row)->Find(child)->gameObject().GetComponent<Text>();
    };
    EXPECT_EQ(text(0, "Descricao")->text, "Pagamento de pedágio");
    EXPECT_EQ(text(0, "Valor")->text, "Valor: R$ -75.00");
    EXPECT_EQ(text(0, "Valor")->color, panel.corSaida);
    EXPECT_EQ(text(1, "Valor")->text, "Valor: R$ +10.00");
    EXPECT_EQ(text(1, "Valor")->color, panel.corEntrada);
    // rfind from position 0 matches only a prefix, which leaves out the date itself, as it changes
    // with each run.
    EXPECT_EQ(text(0, "Data")->text.rfind("Data: ", 0), 0u);
}

TEST_F(MenuWorld, ViewsUnsubscribeWhenDisabled) {
    OpenMenu();
    // The event is static, so a handler left behind would outlive its view. Counts are compared
    // with this one because other objects may subscribe too.
    size_t before = DinheiroManager::OnSaldoAlterado.SubscriberCount();
    GameObject* canvas = t.world().Find("MenuCanvas");
    canvas->SetActive(false);
    EXPECT_LT(DinheiroManager::OnSaldoAlterado.SubscriberCount(), before);
    canvas->SetActive(true);
    // Equality matters here: a higher count would mean a view subscribed twice and would update
    // twice per change.
    EXPECT_EQ(DinheiroManager::OnSaldoAlterado.SubscriberCount(), before);
}

TEST_F(MenuWorld, ThankYouGiftIsMarkedOnlyWhenReceivedAndPaysOnce) {
    OpenMenu();
    auto* popup = t.world().FindObjectOfType<AgradecimentoPopup>();
    ASSERT_TRUE(popup->painelAgradecimento->activeSelf());
    EXPECT_FALSE(t.ReopenStore()->HasKey("AGRADECIMENTO_100K")) << "shown is not received";

    // Quitting with the popup open: the next start offers the gift again.
    t.RestartStore();
    t.world().LoadScene("Menu");
    t.Step(3);
    // Fetched again, because the earlier pointer belongs to the menu scene that was replaced.
    popup = t.world().FindObjectOfType<AgradecimentoPopup>();
    ASSERT_TRUE(popup->painelAgradecimento->activeSelf()) << "the gift was lost";

    popup->Fechar();  // "Receber"
    EXPECT_FALSE(popup->painelAgradecimento->activeSelf());
    // The starting 20000 plus a gift of 100000.
    EXPECT_FLOAT_EQ(Ledger().saldo, 120000);
    EXPECT_EQ(Ledger().historico[0].descricao, "Premio");
    EXPECT_EQ(t.ReopenStore()->GetInt("AGRADECIMENTO_100K"), 1);
    popup->Fechar();
    EXPECT_FLOAT_EQ(Ledger().saldo, 120000) << "one gift per player";

    t.world().LoadScene("Menu");
    t.Step(3);
    popup = t.world().FindObjectOfType<AgradecimentoPopup>();
    EXPECT_FALSE(popup->painelAgradecimento->activeSelf());
    EXPECT_FLOAT_EQ(Ledger().saldo, 120000);
}

// A damaged prefs file: the player is told once, a copy is kept, and the first-start gift is
// not offered again to a player who has played before.
TEST_F(MenuWorld, DamagedDataIsToldOnceAndTheGiftDoesNotReturn) {
    // The text breaks off inside a key, so it cannot be parsed. The temporary stream closes at the
    // end of the statement, which puts the bytes on disk before RestartStore reads them.
    std::ofstream(t.dataDir() / "prefs.json") << "{\"version\":1,\"values\":{\"dinheiro_sal";
    t.RestartStore();
    ASSERT_TRUE(t.store().DamagedCopy().has_value());
    EXPECT_TRUE(std::filesystem::exists(*t.store().DamagedCopy())) << "the copy is kept";
    OpenMenu();
    GameObject* notice = DamagedNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->activeInHierarchy());
    Transform* text = notice->transform().FindDescendant("Texto");
    EXPECT_EQ(text->gameObject().GetComponent<Text>()->text,
              "Seus dados estavam danificados; uma cópia foi guardada.");
    auto* popup = t.world().FindObjectOfType<AgradecimentoPopup>();
    EXPECT_FALSE(popup->painelAgradecimento->activeSelf()) << "not a first start";
    // A new player's balance: 120000 here would mean that the gift had been paid.
    EXPECT_FLOAT_EQ(Ledger().saldo, 20000);

    ASSERT_TRUE(notice->transform()
                    .FindDescendant("FecharAviso")
                    ->gameObject()
                    .GetComponent<Button>()
                    ->Press());
    EXPECT_FALSE(notice->activeSelf());
    t.world().LoadScene("Menu");
    t.Step(3);
    EXPECT_FALSE(DamagedNotice()->activeInHierarchy()) << "told once";
    // The key is set although no gift was paid. Without it, the next start would find a sound file
    // with no mark and offer the gift.
    EXPECT_EQ(t.ReopenStore()->GetInt("AGRADECIMENTO_100K"), 1) << "and the next start knows";
}

TEST_F(MenuWorld, AnUndamagedStartShowsNoNotice) {
    OpenMenu();
    // The notice has to exist, hidden; a null here would make the next check meaningless.
    ASSERT_NE(DamagedNotice(), nullptr);
    EXPECT_FALSE(DamagedNotice()->activeInHierarchy());
}

TEST_F(MenuWorld, CreatorCodeMatchesExactlyAndPaysEveryTime) {
    t.settings().Set("creatorCode", "Codigo123");
    OpenMenu();
    auto* code = t.world().FindObjectOfType<DinheiroGravadores>(true);
    ASSERT_NE(code, nullptr);
    float start = Ledger().saldo;
    // Different case, a trailing space, nothing at all, and another word. One balance check after
    // the loop is enough, since nothing in it lowers the balance.
    for (const char* wrong : {"codigo123", "Codigo123 ", "", "MoonPQX7R19"}) {
        code->Field->SetText(wrong);
        code->MoneyDev();
    }
    EXPECT_FLOAT_EQ(Ledger().saldo, start);
    code->Field->SetText("Codigo123");
    code->MoneyDev();
    code->MoneyDev();
    // Two presses pay twice: unlike the thank-you gift, the code leaves no mark that stops a
    // second payment.
    EXPECT_FLOAT_EQ(Ledger().saldo, start + 2 * code->Valor);
    EXPECT_EQ(Ledger().historico[0].descricao, "Recebido");
    EXPECT_FALSE(Log::Contains("Codigo123")) << "the code never reaches the log";
}

}  // namespace
}  // namespace boleia
