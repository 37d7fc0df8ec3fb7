// In-memory store: one map per table under a reader-writer lock.
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "services/store.h"

namespace boleia::services {

namespace {

template <class T>
class MemoryTable final : public Table<T> {
public:
    std::optional<T> Get(const std::string& id) override {
        std::shared_lock lock(mutex_);
        auto it = rows_.find(id);
        if (it == rows_.end()) return std::nullopt;
        return it->second;
    }
    bool Insert(const std::string& id, const T& value) override {
        std::unique_lock lock(mutex_);
        return rows_.emplace(id, value).second;
    }
    void Put(const std::string& id, const T& value) override {
        std::unique_lock lock(mutex_);
        rows_[id] = value;
    }
    bool Erase(const std::string& id) override {
        std::unique_lock lock(mutex_);
        return rows_.erase(id) > 0;
    }
    bool Update(const std::string& id, const typename Table<T>::Mutator& fn) override {
        std::unique_lock lock(mutex_);
        auto it = rows_.find(id);
        if (it == rows_.end()) return false;
        T copy = it->second;  // a throwing mutator leaves the record as it was
        switch (fn(copy)) {
            case Mutation::Keep:
                break;
            case Mutation::Write:
                it->second = std::move(copy);
                break;
            case Mutation::Erase:
                rows_.erase(it);
                break;
        }
        return true;
    }
    void ForEach(const std::function<void(const T&)>& fn) override {
        std::shared_lock lock(mutex_);
        for (const auto& [id, row] : rows_) fn(row);
    }
    size_t Size() override {
        std::shared_lock lock(mutex_);
        return rows_.size();
    }

private:
    std::shared_mutex mutex_;
    std::unordered_map<std::string, T> rows_;
};

}  // namespace

std::unique_ptr<Store> MakeMemoryStore() {
    auto s = std::make_unique<Store>();
    s->rooms = std::make_unique<MemoryTable<Room>>();
    s->devices = std::make_unique<MemoryTable<Device>>();
    s->signingKeys = std::make_unique<MemoryTable<SigningKey>>();
    s->allocations = std::make_unique<MemoryTable<Allocation>>();
    s->joinCodes = std::make_unique<MemoryTable<JoinCode>>();
    s->backendName = "memory";
    return s;
}

}  // namespace boleia::services
