// Checks on what another peer sent before it touches the game: finite numbers only (a NaN or
// an infinity is refused, logged once per value and object, and the last good value kept),
// arrays no longer than the local copy.
#pragma once

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/log.h"

namespace boleia {

// One received float: `last` keeps the latest finite value; a non-finite one is refused.
class RemoteFloat {
public:
    // The value to use: `incoming` when finite (and it becomes the last good one), else the
    // last good one, with one log line the first time.
    float Accept(float incoming, std::string_view what, std::string_view object) {
        if (std::isfinite(incoming)) {
            last_ = incoming;
            return incoming;
        }
        if (!warned_) {
            warned_ = true;
            Log::Warning("[SYNC] Valor inválido recebido em " + std::string(what) + " de '" +
                         std::string(object) + "' (NaN ou infinito); ignorado.");
        }
        return last_;
    }

private:
    float last_ = 0;
    bool warned_ = false;
};

// Copies the finite entries of `received` into `local`, at most local.size() of them (values
// beyond the local length are dropped). Returns how many entries were refused as non-finite.
inline int CopyFiniteHeights(const std::optional<std::vector<float>>& received,
                             std::vector<float>& local) {
    if (!received) return 0;
    int refused = 0;
    const size_t n = std::min(received->size(), local.size());
    for (size_t i = 0; i < n; ++i) {
        const float v = (*received)[i];
        if (std::isfinite(v))
            local[i] = v;
        else
            ++refused;
    }
    return refused;
}

}  // namespace boleia
