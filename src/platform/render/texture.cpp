// Texture: uploads RGBA pixels to a GL texture and deletes it while its context lives.
#include "platform/render/texture.h"

#include "platform/render/gl.h"

namespace boleia::render {
namespace {

// Builds GL textures from RGBA pixels along two paths. FromPNG, FromImage and FromRGBA end in
// Update and need a live context, while Deferred stores the pixels and leaves the GL work to
// Upload, which can repeat it in a later context. Both paths record the context generation beside
// id_, and Update, Upload and the destructor compare it with the live one before they use the
// name. Uploading leaves GL_TEXTURE_2D unbound, so callers must bind their own texture again.
bool CheckSize(int width, int height, size_t bytes, std::string* error) {
    GLint maxSide = 0;
    gl::api.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    if (width <= 0 || height <= 0 || width > maxSide || height > maxSide) {
        if (error)
            *error = "texture: size " + std::to_string(width) + "x" + std::to_string(height) +
                     " is outside 1.." + std::to_string(maxSide);
        return false;
    }
    // The casts come before the product so it is not computed in int; 2x3 pixels need 2 * 3 * 4 =
    // 24 bytes.
    if (bytes != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        if (error)
            *error = "texture: " + std::to_string(bytes) + " bytes given for " +
                     std::to_string(width) + "x" + std::to_string(height) + " RGBA";
        return false;
    }
    return true;
}

}  // namespace

std::shared_ptr<Texture> Texture::FromRGBA(int width, int height, std::span<const uint8_t> rgba,
                                           std::string* error) {
    if (gl::ContextGeneration() == 0) {
        if (error) *error = "texture: no GL context (open the window first)";
        return nullptr;
    }
    if (!CheckSize(width, height, rgba.size(), error)) return nullptr;
    std::shared_ptr<Texture> texture(new Texture());
    GLuint id = 0;
    gl::api.GenTextures(1, &id);
    texture->id_ = id;
    // Must be set before Update, which refuses a texture whose context_ is 0.
    texture->context_ = gl::ContextGeneration();
    gl::api.BindTexture(GL_TEXTURE_2D, id);
    // GL's default minifying filter reads mipmaps; with only level 0 uploaded the texture would be
    // incomplete.
    gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl::api.BindTexture(GL_TEXTURE_2D, 0);
    // On failure the last reference goes away here and the destructor deletes the new GL name.
    if (!texture->Update(width, height, rgba, error)) return nullptr;
    return texture;
}

std::shared_ptr<Texture> Texture::Deferred(Image image, TextureOptions options) {
    if (!image.Valid()) return nullptr;
    std::shared_ptr<Texture> texture(new Texture());
    // The size is known before any upload, so layout code can use it without a context.
    texture->width_ = image.width, texture->height_ = image.height;
    texture->pending_ = std::move(image);
    texture->options_ = options;
    return texture;
}

uint32_t Texture::Upload() {
    const uint64_t live = gl::ContextGeneration();
    if (id_ != 0 && context_ == live) return id_;
    // This exit yields 0: either id_ is still 0, or the name belongs to an earlier context and is
    // not valid in this one.
    if (live == 0 || pending_.rgba.empty()) return context_ == live ? id_ : 0;
    GLuint id = 0;
    gl::api.GenTextures(1, &id);
    // Overwrites a name from an ended context without deleting it, since that number may mean
    // another texture now.
    id_ = id;
    context_ = live;
    gl::api.BindTexture(GL_TEXTURE_2D, id);
    gl::api.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl::api.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, pending_.width, pending_.height, 0, GL_RGBA,
                       GL_UNSIGNED_BYTE, pending_.rgba.data());
    gl::api.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Has to follow TexImage2D, because mipmaps are built from level 0, and precede the unbind.
    ApplySampling();
    gl::api.BindTexture(GL_TEXTURE_2D, 0);
    return id_;
}

// For the texture bound to GL_TEXTURE_2D.
void Texture::ApplySampling() {
    const GLint wrap = options_.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (options_.mipmaps) {
        gl::api.GenerateMipmap(GL_TEXTURE_2D);
        gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    } else {
        gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
}

std::shared_ptr<Texture> Texture::FromImage(const Image& image, std::string* error) {
    return FromRGBA(image.width, image.height, image.rgba, error);
}

std::shared_ptr<Texture> Texture::FromPNG(std::span<const uint8_t> bytes, std::string* error) {
    Image image;
    if (!DecodeImage(bytes, &image, error)) return nullptr;
    return FromImage(image, error);
}

Texture::~Texture() {
    // A name from an ended context is skipped; the same number could belong to a live texture in
    // the new one.
    if (id_ != 0 && context_ == gl::ContextGeneration()) {
        GLuint id = id_;
        gl::api.DeleteTextures(1, &id);
    }
}

bool Texture::Update(int width, int height, std::span<const uint8_t> rgba, std::string* error) {
    // The test for 0 matters with no window open, when both generations are 0 and would match.
    if (context_ == 0 || context_ != gl::ContextGeneration()) {
        if (error) *error = "texture: its GL context is gone";
        return false;
    }
    if (!CheckSize(width, height, rgba.size(), error)) return false;
    gl::api.BindTexture(GL_TEXTURE_2D, id_);
    gl::api.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl::api.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                       rgba.data());
    gl::api.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl::api.BindTexture(GL_TEXTURE_2D, 0);
    // Stored last, so a refused update keeps the old size.
    width_ = width, height_ = height;
    return true;
}

}  // namespace boleia::render
