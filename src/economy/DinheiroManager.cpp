// DinheiroManager: credits, debits, history trimming and the store round trip.
#include "economy/DinheiroManager.h"

#include <algorithm>
#include <cmath>

#include "core/Prefs.h"
#include "platform/core/log.h"
#include "platform/format/format.h"
#include "platform/input/input.h"

namespace boleia {

namespace {
// Upper bound on the records Carregar reads back, far above the default maxHistorico of 20.
constexpr int kMaxStoredRecords = 10000;
std::string Now() {
    return FormatDate(LocalNow(), "dd/MM/yyyy HH:mm");
}
// Builds the key of one field of one record: index 3 with "_valor" gives
// "dinheiro_historico_3_valor". The index is the record's place in the history, not a lasting id.
std::string HistoricoKey(int i, const char* suffix) {
    return std::string(DinheiroManager::CHAVE_HISTORICO) + std::to_string(i) + suffix;
}
}  // namespace

DinheiroManager::Transacao::Transacao(std::string d, float v, bool e)
    : descricao(std::move(d)), valor(v), dataHora(Now()), entrada(e) {}

void DinheiroManager::Awake() {
    if (DinheiroManager* live = Instance.get(); live && live != this) {
        // A ledger from an earlier scene lives on; this copy goes.
        Destroy(&gameObject());
        return;
    }
    // Set before Carregar, because its events reach listeners that look the ledger up through
    // Instance.
    Instance = this;
    world().DontDestroyOnLoad(&gameObject());
    Carregar();
}

void DinheiroManager::OnDestroy() {
    // A discarded duplicate also ends here and must not clear the reference to the live ledger.
    if (Instance.get() == this) Instance.reset();
}

void DinheiroManager::Update() {
    if (Instance.get() != this) return;
    if (Input* input = Input::Get(); input && input->GetKeyDown("M")) Adicionar(50000, "DevMoney");
}

void DinheiroManager::Adicionar(float valor, const std::string& descricao) {
    // Also refuses NaN and infinities: one bad amount would otherwise ruin the balance for good.
    if (!(valor > 0) || !std::isfinite(valor)) return;
    saldo += valor;
    Registrar(descricao, valor, true);
}

// True only when the money was taken; on false the balance, history and store are untouched.
// Spending the exact balance is allowed: 500 out of 500 leaves 0.
bool DinheiroManager::Remover(float valor, const std::string& descricao) {
    if (!(valor > 0) || !std::isfinite(valor)) return false;
    if (valor > saldo) {
        Log::Info("Saldo insuficiente.");
        return false;
    }
    saldo -= valor;
    Registrar(descricao, valor, false);
    return true;
}

// Callers change saldo first. The record is then added and trimmed and everything is saved before
// the events fire, so listeners see the final state, already stored.
void DinheiroManager::Registrar(const std::string& descricao, float valor, bool entrada) {
    historico.insert(historico.begin(), Transacao(descricao, valor, entrada));
    LimitarHistorico();
    Salvar();
    OnSaldoAlterado.Invoke(saldo);
    OnHistoricoAlterado.Invoke();
}

void DinheiroManager::LimitarHistorico() {
    // Newest records sit at the front, so shrinking drops the oldest: with a limit of 20, the 21st
    // goes. A limit of 0 keeps none, and a negative one turns trimming off.
    if (maxHistorico >= 0 && historico.size() > size_t(maxHistorico))
        historico.resize(size_t(maxHistorico));
}

void DinheiroManager::Salvar() {
    Store& store = Prefs();
    store.SetFloat(CHAVE_SALDO, saldo);
    store.SetInt("dinheiro_historico_count", int(historico.size()));
    // Each insertion at the front shifts the index of the older records, so the whole history is
    // rewritten. Keys past the saved count may remain, but Carregar stops at the count.
    for (size_t i = 0; i < historico.size(); ++i) {
        const Transacao& t = historico[i];
        store.SetString(HistoricoKey(int(i), "_desc"), t.descricao);
        store.SetFloat(HistoricoKey(int(i), "_valor"), t.valor);
        store.SetInt(HistoricoKey(int(i), "_tipo"), t.entrada ? 1 : 0);
        store.SetString(HistoricoKey(int(i), "_data"), t.dataHora);
    }
    store.Save();
}

void DinheiroManager::Carregar() {
    Store& store = Prefs();
    saldo = store.GetFloat(CHAVE_SALDO, saldoInicial);
    historico.clear();
    // A damaged count must not make the game read (and hold) millions of records.
    int count = std::clamp(store.GetInt("dinheiro_historico_count", 0), 0, kMaxStoredRecords);
    for (int i = 0; i < count; ++i) {
        Transacao t(store.GetString(HistoricoKey(i, "_desc"), "???"),
                    store.GetFloat(HistoricoKey(i, "_valor"), 0),
                    store.GetInt(HistoricoKey(i, "_tipo"), 1) == 1);
        // The constructor has just stamped the current time; the saved date replaces it, and the
        // stamp stays only when no date was stored.
        t.dataHora = store.GetString(HistoricoKey(i, "_data"), t.dataHora);
        historico.push_back(std::move(t));
    }
    OnSaldoAlterado.Invoke(saldo);
    OnHistoricoAlterado.Invoke();
}

}  // namespace boleia
