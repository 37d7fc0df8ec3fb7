// TelaCarregamento: a bar that fills over the loading pause and a tip picked at random.
#include "flow/TelaCarregamento.h"

#include <algorithm>

namespace boleia {

void TelaCarregamento::OnEnable() {
    tempo = 0;
    if (Image* bar = barra.get()) bar->fillAmount = 0;
    if (Text* tip = textoDica.get(); tip && !dicas.empty())
        tip->text = dicas[size_t(world().random().Range(0, int(dicas.size())))];
}

void TelaCarregamento::Update() {
    tempo += time().deltaTime;
    if (Image* bar = barra.get())
        bar->fillAmount = duracao > 0 ? std::clamp(tempo / duracao, 0.f, 1.f) : 1;
}

}  // namespace boleia
