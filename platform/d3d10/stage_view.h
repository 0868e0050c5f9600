// Stage views: instead of the frame, the window shows one image a pass read, as it read it, or the
// stencil buffer as grey levels. While a view is chosen, every draw reports the rendered images
// (textures that are render targets) its shaders sample; the chosen one is copied when its reader
// draws, so a later pass that overwrites the texture does not change what is shown. The copy, the
// stencil's texture view and the two programs are made when first needed and kept while their
// size and format last; nothing is allocated per frame. Left out: texture arrays, mips other than
// the first.
#pragma once

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <string>

namespace d3d10 {

class Texture;

// Grey level of a stencil value in the stencil view: four steps to white, so the 1 a single
// covering surface leaves is plainly visible.
constexpr std::uint8_t StencilGrey(std::uint32_t stencil) { return static_cast<std::uint8_t>(stencil >= 4 ? 255 : stencil * 64); }

class StageViews {
public:
    struct Source {
        GLuint texture;  // the copy, or the stencil's texture view
        bool stencil;
        std::uint32_t width, height;
    };

    bool On() const { return m_selected != 0; }
    void Select(std::uint32_t view) { m_selected = view; }
    std::uint32_t Selected() const { return m_selected; }
    std::uint32_t LastCount() const { return m_lastCount; }

    // A draw of pass serial `serial` (named `pass`) samples `texture` as `variable`. A texture read
    // again in the same pass is the same view.
    void NoteRead(const Texture& texture, const std::string& variable, const char* pass, std::uint32_t serial);
    // A draw tested the stencil of `depthStencil`.
    void NoteStencil(const Texture& depthStencil);
    // What to show for this frame and its caption, "View N of M: pass · variable", with "(2nd of 2)"
    // after it when the frame read the same variable in the same pass more than once (the blur's
    // two directions); false when the frame has no such view.
    bool Find(Source* out);
    const char* Caption() const { return m_caption.data(); }
    void EndFrame();

    GLuint Program(bool stencil);
    void Forget(GLuint texture);
    // Deletes the GL objects; the device calls it while its context is current.
    void Release();

private:
    struct Seen {
        std::uint32_t serial;
        GLuint texture;
        std::uint32_t key;  // pass and variable names hashed: which reads share a caption
    };
    static constexpr std::uint32_t kSeen = 32;

    std::uint32_t m_selected = 0;
    std::uint32_t m_lastCount = 1;
    std::uint32_t m_reads = 0;
    std::array<Seen, kSeen> m_seen{};
    std::uint32_t m_seenCount = 0;
    bool m_captured = false;
    std::array<char, 120> m_read{};  // "pass · variable" of the chosen read
    std::uint32_t m_readKey = 0;
    std::array<char, 192> m_caption{};  // room for the longest read and both counts

    GLuint m_capture = 0;
    GLenum m_captureFormat = 0;
    std::uint32_t m_captureWidth = 0, m_captureHeight = 0;

    GLuint m_stencilSource = 0;  // the depth-stencil texture of this frame, 0 when none
    std::uint32_t m_stencilWidth = 0, m_stencilHeight = 0;
    GLuint m_stencilView = 0;
    GLuint m_stencilViewOf = 0;

    GLuint m_imageProgram = 0;
    GLuint m_stencilProgram = 0;
};

}  // namespace d3d10
