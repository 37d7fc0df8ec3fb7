// The vehicle catalog: index clamping and loading from catalog.json.
#include "economy/VehicleCatalog.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

namespace boleia {

int VehicleCatalogSO::ClampIndex(int index) const {
    // Must come before the clamp, whose upper bound would be -1, below its lower one. With three
    // entries, index 7 becomes 2 and -4 becomes 0.
    if (vehicles.empty()) return -1;
    return std::clamp(index, 0, count() - 1);
}

// An index out of range yields the nearest entry, not null, so a caller cannot detect a bad index
// this way. The pointer lasts only while the vector is not resized or replaced.
const VehicleEntry* VehicleCatalogSO::At(int index) const {
    int i = ClampIndex(index);
    return i < 0 ? nullptr : &vehicles[size_t(i)];
}

VehicleEntry* VehicleCatalogSO::At(int index) {
    int i = ClampIndex(index);
    return i < 0 ? nullptr : &vehicles[size_t(i)];
}

// Exact, case-sensitive match. Unlike At it does not clamp, so callers must handle -1 before using
// the result as an index.
int VehicleCatalogSO::IndexOf(const std::string& id) const {
    for (int i = 0; i < count(); ++i)
        if (vehicles[size_t(i)].id == id) return i;
    return -1;
}

bool LoadVehicleCatalog(const std::string& path, const VehicleTemplateResolver& resolve,
                        VehicleCatalogSO& out, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    // Entries are gathered in a local catalog and moved to out only at the end, so a failure
    // halfway leaves the caller's catalog as it was.
    VehicleCatalogSO catalog;
    size_t at = 0;
    try {
        nlohmann::json j = nlohmann::json::parse(in);
        std::set<std::string> ids;
        for (const auto& v : j.at("vehicles")) {
            VehicleEntry e;
            e.id = v.at("id").get<std::string>();
            if (e.id.empty()) throw std::runtime_error("id is empty");
            // insert reports false in second when the id was already there. Ownership is stored by
            // id, so two entries sharing one would be owned together.
            if (!ids.insert(e.id).second) throw std::runtime_error("id \"" + e.id + "\" repeated");
            e.displayName = v.at("displayName").get<std::string>();
            // A number beyond an int (1e40) has no price to turn into: refused, not cast.
            const double price = v.at("price").get<double>();
            // Written as a negation so that NaN would be refused along with negative prices.
            if (!(price >= 0)) throw std::runtime_error("price below 0");
            if (price > double(std::numeric_limits<int>::max()))
                throw std::runtime_error("price above " +
                                         std::to_string(std::numeric_limits<int>::max()));
            // Converted only after the range checks, since casting an out-of-range double to int
            // is undefined. A fraction is cut off: 99.9 becomes 99.
            e.price = v.at("price").get<int>();
            std::string tipo = v.at("tipo").get<std::string>();
            auto parsed = ParseTipoCaminhao(tipo);
            if (!parsed) throw std::runtime_error("unknown tipo \"" + tipo + "\"");
            e.tipo = *parsed;
            e.cameraDistance = v.at("cameraDistance").get<float>();
            e.cameraEight = v.at("cameraEight").get<float>();
            // A number such as 1e39 fits a double but turns infinite as a float, so the check is
            // made on the converted values.
            if (!std::isfinite(e.cameraDistance) || !std::isfinite(e.cameraEight))
                throw std::runtime_error("cameraDistance and cameraEight must be finite numbers");
            std::string templateName = v.at("template").get<std::string>();
            // With no resolver the template stays empty, and the next check refuses the entry.
            if (resolve) e.template_ = resolve(templateName);
            if (!e.template_) throw std::runtime_error("unknown template \"" + templateName + "\"");
            catalog.vehicles.push_back(std::move(e));
            // Advances only once an entry is complete, so the handler below names the one that
            // failed: a fault in the third reads vehicles[2].
            ++at;
        }
    } catch (const std::exception& ex) {
        error = path + ": vehicles[" + std::to_string(at) + "]: " + ex.what();
        return false;
    }
    out = std::move(catalog);
    return true;
}

}  // namespace boleia
