// Material: property slots by name with aliases, shader property lists and keywords.
#include "platform/render/material.h"

#include <algorithm>

#include "platform/core/log.h"

namespace boleia {
namespace {

// One name per slot: the old names the game's materials also answer to.
std::string_view Canonical(std::string_view property) {
    // Setters, getters and HasProperty pass names through here first, so "_Color" is never stored
    // as a slot name. A lookup that skipped this step would miss a value set under the alias.
    if (property == "_MainTex") return "_BaseMap";
    if (property == "_Color") return "_BaseColor";
    return property;
}

constexpr std::string_view kStandardProperties[] = {"_BaseColor",   "_BaseMap",    "_EmissionColor",
                                                    "_EmissionMap", "_Smoothness", "_Metallic"};
constexpr std::string_view kUnlitProperties[] = {"_BaseColor", "_BaseMap"};

// Linear search by exact name, null when absent. Slots deduces as const or not, so the const
// getters and the setters share one template. The pointer holds only until the vector next grows.
template <class Slots>
auto* FindSlot(Slots& slots, std::string_view name) {
    auto it = std::find_if(slots.begin(), slots.end(), [&](auto& s) { return s.name == name; });
    return it == slots.end() ? nullptr : &*it;
}

template <class Slots, class T>
void Store(Slots& slots, std::string_view name, T value) {
    // Overwriting in place keeps at most one slot per name in a list, which lets FindSlot stop at
    // the first match.
    if (auto* s = FindSlot(slots, name))
        s->value = std::move(value);
    else
        slots.push_back({std::string(name), std::move(value)});
}

}  // namespace

Material::Material(std::string_view shaderName) {
    SetShader(shaderName);
}

std::shared_ptr<Material> Material::Create(std::string_view shaderName) {
    return std::make_shared<Material>(shaderName);
}

std::shared_ptr<Material> Material::Copy(const Material& source) {
    // Slots and keywords are duplicated, but texture slots hold shared pointers, so both materials
    // show the same picture until one slot is set anew.
    auto copy = std::make_shared<Material>(source);
    copy->name = source.name + " (Instance)";
    return copy;
}

const char* Material::shaderName() const {
    return shader_ == MaterialShader::Unlit ? "Unlit" : "Standard";
}

// Only the shader choice changes. Stored slots stay, so a material switched to Unlit and back
// still has its "_Metallic" value.
void Material::SetShader(std::string_view shaderName) {
    if (shaderName == "Unlit") {
        shader_ = MaterialShader::Unlit;
    } else {
        if (shaderName != "Standard" && shaderName != "Lit")
            Log::Warning("[RENDER] unknown shader '" + std::string(shaderName) +
                         "', using Standard");
        shader_ = MaterialShader::Standard;
    }
}

bool Material::HasProperty(std::string_view property) const {
    property = Canonical(property);
    // The answer comes from the shader's fixed list, whatever is stored: on Unlit, "_Smoothness"
    // is false even after SetFloat stored one, while "_MainTex" is true through its alias.
    auto has = [&](auto& list) {
        return std::find(std::begin(list), std::end(list), property) != std::end(list);
    };
    return shader_ == MaterialShader::Unlit ? has(kUnlitProperties) : has(kStandardProperties);
}

void Material::SetColor(std::string_view property, Color value) {
    Store(colors_, Canonical(property), value);
}

Color Material::GetColor(std::string_view property) const {
    property = Canonical(property);
    if (auto* s = FindSlot(colors_, property)) return s->value;
    if (property == "_BaseColor") return Color::White();
    return Color::Black();
}

void Material::SetFloat(std::string_view property, float value) {
    Store(floats_, Canonical(property), value);
}

float Material::GetFloat(std::string_view property) const {
    property = Canonical(property);
    if (auto* s = FindSlot(floats_, property)) return s->value;
    if (property == "_Smoothness") return 0.3f;
    return 0;
}

void Material::SetTexture(std::string_view property, std::shared_ptr<render::Texture> texture) {
    // Writing null for the other kind means a slot never holds both; a picture set here replaces
    // an earlier render target.
    Store(textures_, Canonical(property), MaterialTexture{std::move(texture), nullptr});
}

void Material::SetTexture(std::string_view property, std::shared_ptr<RenderTexture> texture) {
    Store(textures_, Canonical(property), MaterialTexture{nullptr, std::move(texture)});
}

MaterialTexture Material::GetTexture(std::string_view property) const {
    if (auto* s = FindSlot(textures_, Canonical(property))) return s->value;
    return {};
}

void Material::EnableKeyword(std::string_view keyword) {
    // The check keeps a keyword listed once, however often it is enabled.
    if (!IsKeywordEnabled(keyword)) keywords_.emplace_back(keyword);
}

void Material::DisableKeyword(std::string_view keyword) {
    std::erase(keywords_, keyword);
}

bool Material::IsKeywordEnabled(std::string_view keyword) const {
    return std::find(keywords_.begin(), keywords_.end(), keyword) != keywords_.end();
}

}  // namespace boleia
