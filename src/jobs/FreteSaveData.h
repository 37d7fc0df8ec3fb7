// FreteSaveData: a running freight job as saved under "FRETE_SAVE" — one JSON object whose
// members are written in this order, vectors as {x, y, z} and rotations as {x, y, z, w}.
// Members missing from a record read as zero (0, false, empty); a member of the wrong type or a
// number that is not finite makes the whole record unreadable.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/math.h"

namespace boleia {

struct FreteSaveData {
    bool emFrete = false;
    int origemIndex = 0;
    int destinoIndex = 0;
    int cargaIndex = 0;
    Vector3 posTrailer{0};
    Quaternion rotTrailer{0, 0, 0, 0};  // x, y, z, w all zero until set, as the record writes it
    Vector3 posTruck{0};
    Quaternion rotTruck{0, 0, 0, 0};
    int recompensa = 0;
    std::string truckId;
    bool usaReboque = false;
    std::string nomeCargaInterna;

    // The JSON text. Floats are written with enough digits to read back bit for bit.
    std::string ToJson() const;
    // Reads `text` into `out`; false with the reason in `erro` (and `out` untouched) when the text
    // is not a JSON object, a member has the wrong type or a number is not finite.
    static bool FromJson(std::string_view text, FreteSaveData& out, std::string& erro);
};

}  // namespace boleia
