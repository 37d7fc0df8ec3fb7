// TelaCarregamento: a bar that fills over the loading pause and a tip picked at random.
#include "flow/TelaCarregamento.h"

#include <algorithm>
#include <chrono>

namespace boleia {

void TelaCarregamento::OnEnable() {
    tempo = 0;
    if (Image* bar = barra.get()) bar->fillAmount = 0;
    if (Text* tip = textoDica.get(); tip && !dicas.empty())
        // Picked by the clock, not the world's seeded random source: a tip must not shift the
        // sequence that deals the freight offers of a repeatable run.
        tip->text = dicas[size_t(std::chrono::steady_clock::now().time_since_epoch().count()) %
                          dicas.size()];
}

void TelaCarregamento::Update() {
    tempo += time().deltaTime;
    if (Image* bar = barra.get())
        bar->fillAmount = duracao > 0 ? std::clamp(tempo / duracao, 0.f, 1.f) : 1;
}

}  // namespace boleia
