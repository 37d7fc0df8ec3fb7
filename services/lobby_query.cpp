// Lobby queries: filters, orders, page size and stateless continuation tokens. A token
// holds the sort key of the last room sent and a digest of the query, so any instance
// can serve the next page and rooms added meanwhile do not shift it. Where the store
// keeps rooms in sort order, a page reads about as many rooms as it sends; otherwise
// every room is read and the best ones kept.
#include <sodium.h>

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>

#include "services/errors.h"
#include "services/lobby.h"

namespace boleia::services {

namespace {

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

SortKeyView KeyOf(const Room& r) {
    return {r.createdMs, r.name, r.id};
}

SortKey OwnedKeyOf(const Room& r) {
    return {r.createdMs, r.name, r.id};
}

// Orders after the first on the same field never decide anything: drop them.
std::vector<QueryOrder> EffectiveOrder(const std::vector<QueryOrder>& asked) {
    std::vector<QueryOrder> order;
    for (const auto& o : asked)
        if (std::none_of(order.begin(), order.end(),
                         [&](const QueryOrder& e) { return e.field == o.field; }))
            order.push_back(o);
    if (order.empty()) order.push_back({OrderField::Created, true});  // newest first
    return order;
}

bool OnField(const CompiledFilter& f, OrderField field) {
    return field == OrderField::Created ? f.field == FilterField::Created
                                        : f.field == FilterField::Name;
}

// -1, 0, 1: value a of `field` before, equal to, after value b, ascending.
int CompareOn(OrderField field, int64_t createdA, std::string_view nameA, int64_t createdB,
              std::string_view nameB) {
    if (field == OrderField::Created)
        return createdA < createdB ? -1 : (createdA > createdB ? 1 : 0);
    const int c = nameA.compare(nameB);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
int CompareField(const Room& a, const RoomSortValue& b, OrderField field) {
    return CompareOn(field, a.createdMs, a.name, b.created, b.name);
}

RoomSortValue FilterValue(const CompiledFilter& f) {
    return {f.number, f.text};
}

// One query, compiled: what every way of answering it shares.
struct Plan {
    explicit Plan(const std::string& player) : playerId(player) {}
    const std::string& playerId;
    std::vector<CompiledFilter> filters;
    std::vector<QueryOrder> order;  // without repeated fields; never empty
    std::optional<SortKey> after;   // the last room of the previous page
    int64_t listedSince = 0;        // rooms heartbeated before this are not listed
    size_t want = 0;                // the page and one more: is there a next page?

    bool Listed(const Room& r) const { return !r.isPrivate && r.lastHeartbeatMs > listedSince; }
    bool PastCursor(const Room& r) const { return !after || Compare(KeyOf(r), *after, order) > 0; }
    bool Before(const Room& a, const Room& b) const {
        return Compare(KeyOf(a), KeyOf(b), order) < 0;
    }
};

// The first `want` rooms in query order among those offered; a room is copied only
// when it makes the cut.
class BestRooms {
public:
    explicit BestRooms(const Plan& plan) : plan_(plan) {}
    void Offer(const Room& r) {
        auto before = [this](const Room& a, const Room& b) { return plan_.Before(a, b); };
        if (heap_.size() == plan_.want && !plan_.Before(r, heap_.front())) return;
        heap_.push_back(LobbyService::ViewFor(r, plan_.playerId));
        std::push_heap(heap_.begin(), heap_.end(), before);
        if (heap_.size() > plan_.want) {
            std::pop_heap(heap_.begin(), heap_.end(), before);
            heap_.pop_back();
        }
    }
    std::vector<Room> Take() {
        std::sort_heap(heap_.begin(), heap_.end(),
                       [this](const Room& a, const Room& b) { return plan_.Before(a, b); });
        return std::move(heap_);
    }

private:
    const Plan& plan_;
    std::vector<Room> heap_;  // max-heap on query order: the front is the worst kept
};

bool Matches(const Plan& plan, const Room& r) {
    if (!plan.Listed(r)) return false;
    for (const auto& f : plan.filters)
        if (!Passes(r, f)) return false;
    return plan.PastCursor(r);
}

// No index: every room is read.
std::vector<Room> ScanAll(Table<Room>& rooms, const Plan& plan) {
    BestRooms best(plan);
    rooms.ForEach([&](const Room& r) {
        if (Matches(plan, r)) best.Offer(r);
    });
    return best.Take();
}

// An equality filter on the field the order does not lead with: its rooms sit together
// in that field's index, so only they are read and sorted.
std::vector<Room> ReadEqual(RoomIndex& index, const Plan& plan, const CompiledFilter& eq,
                            OrderField field) {
    BestRooms best(plan);
    const RoomSortValue value = FilterValue(eq);
    index.WalkRooms(field, false, &value, [&](const Room& r) {
        if (CompareField(r, value, field) != 0) return false;
        if (Matches(plan, r)) best.Offer(r);
        return true;
    });
    return best.Take();
}

// Walks the index of the leading order from the cursor or the filters' bound on that
// field, and stops once the page is full. Rooms that tie on the leading field are
// sorted by the other orders as a run before they join the page.
std::vector<Room> WalkInOrder(RoomIndex& index, const Plan& plan) {
    const QueryOrder& lead = plan.order.front();
    const int dir = lead.descending ? -1 : 1;  // +1: the walk goes up
    std::optional<RoomSortValue> from;
    auto startAt = [&](RoomSortValue v) {
        if (!from || CompareOn(lead.field, v.created, v.name, from->created, from->name) * dir > 0)
            from = std::move(v);
    };
    if (plan.after) startAt({plan.after->created, plan.after->name});
    // A filter that holds only from some value on (in walk order) starts the walk there;
    // one that holds only up to some value ends it at the first room it refuses.
    std::vector<bool> endsWalk(plan.filters.size(), false);
    for (size_t i = 0; i < plan.filters.size(); ++i) {
        const CompiledFilter& f = plan.filters[i];
        if (!OnField(f, lead.field) || f.op == FilterOp::NE) continue;
        const bool up = f.op == FilterOp::GT || f.op == FilterOp::GE;
        const bool down = f.op == FilterOp::LT || f.op == FilterOp::LE;
        if (f.op == FilterOp::EQ || (dir > 0 ? up : down)) startAt(FilterValue(f));
        if (f.op == FilterOp::EQ || (dir > 0 ? down : up)) endsWalk[i] = true;
    }

    const bool ties = plan.order.size() > 1;  // ties on the lead field need sorting
    std::vector<Room> page, run;
    auto flush = [&] {
        std::sort(run.begin(), run.end(),
                  [&](const Room& a, const Room& b) { return plan.Before(a, b); });
        for (auto& r : run) page.push_back(std::move(r));
        run.clear();
    };
    auto visit = [&](const Room& r) {
        if (!plan.Listed(r)) return true;
        for (size_t i = 0; i < plan.filters.size(); ++i)
            if (!Passes(r, plan.filters[i])) return !endsWalk[i];
        if (!plan.PastCursor(r)) return true;
        if (!ties) {
            page.push_back(LobbyService::ViewFor(r, plan.playerId));
            return page.size() < plan.want;
        }
        if (!run.empty() && CompareOn(lead.field, r.createdMs, r.name, run.back().createdMs,
                                      run.back().name) != 0) {
            flush();
            if (page.size() >= plan.want) return false;
        }
        run.push_back(LobbyService::ViewFor(r, plan.playerId));
        return true;
    };
    index.WalkRooms(lead.field, lead.descending, from ? &*from : nullptr, visit, plan.want);
    flush();
    if (page.size() > plan.want) page.resize(plan.want);
    return page;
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
    if (options.count < 1 || options.count > kMaxQueryCount)
        throw err::InvalidArgument("count must be 1 to " + std::to_string(kMaxQueryCount));
    if (options.filters.size() > 16 || options.order.size() > 4)
        throw err::InvalidArgument("at most 16 filters and 4 orders");
    Plan plan(playerId);
    for (const auto& f : options.filters) {
        CompiledFilter c{f.field, f.op, 0, f.value};
        if (f.field != FilterField::Name && !ReadInt(f.value, &c.number))
            throw err::InvalidArgument("filter value \"" + f.value +
                                       "\" is not an integer from -2^63 to 2^63-1");
        plan.filters.push_back(std::move(c));
    }
    plan.order = EffectiveOrder(options.order);
    const std::string digest = QueryDigest(options);
    if (!options.continuationToken.empty()) {
        SortKey k;
        if (!DecodeCursor(options.continuationToken, digest, &k)) throw err::InvalidContinuation();
        plan.after = std::move(k);
    }
    plan.listedSince = clock_.NowMs() - limits_.unlistedAfterMs;
    plan.want = static_cast<size_t>(options.count) + 1;

    std::vector<Room> page;
    if (RoomIndex* index = store_.roomIndex) {
        const OrderField lead = plan.order.front().field;
        const OrderField other =
            lead == OrderField::Created ? OrderField::Name : OrderField::Created;
        auto onLead = std::find_if(plan.filters.begin(), plan.filters.end(), [&](const auto& f) {
            return f.op == FilterOp::EQ && OnField(f, lead);
        });
        auto onOther = std::find_if(plan.filters.begin(), plan.filters.end(), [&](const auto& f) {
            return f.op == FilterOp::EQ && OnField(f, other);
        });
        if (onLead == plan.filters.end() && onOther != plan.filters.end())
            page = ReadEqual(*index, plan, *onOther, other);
        else
            page = WalkInOrder(*index, plan);
    } else {
        page = ScanAll(*store_.rooms, plan);
    }

    // The page ends at the count or, sooner, where the answer would pass its byte cap
    // (it always holds one room); a cut page continues where it stopped.
    size_t keep = std::min(page.size(), static_cast<size_t>(options.count));
    if (limits_.maxQueryBytes > 0) {
        size_t bytes = 0;
        for (size_t i = 0; i < keep; ++i) {
            bytes += AnswerBytes(page[i]);
            if (bytes > limits_.maxQueryBytes && i > 0) {
                keep = i;
                break;
            }
        }
    }
    QueryResult result;
    if (page.size() > keep) {
        page.resize(keep);
        result.continuationToken = EncodeCursor(digest, OwnedKeyOf(page.back()));
    }
    result.rooms = std::move(page);
    return result;
}

}  // namespace boleia::services
