// Material: a shader and its named properties — colours, numbers, textures — plus keywords.
// Shared between renderers through shared_ptr; a behaviour that wants its own changes copies
// one (`Material::Copy`) and owns the copy.
//
// Shaders and the properties they declare (HasProperty answers from this list):
//   "Standard" (also "Lit"): lit, shadowed. "_BaseColor" (alias "_Color"), "_BaseMap" (alias
//     "_MainTex"), "_EmissionColor" (drawn only while keyword "_EMISSION" is on),
//     "_EmissionMap", "_Smoothness" (0..1), "_Metallic" (0..1).
//   "Unlit": "_BaseColor"/"_Color", "_BaseMap"/"_MainTex"; no light, no shadow.
// An alias names the same slot: setting "_MainTex" sets "_BaseMap" and the other way round.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace boleia {

namespace render {
class Texture;
}
class RenderTexture;

enum class MaterialShader { Standard = 0, Unlit = 1 };

// A texture slot holds either a picture or an off-screen target (a mirror's view).
struct MaterialTexture {
    std::shared_ptr<render::Texture> texture;
    std::shared_ptr<RenderTexture> renderTexture;
    explicit operator bool() const { return texture || renderTexture; }
};

class Material {
public:
    std::string name;
    bool transparent = false;      // alpha-blended, drawn after opaque things, back to front
    bool enableInstancing = true;  // repeated (mesh, material) pairs may share a draw call

    // "Standard"/"Lit" or "Unlit"; an unknown name falls back to "Standard" and logs it.
    explicit Material(std::string_view shaderName = "Standard");
    static std::shared_ptr<Material> Create(std::string_view shaderName = "Standard");
    static std::shared_ptr<Material> Copy(const Material& source);  // name gets " (Instance)"
    Material(const Material&) = default;
    Material& operator=(const Material&) = default;

    MaterialShader shader() const { return shader_; }
    const char* shaderName() const;
    void SetShader(std::string_view shaderName);

    bool HasProperty(std::string_view property) const;

    void SetColor(std::string_view property, Color value);
    // The stored colour, else the shader's default (white base, black emission).
    Color GetColor(std::string_view property) const;
    void SetFloat(std::string_view property, float value);
    float GetFloat(std::string_view property) const;  // 0 when unset and without a default
    void SetTexture(std::string_view property, std::shared_ptr<render::Texture> texture);
    void SetTexture(std::string_view property, std::shared_ptr<RenderTexture> texture);
    MaterialTexture GetTexture(std::string_view property) const;

    // The usual shortcuts: "_BaseColor" and "_BaseMap".
    Color color() const { return GetColor("_BaseColor"); }
    void SetColor(Color value) { SetColor("_BaseColor", value); }
    void SetMainTexture(std::shared_ptr<render::Texture> t) {
        SetTexture("_BaseMap", std::move(t));
    }
    void SetMainTexture(std::shared_ptr<RenderTexture> t) { SetTexture("_BaseMap", std::move(t)); }
    MaterialTexture mainTexture() const { return GetTexture("_BaseMap"); }

    void EnableKeyword(std::string_view keyword);
    void DisableKeyword(std::string_view keyword);
    bool IsKeywordEnabled(std::string_view keyword) const;
    const std::vector<std::string>& shaderKeywords() const { return keywords_; }

private:
    template <class T>
    struct Slot {
        std::string name;
        T value;
    };

    MaterialShader shader_ = MaterialShader::Standard;
    std::vector<Slot<Color>> colors_;
    std::vector<Slot<float>> floats_;
    std::vector<Slot<MaterialTexture>> textures_;
    std::vector<std::string> keywords_;
};

}  // namespace boleia
