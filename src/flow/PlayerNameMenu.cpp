// PlayerNameMenu: loads the stored name into the field and stores what the player types.
#include "flow/PlayerNameMenu.h"

#include "core/Prefs.h"
#include "platform/format/utf8.h"

namespace boleia {

namespace {
// Cleans the typed name, stores it and shows the stored form in the field. SaveName trims, cuts to
// the limit, trims again and falls back to a default, in that order, so an empty name is never
// stored.
bool IsWhiteSpace(char32_t c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0d) || c == 0x85 || c == 0xa0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f ||
           c == 0x205f || c == 0x3000;
}
}  // namespace

std::string TrimWhiteSpace(std::string_view text) {
    // Works on code points because some of these spaces take several bytes in UTF-8; U+00A0, for
    // one, takes two.
    std::u32string points = Utf8Decode(text);
    size_t begin = 0, end = points.size();
    while (begin < end && IsWhiteSpace(points[begin])) ++begin;
    while (end > begin && IsWhiteSpace(points[end - 1])) --end;
    std::string out;
    for (size_t i = begin; i < end; ++i) Utf8Append(&out, points[i]);
    return out;
}

void PlayerNameMenu::Start() {
    InputField* field = inputName.get();
    if (!field) return;
    field->characterLimit = maxCharacters;
    field->SetTextWithoutNotify(Prefs().GetString(NAME_KEY, "Jogador"));
    field->onEndEdit.Subscribe(this, [this](const std::string& v) { SaveName(v); });
}

void PlayerNameMenu::SaveName(const std::string& value) {
    std::string name = TrimWhiteSpace(value);
    // A limit of zero or less turns the cut off.
    if (maxCharacters > 0) {
        std::u32string points = Utf8Decode(name);
        if (points.size() > size_t(maxCharacters)) {
            points.resize(size_t(maxCharacters));
            name.clear();
            for (char32_t c : points) Utf8Append(&name, c);
            // The cut can expose a space: fifteen letters, a space and another word, cut to 16,
            // would end in that space.
            name = TrimWhiteSpace(name);
        }
    }
    if (name.empty()) name = "Jogador";
    Prefs().SetString(NAME_KEY, name);
    Prefs().Save();
    if (InputField* field = inputName.get())
        field->SetTextWithoutNotify(Prefs().GetString(NAME_KEY, "Jogador"));
}

}  // namespace boleia
