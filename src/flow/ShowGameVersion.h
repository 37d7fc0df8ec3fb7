// ShowGameVersion: "v: " and the build's version on a label.
#pragma once

#include "platform/core/application.h"
#include "platform/ui/ui.h"

namespace boleia {

class ShowGameVersion : public Behaviour {
public:
    Ref<Text> versionLabel;
    std::string prefix = "v: ";

    void Start() override {
        if (Text* label = versionLabel.get()) label->text = prefix + Application::Version();
    }

    BOLEIA_FIELDS(ShowGameVersion, versionLabel, prefix)
};

// An empty marker on the menu's root object.
class Menu : public Behaviour {
public:
    BOLEIA_FIELDS(Menu)
};

}  // namespace boleia
