// The game's person: bones, one skinned body painted from a small generated picture, and the
// animator with its clips (idle, walk, run and seated in code, the dance from JSON).
#include "content/character/CharacterModel.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "content/kit/SceneKit.h"
#include "platform/anim/skinned_mesh.h"
#include "platform/core/log.h"
#include "platform/render/image.h"
#include "platform/render/texture.h"

namespace boleia::content {

namespace {

// [SECTION] Skeleton: bone, parent, position relative to the parent in the standing pose.
struct BoneDef {
    const char* name;
    // BuildCharacterModel walks the table once and looks up bones[parent] as it goes, so a parent
    // must stand in an earlier row than its children. A later parent would be read before it
    // exists.
    int parent;  // index in kBones, -1 for the model's root
    Vector3 offset;
};
// These values index kBones row by row, and they are also what Segment::bone and the skin
// influences store. A bone inserted here needs its row at the same place in kBones, or parts will
// follow the wrong joint.
enum Bone {
    kQuadril,
    kTronco,
    kPeito,
    kPescoco,
    kCabeca,
    kBracoE,
    kAntebracoE,
    kMaoE,
    kBracoD,
    kAntebracoD,
    kMaoD,
    kCoxaE,
    kCanelaE,
    kPeE,
    kCoxaD,
    kCanelaD,
    kPeD,
    kBoneCount
};
// Adding the offsets up a chain gives the standing height of a joint. The shoulder is at 0.95 +
// 0.08 + 0.22 + 0.17 = 1.42 m and the ankle at 0.95 - 0.04 - 0.43 - 0.4 = 0.08 m. AddCabDriver
// relies on that 1.42, and the clips name these bones by their strings, so a rename must reach the
// clips too.
const BoneDef kBones[kBoneCount] = {
    {"Quadril", -1, {0, 0.95f, 0}},
    {"Tronco", kQuadril, {0, 0.08f, 0}},
    {"Peito", kTronco, {0, 0.22f, 0}},
    {"Pescoco", kPeito, {0, 0.21f, 0}},
    {"Cabeca", kPescoco, {0, 0.08f, 0}},
    {"BracoEsquerdo", kPeito, {-0.2f, 0.17f, 0}},
    {"AntebracoEsquerdo", kBracoE, {0, -0.29f, 0}},
    {"MaoEsquerda", kAntebracoE, {0, -0.25f, 0}},
    {"BracoDireito", kPeito, {0.2f, 0.17f, 0}},
    {"AntebracoDireito", kBracoD, {0, -0.29f, 0}},
    {"MaoDireita", kAntebracoD, {0, -0.25f, 0}},
    {"CoxaEsquerda", kQuadril, {-0.1f, -0.04f, 0}},
    {"CanelaEsquerda", kCoxaE, {0, -0.43f, 0}},
    {"PeEsquerdo", kCanelaE, {0, -0.4f, 0}},
    {"CoxaDireita", kQuadril, {0.1f, -0.04f, 0}},
    {"CanelaDireita", kCoxaD, {0, -0.43f, 0}},
    {"PeDireito", kCanelaD, {0, -0.4f, 0}},
};

// [SECTION] Body: rounded tubes, one per part, each wrapped by a band of the picture.
struct Segment {
    // A Bone value. The whole tube moves with this one joint, so its ends should reach a little
    // past the joints at both sides.
    int bone;
    Vector3 from, to;     // model space, standing
    // r0 belongs to `from` and r1 to `to`, with the widths in between interpolated. For the feet
    // the second number is half the height, since their "front" axis points up.
    Vector2 r0, r1;       // half widths across (x, and the other axis) at each end
    float v0, v1;         // the picture's band, top to bottom
    bool alongZ = false;  // feet run forward
};
// These repeat the sideways offsets of the arm and thigh bones in kBones. Changing one without the
// other would leave a limb turning about a point beside its own centre line.
constexpr float kArmX = 0.2f, kLegX = 0.1f;
const Segment kSegments[] = {
    {kCabeca, {0, 1.53f, 0.01f}, {0, 1.765f, 0.01f}, {0.095f, 0.105f}, {0.095f, 0.105f}, 0, 0.16f},
    {kPescoco, {0, 1.42f, 0}, {0, 1.6f, 0}, {0.05f, 0.05f}, {0.045f, 0.045f}, 0.16f, 0.19f},
    {kPeito, {0, 1.1f, 0}, {0, 1.5f, 0}, {0.17f, 0.11f}, {0.2f, 0.1f}, 0.19f, 0.36f},
    {kTronco, {0, 0.96f, 0}, {0, 1.2f, 0}, {0.155f, 0.1f}, {0.16f, 0.1f}, 0.36f, 0.44f},
    {kQuadril, {0, 0.82f, 0}, {0, 1.02f, 0}, {0.165f, 0.105f}, {0.16f, 0.1f}, 0.44f, 0.52f},
    {kBracoE,
     {-kArmX, 1.46f, 0},
     {-kArmX, 1.1f, 0},
     {0.058f, 0.058f},
     {0.045f, 0.045f},
     0.52f,
     0.6f},
    {kBracoD, {kArmX, 1.46f, 0}, {kArmX, 1.1f, 0}, {0.058f, 0.058f}, {0.045f, 0.045f}, 0.52f, 0.6f},
    {kAntebracoE,
     {-kArmX, 1.16f, 0},
     {-kArmX, 0.88f, 0},
     {0.043f, 0.043f},
     {0.034f, 0.034f},
     0.6f,
     0.66f},
    {kAntebracoD,
     {kArmX, 1.16f, 0},
     {kArmX, 0.88f, 0},
     {0.043f, 0.043f},
     {0.034f, 0.034f},
     0.6f,
     0.66f},
    {kMaoE,
     {-kArmX, 0.92f, 0.005f},
     {-kArmX, 0.78f, 0.01f},
     {0.026f, 0.045f},
     {0.022f, 0.04f},
     0.66f,
     0.69f},
    {kMaoD,
     {kArmX, 0.92f, 0.005f},
     {kArmX, 0.78f, 0.01f},
     {0.026f, 0.045f},
     {0.022f, 0.04f},
     0.66f,
     0.69f},
    {kCoxaE,
     {-kLegX, 0.97f, 0},
     {-kLegX, 0.46f, 0},
     {0.08f, 0.08f},
     {0.055f, 0.058f},
     0.69f,
     0.81f},
    {kCoxaD, {kLegX, 0.97f, 0}, {kLegX, 0.46f, 0}, {0.08f, 0.08f}, {0.055f, 0.058f}, 0.69f, 0.81f},
    {kCanelaE,
     {-kLegX, 0.5f, 0},
     {-kLegX, 0.06f, 0},
     {0.054f, 0.056f},
     {0.04f, 0.042f},
     0.81f,
     0.93f},
    {kCanelaD,
     {kLegX, 0.5f, 0},
     {kLegX, 0.06f, 0},
     {0.054f, 0.056f},
     {0.04f, 0.042f},
     0.81f,
     0.93f},
    {kPeE,
     {-kLegX, 0.05f, -0.06f},
     {-kLegX, 0.05f, 0.19f},
     {0.048f, 0.05f},
     {0.045f, 0.04f},
     0.93f,
     1,
     true},
    {kPeD,
     {kLegX, 0.05f, -0.06f},
     {kLegX, 0.05f, 0.19f},
     {0.048f, 0.05f},
     {0.045f, 0.04f},
     0.93f,
     1,
     true},
};

// The vertex arrays run in parallel: entry i of v, n, uv and influence describes the same vertex,
// and idx holds triples of such indices.
struct BodyMesh {
    std::vector<Vector3> v, n;
    std::vector<Vector2> uv;
    std::vector<uint32_t> idx;
    std::vector<SkinnedMesh::Influence> influence;
};

// Appends one part to the mesh as 10 rings of 15 vertices, 150 in all, joined by 9 * 14 * 2 = 252
// triangles. Positions stay in model space, because the skinning moves them later. `from` and `to`
// must differ, or the division by len below has no direction to give.
void AddSegment(BodyMesh& m, const Segment& s) {
    constexpr int kRings = 9, kSides = 14;
    constexpr float kTau = 6.2831853f;
    Vector3 axis = s.to - s.from;
    float len = glm::length(axis);
    Vector3 dir = axis / len;
    // Around the part: "side" is the model's x, "front" the way the person faces (+Z); along
    // the feet, front is up.
    Vector3 side(1, 0, 0), front = s.alongZ ? Vector3(0, 1, 0) : Vector3(0, 0, 1);
    Vector3 mid = (s.from + s.to) * 0.5f;
    // Parts share one vertex array, so the indices of this part are counted from here. The second
    // part added starts at 150.
    uint32_t first = uint32_t(m.v.size());
    for (int j = 0; j <= kRings; ++j) {
        float phi = 3.1415927f * float(j) / kRings;
        // Spacing the rings by cosine crowds them near the ends, where the outline curves most: t
        // is 0 at ring 0, about 0.03 at ring 1 and about 0.12 at ring 2.
        float t = (1 - std::cos(phi)) * 0.5f;
        float round = std::pow(std::sin(phi), 0.4f);
        Vector2 r = glm::mix(s.r0, s.r1, t) * round;
        Vector3 c = s.from + axis * t;
        // The last vertex of a ring repeats the first one's position with u = 1 instead of 0.
        // Sharing them would squeeze the whole picture backwards into the last side.
        for (int k = 0; k <= kSides; ++k) {
            float u = float(k) / kSides;
            float a = kTau * u;  // u = 0.5 is the front
            // At a = 0 the offset is -front, the back of the part; a quarter turn gives +side, and
            // half a turn gives +front. That is what puts u = 0.5 on the face.
            Vector3 off = side * (std::sin(a) * r.x) + front * (-std::cos(a) * r.y);
            Vector3 p = c + off;
            m.v.push_back(p);
            Vector3 nrm = off;
            // Ring 0 has no radius, so its offset is zero and can't serve as a normal; the axis
            // pointing out of the part is used instead.
            if (j == 0) nrm = -dir;
            if (j == kRings) nrm = dir;
            float nl = glm::length(nrm);
            // Normalising a near-zero vector would give garbage, so such a normal falls back to
            // the axis.
            m.n.push_back(nl > 1e-6f ? nrm / nl : dir);
            // v = 1 is the picture's top row: the head takes the top of a skin.
            m.uv.push_back({u, 1 - glm::mix(s.v0, s.v1, t)});
            SkinnedMesh::Influence in;
            // Both slots name the same bone, so a vertex moves rigidly with it and nothing blends
            // at a joint. The gap is covered by overlap instead: the thigh tube ends at 0.46 m and
            // the shin tube starts at 0.5 m.
            in.bone = {uint8_t(s.bone), uint8_t(s.bone)};
            m.influence.push_back(in);
        }
    }
    // Adds a triangle with its winding chosen by test, so the callers needn't care about order:
    // when the face's cross product points towards the inside of the part, b and c change places.
    auto tri = [&](uint32_t a, uint32_t b, uint32_t c) {
        Vector3 face = glm::cross(m.v[b] - m.v[a], m.v[c] - m.v[a]);
        Vector3 out = (m.v[a] + m.v[b] + m.v[c]) / 3.f - mid;
        // Near the ends, the vector from the middle runs mostly along the axis. Halving that share
        // gives the sideways direction more say in which way is out.
        out -= dir * glm::dot(out, dir) * 0.5f;
        if (glm::dot(face, out) < 0) std::swap(b, c);
        m.idx.insert(m.idx.end(), {a, b, c});
    };
    const uint32_t row = kSides + 1;
    for (int j = 0; j < kRings; ++j)
        for (int k = 0; k < kSides; ++k) {
            // For the first quad of the first part, a is 0, and the corners on the next ring are
            // 15 and 16. The triangles are (0, 15, 16) and (0, 16, 1).
            uint32_t a = first + uint32_t(j) * row + uint32_t(k);
            tri(a, a + row, a + row + 1);
            tri(a, a + row + 1, a + 1);
        }
}

// [SECTION] The picture: bands of colour, a face on the front of the head.
render::Image BodyPicture(const CharacterLook& look) {
    // Row 0 is the top of the picture. At 128 rows, a band edge of 0.16 falls at 20.48, so edges
    // seldom land on a whole row.
    constexpr int W = 64, H = 128;
    render::Image img;
    img.width = W;
    img.height = H;
    img.rgba.resize(size_t(W * H * 4));
    // Writes one opaque pixel. Points outside the picture are dropped and channels are clamped to
    // 0..1 before scaling, so an out-of-range look colour can't wrap round in the byte.
    auto put = [&](int x, int y, Color c) {
        if (x < 0 || y < 0 || x >= W || y >= H) return;
        uint8_t* p = &img.rgba[size_t((y * W + x) * 4)];
        p[0] = uint8_t(std::clamp(c.r, 0.f, 1.f) * 255);
        p[1] = uint8_t(std::clamp(c.g, 0.f, 1.f) * 255);
        p[2] = uint8_t(std::clamp(c.b, 0.f, 1.f) * 255);
        p[3] = 255;
    };
    // The start is rounded down and the end up, so neighbouring bands share a row: skin covers
    // rows 0 to 20 and the neck 20 to 24. No row stays unpainted, and the band drawn later wins
    // the shared one, which makes the order of these calls matter.
    auto band = [&](float v0, float v1, Color c) {
        for (int y = int(v0 * H); y < int(std::ceil(v1 * H)); ++y)
            for (int x = 0; x < W; ++x) put(x, y, c);
    };
    band(0, 0.16f, look.skin);
    band(0, 0.055f, look.hair);  // the crown
    // Hair down the back of the head (u near 0 and 1), the face left open at the front.
    for (int y = int(0.055f * H); y < int(0.12f * H); ++y)
        for (int x = 0; x < W; ++x)
            if (x < W * 0.22f || x > W * 0.78f) put(x, y, look.hair);
    // Eyes, brows and mouth around u = 0.5.
    const Color dark{0.08f, 0.06f, 0.05f, 1}, white{0.95f, 0.95f, 0.95f, 1};
    // Lip colour follows the skin, darkened with green and blue cut more than red, so it suits
    // each variant without a colour of its own.
    const Color lips{look.skin.r * 0.7f, look.skin.g * 0.45f, look.skin.b * 0.42f, 1};
    int eyeY = int(0.072f * H);
    // The eyes start at columns 27 and 35 and are two pixels wide, so they lie evenly about column
    // 32, the u = 0.5 line.
    for (int ex : {W / 2 - 5, W / 2 + 3}) {
        put(ex, eyeY, white), put(ex + 1, eyeY, dark);
        put(ex, eyeY + 1, white), put(ex + 1, eyeY + 1, dark);
        put(ex, eyeY - 2, look.hair), put(ex + 1, eyeY - 2, look.hair);
    }
    for (int x = W / 2 - 3; x <= W / 2 + 2; ++x) put(x, int(0.112f * H), lips);
    band(0.16f, 0.19f, look.skin);               // neck
    band(0.19f, 0.44f, look.shirt);              // chest and belly
    // The collar and the belt are drawn over a band already filled, so they must come after the
    // shirt and the trousers. The collar covers columns 28 to 35 of rows 24 and 25.
    for (int x = W / 2 - 4; x < W / 2 + 4; ++x)  // collar
        for (int y = int(0.19f * H); y < int(0.205f * H); ++y) put(x, y, look.skin);
    band(0.44f, 0.52f, look.trousers);             // hips
    band(0.44f, 0.455f, {0.1f, 0.07f, 0.05f, 1});  // belt
    band(0.52f, 0.6f, look.shirt);                 // sleeves
    // Left and right limbs use the same band, so one strip colours both, and a picture can't tell
    // the two arms or legs apart.
    band(0.6f, 0.69f, look.skin);                  // forearms and hands
    band(0.69f, 0.93f, look.trousers);             // legs
    band(0.93f, 1, look.shoes);
    return img;
}

// [SECTION] Clips
std::shared_ptr<AnimationClip> IdleClip() {
    auto c = std::make_shared<AnimationClip>();
    c->name = "parado";
    // The chest and upper arms turn around at 1.5 s, while the head looks one way at 1 s and the
    // other at 2 s, so the movements don't peak together. The forearms have a single key and hold
    // their slight bend.
    c->length = 3;
    c->Rot("Peito", 0, {0, 0, 0}).Rot("Peito", 1.5f, {-2.5f, 0, 0});
    c->Rot("Cabeca", 0, {0, 0, 0}).Rot("Cabeca", 1, {0, 6, 0}).Rot("Cabeca", 2, {0, -6, 0});
    c->Rot("BracoEsquerdo", 0, {0, 0, -5}).Rot("BracoEsquerdo", 1.5f, {2, 0, -7});
    c->Rot("BracoDireito", 0, {0, 0, 5}).Rot("BracoDireito", 1.5f, {2, 0, 7});
    c->Rot("AntebracoEsquerdo", 0, {-8, 0, 0});
    c->Rot("AntebracoDireito", 0, {-8, 0, 0});
    return c;
}

// A gait: thighs swing ±swing degrees, knees bend to `knee` while their leg swings forward,
// arms swing opposite with the forearms bent by `elbow`; the body leans `lean` forward and
// bobs `bob` metres twice a step cycle.
std::shared_ptr<AnimationClip> GaitClip(const char* name, float length, float swing, float knee,
                                        float arm, float elbow, float lean, float bob) {
    auto c = std::make_shared<AnimationClip>();
    c->name = name;
    c->length = length;
    const float h = length / 2, q = length / 4;
    // A negative x turns a hanging limb forward, towards +Z. The left leg is therefore in front at
    // 0 and behind at h, with the right leg half a cycle apart.
    c->Rot("CoxaEsquerda", 0, {-swing, 0, 0}).Rot("CoxaEsquerda", h, {swing, 0, 0});
    c->Rot("CoxaDireita", 0, {swing, 0, 0}).Rot("CoxaDireita", h, {-swing, 0, 0});
    c->Rot("CanelaEsquerda", 0, {5, 0, 0}).Rot("CanelaEsquerda", h, {10, 0, 0});
    // The left thigh travels forward from h to the end of the clip, so its knee bends most in the
    // middle of that, at h + q. For the 1 s walk that is 45 degrees at 0.75 s; the right knee does
    // the same at 0.25 s.
    c->Rot("CanelaEsquerda", h + q, {knee, 0, 0});
    c->Rot("CanelaDireita", 0, {10, 0, 0}).Rot("CanelaDireita", q, {knee, 0, 0});
    c->Rot("CanelaDireita", h, {5, 0, 0});
    c->Rot("PeEsquerdo", 0, {-5, 0, 0}).Rot("PeEsquerdo", h + q, {-knee * 0.3f, 0, 0});
    c->Rot("PeDireito", 0, {5, 0, 0}).Rot("PeDireito", q, {-knee * 0.3f, 0, 0});
    c->Rot("PeDireito", h, {-5, 0, 0});
    // The left arm is back when the left thigh is forward. The fixed 6 degrees about z have
    // opposite signs on the two sides and hold the arms symmetrically.
    c->Rot("BracoEsquerdo", 0, {arm, 0, -6}).Rot("BracoEsquerdo", h, {-arm, 0, -6});
    c->Rot("BracoDireito", 0, {-arm, 0, 6}).Rot("BracoDireito", h, {arm, 0, 6});
    c->Rot("AntebracoEsquerdo", 0, {-elbow, 0, 0});
    c->Rot("AntebracoDireito", 0, {-elbow, 0, 0});
    c->Rot("Tronco", 0, {lean, -4, 0}).Rot("Tronco", h, {lean, 4, 0});
    // Position keys replace the bone's local position instead of adding to it, so the standing hip
    // height must be part of the value. Walking moves the hips between 0.925 and 0.95 m, lowest
    // when the legs are furthest apart.
    const float y = kBones[kQuadril].offset.y;
    c->Pos("Quadril", 0, {0, y - bob, 0}).Pos("Quadril", q, {0, y, 0});
    c->Pos("Quadril", h, {0, y - bob, 0}).Pos("Quadril", h + q, {0, y, 0});
    return c;
}

// Seated: hips on the seat (the model's origin is the seat's top), thighs forward, shins
// down, arms forward towards the wheel.
std::shared_ptr<AnimationClip> SitClip() {
    auto c = std::make_shared<AnimationClip>();
    c->name = "sentado";
    c->length = 1;
    // This drops the hips from their standing 0.95 m to 0.1 m above the origin, which turns the
    // origin from the feet into the seat.
    c->Pos("Quadril", 0, {0, 0.1f, 0});
    c->Rot("Tronco", 0, {-8, 0, 0});
    c->Rot("CoxaEsquerda", 0, {-88, 0, -3}).Rot("CoxaDireita", 0, {-88, 0, 3});
    // Angles add down the chain: -88 at the thigh and +80 at the knee leave the shin 8 degrees
    // from vertical. Likewise the trunk's -8, the arm's -45 and the elbow's -40 bring the forearm
    // close to level.
    c->Rot("CanelaEsquerda", 0, {80, 0, 0}).Rot("CanelaDireita", 0, {80, 0, 0});
    c->Rot("BracoEsquerdo", 0, {-45, 0, -8}).Rot("BracoDireito", 0, {-45, 0, 8});
    c->Rot("AntebracoEsquerdo", 0, {-40, 0, 0}).Rot("AntebracoDireito", 0, {-40, 0, 0});
    return c;
}

std::shared_ptr<AnimationClip> DanceClip() {
    static std::shared_ptr<AnimationClip> cached;
    if (cached) return cached;
    // The clip is stored before the file is read, so a failed load is logged once and not tried
    // again. Callers then still get a non-null clip, holding whatever the parser left in it.
    cached = std::make_shared<AnimationClip>();
    const std::string path = std::string(BOLEIA_CONTENT_DIR) + "/data/character/dance.json";
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    if (!in || !ParseClipJson(text.str(), *cached, &error))
        Log::Error("Character: the dance clip " + path +
                   " could not be read: " + (in ? error : std::string("no such file")));
    return cached;
}

// One set of clips serves all models, so an edit to a clip through one Animator would show on
// everyone.
struct SharedClips {
    std::shared_ptr<AnimationClip> idle = IdleClip();
    // The numbers after the length are swing, knee, arm, elbow, lean and bob. Running shortens the
    // cycle from 1 s to 0.62 s and roughly doubles most angles.
    std::shared_ptr<AnimationClip> walk = GaitClip("andar", 1.0f, 24, 45, 18, 14, 3, 0.025f);
    std::shared_ptr<AnimationClip> run = GaitClip("correr", 0.62f, 42, 95, 42, 75, 12, 0.05f);
    std::shared_ptr<AnimationClip> sit = SitClip();
    std::shared_ptr<AnimationClip> dance = DanceClip();
};
const SharedClips& Clips() {
    static SharedClips clips;
    return clips;
}

// The body mesh is the same for everybody; only its picture differs.
bool IsArm(int bone) {
    return bone == kBracoE || bone == kAntebracoE || bone == kMaoE || bone == kBracoD ||
           bone == kAntebracoD || bone == kMaoD;
}
const BodyMesh& SharedBody(bool armsOnly) {
    auto build = [](bool arms) {
        BodyMesh b;
        for (const Segment& s : kSegments)
            if (!arms || IsArm(s.bone)) AddSegment(b, s);
        return b;
    };
    // Both bodies are built on the first call, whichever is asked for, and are kept for later
    // models. The arms-only one has 6 of the 17 parts, with the same bone indices.
    static BodyMesh whole = build(false), arms = build(true);
    return armsOnly ? arms : whole;
}

}  // namespace

CharacterLook CharacterVariant(int index) {
    static const CharacterLook looks[] = {
        {{0.80f, 0.60f, 0.45f, 1},
         {0.12f, 0.08f, 0.05f, 1},
         {0.85f, 0.25f, 0.12f, 1},
         {0.16f, 0.22f, 0.40f, 1},
         {0.12f, 0.10f, 0.08f, 1}},
        {{0.62f, 0.44f, 0.32f, 1},
         {0.06f, 0.05f, 0.04f, 1},
         {0.15f, 0.35f, 0.70f, 1},
         {0.15f, 0.16f, 0.22f, 1},
         {0.10f, 0.08f, 0.07f, 1}},
        {{0.45f, 0.30f, 0.22f, 1},
         {0.05f, 0.04f, 0.04f, 1},
         {0.95f, 0.80f, 0.20f, 1},
         {0.30f, 0.28f, 0.26f, 1},
         {0.85f, 0.85f, 0.85f, 1}},
        {{0.90f, 0.72f, 0.58f, 1},
         {0.55f, 0.35f, 0.15f, 1},
         {0.20f, 0.60f, 0.35f, 1},
         {0.55f, 0.45f, 0.30f, 1},
         {0.20f, 0.12f, 0.08f, 1}},
        {{0.70f, 0.52f, 0.40f, 1},
         {0.35f, 0.35f, 0.38f, 1},
         {0.75f, 0.75f, 0.78f, 1},
         {0.10f, 0.10f, 0.12f, 1},
         {0.05f, 0.05f, 0.05f, 1}},
    };
    int n = int(std::size(looks));
    // The second addition handles negative indices, for which % gives a negative remainder: -1
    // becomes -1 + 5 = 4, the last look, and 7 becomes 2.
    return looks[((index % n) + n) % n];
}

GameObject* BuildCharacterModel(World& world, Transform* parent, const std::string& name,
                                const CharacterLook& look, int layer, bool armsOnly) {
    GameObject* root = world.CreateObject(name, parent);
    root->layer = layer;
    Transform* bones[kBoneCount];
    // The full skeleton is made even with armsOnly, which leaves out skin but no bones. Clips,
    // influences and limbs can thus use the same indices in both cases.
    for (int i = 0; i < kBoneCount; ++i) {
        const BoneDef& b = kBones[i];
        GameObject* go = kit::ChildAtLocal(b.parent < 0 ? &root->transform() : bones[b.parent],
                                           b.name, b.offset);
        go->layer = layer;
        bones[i] = &go->transform();
    }

    const BodyMesh& body = SharedBody(armsOnly);
    auto bind = std::make_shared<Mesh>();
    bind->name = "CorpoPose";
    bind->SetVertices(body.v);
    bind->SetNormals(body.n);
    bind->SetUV(body.uv);
    bind->SetTriangles(body.idx);
    // The bind mesh keeps the standing shape as the source, and the renderer gets this separate
    // copy. Each model has its own pair, so two people can hold different poses at once.
    auto live = std::make_shared<Mesh>(*bind);
    live->name = "Corpo";
    auto paint = kit::Paint(kBodyRendererName, Color::White(), 0.25f);
    paint->SetMainTexture(render::Texture::Deferred(BodyPicture(look), {}));
    GameObject* corpo =
        kit::AddPart(&root->transform(), kBodyRendererName, live, {paint}, {0, 0, 0});
    corpo->layer = layer;
    auto* skin = corpo->AddComponent<SkinnedMesh>();
    skin->bindMesh = bind;
    skin->mesh = live;
    skin->influences = body.influence;
    // The order must stay that of the Bone enum, since the influences refer to bones by that
    // index.
    for (Transform* b : bones) skin->bones.push_back(b);
    // Bind comes after the meshes, influences and bones are set, and before any clip has moved a
    // joint: the vertices were laid out around the standing pose.
    skin->Bind();

    auto* anim = root->AddComponent<Animator>();
    const SharedClips& clips = Clips();
    anim->AddState("Idle", clips.idle);
    anim->AddState("Walk", clips.walk);
    anim->AddState("Run", clips.run);
    anim->AddState("Dance", clips.dance);
    anim->AddState("Sit", clips.sit);
    // State and bool share a name, so setting a bool is enough to ask for its clip. Sitting has no
    // blend time, which avoids showing a person halfway between standing and seated; the others
    // take 0.2.
    for (const char* p : {"Idle", "Walk", "Run", "Dance", "Sit"}) {
        anim->AddParameter(p, AnimatorParameterType::Bool);
        anim->AddTransition("", p, std::string(p) == "Sit" ? 0 : 0.2f)
            .conditions.push_back({p, AnimatorCondition::Mode::If, 0});
    }
    // Since Idle starts out true, code that wants another clip clears it as well as setting its
    // own bool, as AddWanderers and AddCabDriver do.
    anim->SetBool("Idle", true);
    // A limb is listed from its root to its tip: upper bone, lower bone, end.
    anim->limbs[size_t(AvatarIKGoal::LeftHand)] = {bones[kBracoE], bones[kAntebracoE],
                                                   bones[kMaoE]};
    anim->limbs[size_t(AvatarIKGoal::RightHand)] = {bones[kBracoD], bones[kAntebracoD],
                                                    bones[kMaoD]};
    anim->limbs[size_t(AvatarIKGoal::LeftFoot)] = {bones[kCoxaE], bones[kCanelaE], bones[kPeE]};
    anim->limbs[size_t(AvatarIKGoal::RightFoot)] = {bones[kCoxaD], bones[kCanelaD], bones[kPeD]};
    return root;
}

MeshRenderer* CharacterBodyRenderer(GameObject& model) {
    Transform* t = model.transform().Find(kBodyRendererName);
    return t ? t->GetComponent<MeshRenderer>() : nullptr;
}

}  // namespace boleia::content
