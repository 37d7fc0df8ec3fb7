// The money ledger: credits, debits, history limits, the store round trip and the singleton.
#include <gtest/gtest.h>

#include <cmath>

#include "economy/DinheiroManager.h"
#include "support/test_world.h"

namespace boleia {
namespace {

// Runs the ledger against a fresh world and store for each test and counts its two static events.
// The handlers are subscribed in SetUp, before a ledger exists, so the announcement made at start
// is counted as well. Create then starts a ledger, which loads its balance and history from the
// store; tests that need saved data must write it before that call. Later credits and debits are
// followed through the balance, the history, the events and a reopened store.
struct LedgerTest : ::testing::Test {
    test::TestWorld t;
    int saldoEvents = 0, historicoEvents = 0;
    float lastSaldo = -1;

    void SetUp() override {
        DinheiroManager::OnSaldoAlterado.Subscribe(this, [this](float s) {
            ++saldoEvents;
            lastSaldo = s;
        });
        DinheiroManager::OnHistoricoAlterado.Subscribe(this, [this] { ++historicoEvents; });
    }
    // The events are static and their handlers capture this fixture. Left subscribed, they would
    // be called by the next test's ledger after this object is gone.
    void TearDown() override {
        DinheiroManager::OnSaldoAlterado.Unsubscribe(this);
        DinheiroManager::OnHistoricoAlterado.Unsubscribe(this);
    }
    // Sets both limits inside the build block, so that the ledger starts with them and not with
    // its defaults.
    DinheiroManager* Create(float saldoInicial = 20000, int maxHistorico = 20) {
        t.world().BeginBuild();
        auto* ledger = t.world().CreateObject("Ledger")->AddComponent<DinheiroManager>();
        ledger->saldoInicial = saldoInicial;
        ledger->maxHistorico = maxHistorico;
        t.world().EndBuild();
        return ledger;
    }
};

TEST_F(LedgerTest, FirstStartHasTheInitialBalanceAndAnnouncesIt) {
    DinheiroManager* ledger = Create();
    EXPECT_EQ(DinheiroManager::Instance.get(), ledger);
    EXPECT_FLOAT_EQ(ledger->ObterSaldo(), 20000);
    EXPECT_TRUE(ledger->historico.empty());
    EXPECT_EQ(saldoEvents, 1);
    EXPECT_EQ(historicoEvents, 1);
    EXPECT_FLOAT_EQ(lastSaldo, 20000);
}

TEST_F(LedgerTest, DebitsUpToTheWholeBalanceAndRefusesMore) {
    DinheiroManager* ledger = Create(100);
    EXPECT_FALSE(ledger->Remover(100.01f, "Gasto"));
    EXPECT_TRUE(Log::Contains("Saldo insuficiente."));
    // A refused debit leaves no record. The next one equals the balance exactly and is accepted,
    // so the limit is inclusive.
    EXPECT_TRUE(ledger->historico.empty());
    EXPECT_TRUE(ledger->Remover(100, "Gasto"));
    EXPECT_FLOAT_EQ(ledger->saldo, 0);
    ASSERT_EQ(ledger->historico.size(), 1u);
    EXPECT_FALSE(ledger->historico[0].entrada);
    EXPECT_FLOAT_EQ(ledger->historico[0].valor, 100);
}

TEST_F(LedgerTest, NonPositiveAndNonFiniteAmountsChangeNothing) {
    DinheiroManager* ledger = Create();
    // Creation has already raised one event, so the loop is compared with this count and not with
    // zero.
    int before = saldoEvents;
    // NaN compares false with everything, so a plain test for amounts <= 0 would let it through,
    // and positive infinity would pass as well. Either one would ruin the balance for good.
    for (float bad : {0.f, -5.f, NAN, INFINITY, -INFINITY}) {
        ledger->Adicionar(bad, "Recebido");
        EXPECT_FALSE(ledger->Remover(bad, "Gasto"));
    }
    EXPECT_FLOAT_EQ(ledger->saldo, 20000);
    EXPECT_TRUE(ledger->historico.empty());
    EXPECT_EQ(saldoEvents, before);
}

TEST_F(LedgerTest, TheHistoryKeepsTheNewestTwentyAndTheStoreFollows) {
    DinheiroManager* ledger = Create();
    // Records go in at the front, so after 21 credits number 21 is at index 0, number 2 is last
    // and number 1 has been dropped.
    for (int i = 1; i <= 21; ++i) ledger->Adicionar(float(i), "Recebido " + std::to_string(i));
    ASSERT_EQ(ledger->historico.size(), 20u);
    EXPECT_EQ(ledger->historico.front().descricao, "Recebido 21");
    EXPECT_EQ(ledger->historico.back().descricao, "Recebido 2");
    auto disk = t.ReopenStore();
    EXPECT_EQ(disk->GetInt("dinheiro_historico_count"), 20);
    EXPECT_EQ(disk->GetString("dinheiro_historico_0_desc"), "Recebido 21");
    EXPECT_EQ(disk->GetInt("dinheiro_historico_0_tipo"), 1);
    // 1 + 2 + ... + 21 = 231. The dropped record still counts, because the balance is stored by
    // itself and not summed from the history.
    EXPECT_FLOAT_EQ(disk->GetFloat("dinheiro_saldo"), 20000 + 231);
    // The text depends on the clock, so only its length of 16 characters is compared.
    EXPECT_EQ(ledger->historico[0].dataHora.size(), std::string("dd/MM/yyyy HH:mm").size());
}

TEST_F(LedgerTest, LoadingReadsStoredRecordsWithTheirDefaults) {
    Store& s = t.store();
    s.SetFloat("dinheiro_saldo", 1234.5f);
    s.SetInt("dinheiro_historico_count", 3);
    s.SetString("dinheiro_historico_0_desc", "Pagamento de pedágio");
    s.SetFloat("dinheiro_historico_0_valor", 75);
    s.SetInt("dinheiro_historico_0_tipo", 0);
    s.SetString("dinheiro_historico_0_data", "01/02/2026 10:30");
    s.SetInt("dinheiro_historico_1_tipo", 2);  // anything but 1 is money out
    // record 2 has no keys at all
    s.SetString("dinheiro_historico_3_desc", "beyond the count");
    // Loading happens as the ledger starts, so the keys had to be in place by now. The stored
    // 1234.5 wins over the initial 20000.
    DinheiroManager* ledger = Create();
    EXPECT_FLOAT_EQ(ledger->saldo, 1234.5f);
    ASSERT_EQ(ledger->historico.size(), 3u);
    EXPECT_EQ(ledger->historico[0].descricao, "Pagamento de pedágio");
    EXPECT_EQ(ledger->historico[0].dataHora, "01/02/2026 10:30");
    EXPECT_FALSE(ledger->historico[0].entrada);
    EXPECT_FALSE(ledger->historico[1].entrada);
    EXPECT_EQ(ledger->historico[2].descricao, "???");
    // A missing type counts as money in, whereas a stored value other than 1, such as the 2 in
    // record 1, counts as money out.
    EXPECT_TRUE(ledger->historico[2].entrada);
    EXPECT_FALSE(ledger->historico[2].dataHora.empty());
}

TEST_F(LedgerTest, ADamagedCountDoesNotFloodMemory) {
    t.store().SetInt("dinheiro_historico_count", 2000000000);
    DinheiroManager* ledger = Create();
    // No record keys exist, so believing the count would mean building two billion default
    // records. The test asks for a ceiling, not for an exact size.
    EXPECT_LE(ledger->historico.size(), 10000u);
}

TEST_F(LedgerTest, ASecondLedgerDestroysItselfAndTheFirstSurvivesSceneChanges) {
    t.world().RegisterScene(
        "Menu", [](World& w) { w.CreateObject("Ledger")->AddComponent<DinheiroManager>(); });
    t.world().RegisterScene("OFFLINE", [](World& w) {
        w.CreateObject("Ledger")->AddComponent<DinheiroManager>()->saldoInicial = 1;
    });
    t.world().LoadSceneNow("Menu");
    DinheiroManager* first = DinheiroManager::Instance.get();
    ASSERT_NE(first, nullptr);
    first->Adicionar(500, "Recebido");
    t.world().LoadScene("OFFLINE");
    // The steps let the requested scene change and the removal of the extra ledger finish before
    // the world is searched.
    t.Step(2);
    EXPECT_EQ(DinheiroManager::Instance.get(), first);
    EXPECT_EQ(t.world().FindObjectsOfType<DinheiroManager>().size(), 1u);
    // 20000 + 500 = 20500. The new scene's ledger, with its initial balance of 1, must not have
    // touched the first one.
    EXPECT_FLOAT_EQ(first->saldo, 20500);
}

TEST_F(LedgerTest, KeyMAddsDeveloperMoney) {
    DinheiroManager* ledger = Create();
    t.Step();
    t.input().QueueKey("M", true);
    t.Step();
    t.input().QueueKey("M", false);
    t.Step(3);
    // One press adds 50000 to the initial 20000. The total is read three steps after the release
    // was queued, so a grant repeated on each step would show up.
    EXPECT_FLOAT_EQ(ledger->saldo, 70000);
    EXPECT_EQ(ledger->historico[0].descricao, "DevMoney");
}

TEST_F(LedgerTest, ObterHistoricoReturnsACopy) {
    DinheiroManager* ledger = Create();
    ledger->Adicionar(10, "Recebido");
    auto copy = ledger->ObterHistorico();
    copy.clear();
    EXPECT_EQ(ledger->historico.size(), 1u);
}

}  // namespace
}  // namespace boleia
