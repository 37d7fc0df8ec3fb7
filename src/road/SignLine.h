// SignLine: one line of a direction sign, a city and the road distance to it.
#pragma once

#include <string>

namespace boleia {

struct SignLine {
    std::string city;  // as players read it ("Campinas")
    int km = 0;
};

}  // namespace boleia
