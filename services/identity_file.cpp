// SQLite tables of device identities and signing keys; each record is its JSON text.
// Every write is durable when it returns (WAL journal, synchronous=FULL): a device made
// just before a crash still signs in as the same player afterwards.
#include "services/identity_file.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <nlohmann/json.hpp>

#include "services/errors.h"
#include "services/log.h"

namespace boleia::services {

namespace {

// One connection shared by the tables, used under one lock.
struct Database {
    sqlite3* db = nullptr;
    std::mutex mutex;
    ~Database() {
        if (db) sqlite3_close(db);
    }
    bool Exec(const char* sql) {
        return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
};

// A prepared statement that finalizes itself; Fail() throws store_unavailable.
class Statement {
public:
    // When prepare fails, SQLite leaves stmt_ null. Fail then throws out of the constructor, so
    // the destructor does not run, and there is nothing to finalize.
    Statement(sqlite3* db, const std::string& sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK) Fail();
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    // Parameters count from 1, while the columns in Text and Int count from 0. SQLITE_TRANSIENT
    // makes SQLite take its own copy, so a temporary such as the result of dump() may be passed.
    Statement& Bind(int i, const std::string& text) {
        if (sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()),
                              SQLITE_TRANSIENT) != SQLITE_OK)
            Fail();
        return *this;
    }
    // A plain write reports SQLITE_DONE on its first step, hence false. Writers can ignore the
    // result because an error leaves as an exception.
    bool Step() {  // true while rows come
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) Fail();
        return false;
    }
    // The bytes are copied because SQLite's pointer dies with the next step or the finalize. The
    // size is asked for after the text, as fetching the text may convert the value; SQL NULL
    // becomes an empty string.
    std::string Text(int column) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, column))) : "";
    }
    int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
    // Must run right after the failed call, with the lock still held: sqlite3_errmsg describes the
    // connection's latest call.
    [[noreturn]] void Fail() const {
        slog::Error(std::string("identity file: ") + sqlite3_errmsg(db_));
        throw err::StoreUnavailable();
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// The public methods take the lock, and Read, Write and Delete expect it to be held already. The
// mutex is not recursive and both tables share it, so a public method must not call another, not
// even on the other table.
template <class T>
class SqliteTable final : public Table<T> {
public:
    SqliteTable(std::shared_ptr<Database> db, std::string name)
        : db_(std::move(db)), name_(std::move(name)) {}

    std::optional<T> Get(const std::string& id) override {
        std::lock_guard lock(db_->mutex);
        return Read(id);
    }
    bool Insert(const std::string& id, const T& value) override {
        std::lock_guard lock(db_->mutex);
        Statement s(db_->db, "INSERT OR IGNORE INTO " + name_ + "(id, record) VALUES(?, ?)");
        s.Bind(1, id).Bind(2, nlohmann::json(value).dump()).Step();
        // The count belongs to the connection's latest write, so it is read before the lock goes.
        // An id already taken is ignored by the INSERT, changes 0 rows and gives false; the old
        // record stays.
        return sqlite3_changes(db_->db) == 1;
    }
    void Put(const std::string& id, const T& value) override {
        std::lock_guard lock(db_->mutex);
        Write(id, value);
    }
    bool Erase(const std::string& id) override {
        std::lock_guard lock(db_->mutex);
        return Delete(id);
    }
    // Read, fn and write happen under one lock, so no other thread's change through this
    // connection can slip between them. True means the row existed, even when fn chose Keep.
    bool Update(const std::string& id, const typename Table<T>::Mutator& fn) override {
        std::lock_guard lock(db_->mutex);
        std::optional<T> row = Read(id);
        if (!row) return false;
        switch (fn(*row)) {  // a throwing mutator leaves the row as it was
            case Mutation::Keep:
                break;
            case Mutation::Write:
                Write(id, *row);
                break;
            case Mutation::Erase:
                Delete(id);
                break;
        }
        return true;
    }
    // fn runs with the lock held and the SELECT still open: calling either table from it would
    // deadlock. One damaged record ends the walk with an exception.
    void ForEach(const std::function<void(const T&)>& fn) override {
        std::lock_guard lock(db_->mutex);
        Statement s(db_->db, "SELECT record FROM " + name_);
        while (s.Step()) fn(Parse(s.Text(0)));
    }
    size_t Size() override {
        std::lock_guard lock(db_->mutex);
        Statement s(db_->db, "SELECT COUNT(*) FROM " + name_);
        return s.Step() ? static_cast<size_t>(s.Int(0)) : 0;
    }

private:
    std::optional<T> Read(const std::string& id) {
        Statement s(db_->db, "SELECT record FROM " + name_ + " WHERE id = ?");
        s.Bind(1, id);
        if (!s.Step()) return std::nullopt;
        return Parse(s.Text(0));
    }
    void Write(const std::string& id, const T& value) {
        Statement s(db_->db, "INSERT OR REPLACE INTO " + name_ + "(id, record) VALUES(?, ?)");
        s.Bind(1, id).Bind(2, nlohmann::json(value).dump()).Step();
    }
    bool Delete(const std::string& id) {
        Statement s(db_->db, "DELETE FROM " + name_ + " WHERE id = ?");
        s.Bind(1, id).Step();
        return sqlite3_changes(db_->db) == 1;
    }
    // Catches both broken JSON and fields of the wrong type. The error is thrown instead of an
    // empty result, so a caller cannot take a damaged record for a missing one.
    static T Parse(const std::string& text) {
        try {
            return nlohmann::json::parse(text).get<T>();
        } catch (const nlohmann::json::exception&) {
            slog::Error("identity file: a damaged record");
            throw err::StoreUnavailable();
        }
    }

    std::shared_ptr<Database> db_;
    // Joined into the SQL as it stands, since a table name cannot be a bound parameter; it has to
    // be a fixed identifier, never input.
    std::string name_;
};

}  // namespace

