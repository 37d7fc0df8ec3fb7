// The 3D renderer's GLSL programs (private to src/platform/render). Bodies carry no #version
// line: shader.* puts the context's preamble in front, so each also compiles as GLSL ES 3.00.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace boleia::render3d {

// Vertex attribute locations shared by every mesh program: position, normal, uv and the
// object-to-world matrix as four columns (per instance when instancing, constant otherwise).
enum Attribute : uint32_t { kPosition = 0, kNormal = 1, kUv = 2, kModel0 = 3 };

inline constexpr int kMaxLights = 8;  // spot and point lights per camera, nearest first

class Program {
public:
    uint32_t id = 0;
    // Uniform location by name, looked up once per program and then cached. -1 when the
    // program has no such (active) uniform, which GL ignores on set.
    int Loc(const char* name);

private:
    std::vector<std::pair<std::string, int>> cache_;
};

struct Programs {
    Program lit;        // lit, shadowed surfaces
    Program unlit;      // base colour x texture
    Program depth;      // shadow map: depth only
    Program sky;        // gradient sky with a sun, behind everything
    Program composite;  // scene texture to the screen: upscale, bloom, tone mapping, vignette
    Program bright;     // bloom: keeps what is brighter than the threshold, at low resolution
    Program blur;       // bloom: one direction of a separable Gaussian

    bool Build(std::string* error);
    void Release();
};

}  // namespace boleia::render3d
