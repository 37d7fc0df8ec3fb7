// Lobby queries: filters, orders, page size and stateless continuation tokens. A token
// holds the sort key of the last room sent and a digest of the query, so any instance
// can serve the next page and rooms added meanwhile do not shift it.
#include <sodium.h>

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>
#include <queue>

#include "services/errors.h"
#include "services/lobby.h"

namespace boleia::services {

namespace {

constexpr int kMaxCount = 100;

struct SortKey {
    int64_t created = 0;
    std::string name;
    std::string id;
};
// The same key borrowed from a room, so rooms that lose cost no copies.
struct SortKeyView {
    int64_t created = 0;
    std::string_view name;
    std::string_view id;
    SortKeyView(const SortKey& k) : created(k.created), name(k.name), id(k.id) {}
    SortKeyView(int64_t c, std::string_view n, std::string_view i) : created(c), name(n), id(i) {}
};

// -1, 0, 1: a before, equal to, after b in the query's order; ties go by id.
int Compare(const SortKeyView& a, const SortKeyView& b, const std::vector<QueryOrder>& order) {
    for (const auto& o : order) {
        int c = 0;
        if (o.field == OrderField::Created)
            c = a.created < b.created ? -1 : (a.created > b.created ? 1 : 0);
        else
            c = a.name.compare(b.name) < 0 ? -1 : (a.name.compare(b.name) > 0 ? 1 : 0);
        if (c != 0) return o.descending ? -c : c;
    }
    return a.id.compare(b.id) < 0 ? -1 : (a.id.compare(b.id) > 0 ? 1 : 0);
}

bool ReadInt(const std::string& s, int64_t* out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
    return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

template <class T>
bool Holds(const T& a, FilterOp op, const T& b) {
    switch (op) {
        case FilterOp::EQ:
            return a == b;
        case FilterOp::NE:
            return a != b;
        case FilterOp::LT:
            return a < b;
        case FilterOp::LE:
            return a <= b;
        case FilterOp::GT:
            return a > b;
        case FilterOp::GE:
            return a >= b;
    }
    return false;
}

struct CompiledFilter {
    FilterField field;
    FilterOp op;
    int64_t number = 0;
    std::string text;
};

bool Passes(const Room& r, const CompiledFilter& f) {
    switch (f.field) {
        case FilterField::AvailableSlots:
            return Holds<int64_t>(r.AvailableSlots(), f.op, f.number);
        case FilterField::MaxPlayers:
            return Holds<int64_t>(r.maxPlayers, f.op, f.number);
        case FilterField::Created:
            return Holds<int64_t>(r.createdMs, f.op, f.number);
        case FilterField::Name:
            return Holds<std::string>(r.name, f.op, f.text);
    }
    return false;
}

std::string QueryDigest(const QueryOptions& o) {
    nlohmann::json j = nlohmann::json::array();
    for (const auto& f : o.filters)
        j.push_back({static_cast<int>(f.field), static_cast<int>(f.op), f.value});
    for (const auto& s : o.order) j.push_back({static_cast<int>(s.field), s.descending});
    const std::string text = j.dump();
    uint8_t d[8];
    crypto_generichash(d, sizeof d, reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                       nullptr, 0);
    return Hex(d, sizeof d);
}

std::string EncodeCursor(const std::string& digest, const SortKey& k) {
    nlohmann::json j = {{"q", digest}, {"c", k.created}, {"n", k.name}, {"i", k.id}};
    return Base64Url(j.dump());
}

bool DecodeCursor(const std::string& token, const std::string& digest, SortKey* k) {
    if (token.size() > 1024) return false;
    auto text = FromBase64Url(token);
    if (!text) return false;
    try {
        auto j = nlohmann::json::parse(*text);
        if (j.at("q").get<std::string>() != digest) return false;
        k->created = j.at("c").get<int64_t>();
        k->name = j.at("n").get<std::string>();
        k->id = j.at("i").get<std::string>();
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

}  // namespace

std::optional<FilterField> ParseFilterField(const std::string& s) {
    if (s == "availableSlots") return FilterField::AvailableSlots;
    if (s == "maxPlayers") return FilterField::MaxPlayers;
    if (s == "name") return FilterField::Name;
    if (s == "created") return FilterField::Created;
    return std::nullopt;
}
std::optional<FilterOp> ParseFilterOp(const std::string& s) {
    static const std::pair<const char*, FilterOp> kOps[] = {
        {"EQ", FilterOp::EQ}, {"NE", FilterOp::NE}, {"LT", FilterOp::LT},
        {"LE", FilterOp::LE}, {"GT", FilterOp::GT}, {"GE", FilterOp::GE}};
    for (const auto& [name, op] : kOps)
        if (s == name) return op;
    return std::nullopt;
}
std::optional<OrderField> ParseOrderField(const std::string& s) {
    if (s == "created") return OrderField::Created;
    if (s == "name") return OrderField::Name;
    return std::nullopt;
}

QueryResult LobbyService::Query(const std::string& playerId, const QueryOptions& options) {
    if (options.count < 1 || options.count > kMaxCount)
        throw err::InvalidArgument("count must be 1 to 100");
    if (options.filters.size() > 16 || options.order.size() > 4)
        throw err::InvalidArgument("at most 16 filters and 4 orders");
    std::vector<CompiledFilter> filters;
    for (const auto& f : options.filters) {
        CompiledFilter c{f.field, f.op, 0, f.value};
        if (f.field != FilterField::Name && !ReadInt(f.value, &c.number))
            throw err::InvalidArgument("filter value \"" + f.value + "\" is not an integer");
        filters.push_back(std::move(c));
    }
    std::vector<QueryOrder> order = options.order;
    if (order.empty()) order.push_back({OrderField::Created, true});
    const std::string digest = QueryDigest(options);
    std::optional<SortKey> after;
    if (!options.continuationToken.empty()) {
        SortKey k;
        if (!DecodeCursor(options.continuationToken, digest, &k)) throw err::InvalidContinuation();
        after = std::move(k);
    }

    const int64_t now = clock_.NowMs();
    const size_t want = static_cast<size_t>(options.count) + 1;  // one more: is there a next page?
    struct Entry {
        SortKey key;
        Room room;
    };
    auto later = [&](const Entry& a, const Entry& b) { return Compare(a.key, b.key, order) < 0; };
    // Max-heap on the query order: the top is the last of the best `want` seen so far.
    std::priority_queue<Entry, std::vector<Entry>, decltype(later)> best(later);
    store_.rooms->ForEach([&](const Room& r) {
        if (r.isPrivate || now - r.lastHeartbeatMs >= limits_.unlistedAfterMs) return;
        for (const auto& f : filters)
            if (!Passes(r, f)) return;
        SortKeyView k(r.createdMs, r.name, r.id);
        if (after && Compare(k, *after, order) <= 0) return;
        if (best.size() == want && Compare(k, best.top().key, order) >= 0) return;
        best.push({SortKey{r.createdMs, r.name, r.id}, r});
        if (best.size() > want) best.pop();
    });

    std::vector<Entry> page;
    while (!best.empty()) {
        page.push_back(best.top());
        best.pop();
    }
    std::reverse(page.begin(), page.end());
    QueryResult result;
    if (page.size() == want) {
        page.pop_back();
        result.continuationToken = EncodeCursor(digest, page.back().key);
    }
    for (auto& e : page) result.rooms.push_back(ViewFor(e.room, playerId));
    return result;
}

}  // namespace boleia::services