bool UseIdentityFile(const std::string& path, Store* store, std::string* error) {
    // Made here first so that its mode is owner-only; SQLite gives its journal the same.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = "cannot open identity file " + path + ": " + std::strerror(errno);
        return false;
    }
    // Closed before SQLite opens the file: on POSIX, closing any descriptor of a file drops the
    // process's locks on it, which would include SQLite's own.
    close(fd);
    auto db = std::make_shared<Database>();
    if (sqlite3_open_v2(path.c_str(), &db->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        *error = "cannot open identity file " + path + ": " +
                 (db->db ? sqlite3_errmsg(db->db) : "out of memory");
        return false;
    }
    // Waits up to 5 seconds for a lock held by another connection before a call fails as busy.
    sqlite3_busy_timeout(db->db, 5000);
    // Opening does not read the file yet, so one that is not a database shows up here. The chain
    // stops at the first failure, which keeps its message for the error below.
    const bool ready = db->Exec("PRAGMA journal_mode=WAL") && db->Exec("PRAGMA synchronous=FULL") &&
                       db->Exec(
                           "CREATE TABLE IF NOT EXISTS devices("
                           "id TEXT PRIMARY KEY, record TEXT NOT NULL)") &&
                       db->Exec(
                           "CREATE TABLE IF NOT EXISTS signing_keys("
                           "id TEXT PRIMARY KEY, record TEXT NOT NULL)");
    if (!ready) {
        *error = "identity file " + path + " is not usable (" + sqlite3_errmsg(db->db) +
                 "); move it away to start with no known devices";
        return false;
    }
    // The store is touched only after every step has succeeded, so a false return leaves its
    // tables as they were. Both tables share the connection, which closes when the last of them
    // goes.
    store->devices = std::make_unique<SqliteTable<Device>>(db, "devices");
    store->signingKeys = std::make_unique<SqliteTable<SigningKey>>(db, "signing_keys");
    return true;
}

}  // namespace boleia::services
