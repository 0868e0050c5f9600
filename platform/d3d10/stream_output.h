// Stream output as GL transform feedback: the capture state machine under the device's draws. A
// capture begins at the first draw that streams out after SOSetTargets and is paused between
// draws, so the draws of one binding append; it ends at the next SOSetTargets, ClearState, a draw
// with another streaming program (GL resumes a capture only with the program it began with) or a
// change of the primitive it records. Its end gives the first bound buffer the count DrawAuto
// draws. Left out: appending across SOSetTargets calls (an offset of -1 starts at 0).
#pragma once

#include <epoxy/gl.h>

#include <array>

#include "platform/d3d10/device_state.h"

namespace d3d10 {

class GlShaderProgram;

class StreamOutputCapture {
public:
    using Targets = std::array<StreamOutputBinding, D3D10_SO_BUFFER_SLOT_COUNT>;

    StreamOutputCapture() = default;
    StreamOutputCapture(const StreamOutputCapture&) = delete;
    StreamOutputCapture& operator=(const StreamOutputCapture&) = delete;

    // Starts or resumes the capture for the draw about to be made by `program`, the GL program of
    // the streaming stage `stage` (null when no stage streams out); false when nothing streams out.
    bool Resume(const Targets& targets, const GlShaderProgram* stage, GLuint program, D3D10_PRIMITIVE_TOPOLOGY topology);
    // After the draw Resume said yes to.
    void Pause() { glPauseTransformFeedback(); }
    void End();
    // The stages were linked again with `program` streaming out (0: none streams): a capture begun
    // with another one cannot resume. One that streams nothing leaves it paused, so the binding's
    // later draws still append.
    void Relinked(GLuint program) {
        if (m_capturing && program != 0 && m_program != program) End();
    }
    // Deletes the GL objects; the device calls it while its context is current.
    void Release();

private:
    bool m_capturing = false;
    Buffer* m_owner = nullptr;  // the buffer whose capture count DrawAuto draws
    GLenum m_mode = 0;
    GLuint m_program = 0;
    GLuint m_discardBuffer = 0;  // what slots with no buffer write into
};

}  // namespace d3d10
