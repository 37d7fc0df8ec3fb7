// Customizer: a vehicle's optional accessories (light bar, air horns, sun visor, side skirts,
// beacon bar...), each a model on the vehicle shown only while installed. The choice is kept
// per vehicle id under "CUSTOM_" + id + "_" + index (1 installed, 0 not) and stays on this
// device.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/render/texture.h"

namespace boleia {

class Customizer : public Behaviour {
public:
    struct Acessorio {
        std::shared_ptr<render::Texture> icon;  // shown on the panel row
        std::string nome;
        Ref<GameObject> acessorio;  // the model on the vehicle (optional)
        bool instalado = false;     // replaced by the stored value when the vehicle first runs
        BOLEIA_RECORD(icon, nome, acessorio, instalado)
    };

    std::string id;  // the vehicle's identifier for storage
    std::vector<Acessorio> acessorio;

    void Start() override;

    void AlternarAcessorio(int index);
    void AtualizarVisual();
    void Salvar();
    void Carregar();
    std::string Key(int index) const;  // "CUSTOM_" + id + "_" + index

    BOLEIA_FIELDS(Customizer, id, acessorio)
};

}  // namespace boleia
