// Metric counters and their Prometheus text rendering.
#include "services/metrics.h"

#include <sstream>

namespace boleia::services {

// Counts errors by kind in a map under a mutex and renders them with the atomic counters and the
// caller's gauges as Prometheus text. Rendering takes the error counts through AllErrors, so the
// lock is not held while text is formatted. The atomics are loaded one after another, so one
// answer is not a single snapshot.
void Metrics::CountError(std::string_view kind) {
    std::lock_guard lock(mutex_);
    // The map's transparent comparator lets a string_view be looked up directly; a string is built
    // only for a kind's first error.
    auto it = errors_.find(kind);
    if (it == errors_.end())
        errors_.emplace(std::string(kind), 1);
    else
        ++it->second;
}

uint64_t Metrics::Errors(std::string_view kind) const {
    std::lock_guard lock(mutex_);
    auto it = errors_.find(kind);
    // An unseen kind reads as 0 and gets no entry.
    return it == errors_.end() ? 0 : it->second;
}

std::map<std::string, uint64_t> Metrics::AllErrors() const {
    std::lock_guard lock(mutex_);
    // The copy is built before the guard releases the mutex.
    return {errors_.begin(), errors_.end()};
}

std::string RenderPrometheus(const Metrics& m, const Gauges& g) {
    std::ostringstream o;
    auto gauge = [&](const char* name, const char* help, uint64_t v) {
        o << "# HELP " << name << ' ' << help << "\n# TYPE " << name << " gauge\n"
          << name << ' ' << v << '\n';
    };
    gauge("boleia_rooms", "Rooms in the lobby.", g.rooms);
    gauge("boleia_players", "Distinct players who are members of a room.", g.players);
    gauge("boleia_allocations", "Relay allocations carried by this instance.", g.allocations);
    // Both directions are samples of one metric, told apart by label, so they share one HELP and
    // TYPE header.
    o << "# HELP boleia_relay_datagrams_total Relay datagrams received and sent.\n"
         "# TYPE boleia_relay_datagrams_total counter\n"
      << "boleia_relay_datagrams_total{direction=\"in\"} " << m.relayDatagramsIn.load() << '\n'
      << "boleia_relay_datagrams_total{direction=\"out\"} " << m.relayDatagramsOut.load() << '\n';
    o << "# HELP boleia_relay_bytes_total Relay bytes received and sent.\n"
         "# TYPE boleia_relay_bytes_total counter\n"
      << "boleia_relay_bytes_total{direction=\"in\"} " << m.relayBytesIn.load() << '\n'
      << "boleia_relay_bytes_total{direction=\"out\"} " << m.relayBytesOut.load() << '\n';
    o << "# HELP boleia_http_requests_total HTTP requests served.\n"
         "# TYPE boleia_http_requests_total counter\n"
      << "boleia_http_requests_total " << m.httpRequests.load() << '\n';
    o << "# HELP boleia_errors_total Errors by kind.\n# TYPE boleia_errors_total counter\n";
    // Kinds come out in sorted order; with no errors yet, only the header appears.
    for (const auto& [kind, n] : m.AllErrors())
        o << "boleia_errors_total{kind=\"" << kind << "\"} " << n << '\n';
    return o.str();
}

}  // namespace boleia::services
