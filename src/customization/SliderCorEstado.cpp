// SliderCorEstado: the value, its percentage and its colour each frame.
#include "customization/SliderCorEstado.h"

#include <algorithm>
#include <cmath>

namespace boleia {

void SliderCorEstado::Update() {
    if (!slider || !fillImage || !valorTexto) return;
    const float v = std::clamp(valor, 0.f, 1.f);
    slider->SetValueWithoutNotify(v);
    // Halves go to the even neighbour (the default rounding mode): 12.5 % reads "12%".
    const long percent = std::lrint(double(v) * 100.0);
    valorTexto->text = nome + " " + std::to_string(percent) + "%";
    fillImage->color = v >= 0.8f    ? corVerde
                       : v >= 0.5f  ? corAmarela
                       : v >= 0.25f ? corLaranja
                                    : corVermelha;
}

}  // namespace boleia
