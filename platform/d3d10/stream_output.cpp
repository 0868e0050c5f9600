// The stream-output capture: which transform feedback buffers a capture binds, with what
// primitive, and when it may resume instead of beginning anew.
#include "platform/d3d10/stream_output.h"

#include "platform/d3d10/shader.h"

namespace d3d10 {
namespace {

// The transform feedback primitive a capture of these primitives records.
GLenum CaptureMode(GeometryPrimitive primitive) {
    switch (primitive) {
        case GeometryPrimitive::Point: return GL_POINTS;
        case GeometryPrimitive::Line:
        case GeometryPrimitive::LineAdjacency: return GL_LINES;
        default: return GL_TRIANGLES;
    }
}

GeometryPrimitive PrimitiveOf(D3D10_PRIMITIVE_TOPOLOGY topology) {
    switch (topology) {
        case D3D10_PRIMITIVE_TOPOLOGY_POINTLIST: return GeometryPrimitive::Point;
        case D3D10_PRIMITIVE_TOPOLOGY_LINELIST:
        case D3D10_PRIMITIVE_TOPOLOGY_LINESTRIP:
        case D3D10_PRIMITIVE_TOPOLOGY_LINELIST_ADJ:
        case D3D10_PRIMITIVE_TOPOLOGY_LINESTRIP_ADJ: return GeometryPrimitive::Line;
        default: return GeometryPrimitive::Triangle;
    }
}

}  // namespace

bool StreamOutputCapture::Resume(const Targets& targets, const GlShaderProgram* stage, GLuint program, D3D10_PRIMITIVE_TOPOLOGY topology) {
    if (stage == nullptr) return false;
    Buffer* owner = nullptr;
    for (const StreamOutputBinding& so : targets) owner = owner ? owner : so.buffer.Get();
    if (owner == nullptr) return false;
    const GeometryPrimitive written = stage->RunsAsVertexShader() ? PrimitiveOf(topology) : stage->GeometryOutput();
    const GLenum mode = CaptureMode(written);
    if (m_capturing && m_owner == owner && m_mode == mode && m_program == program) {
        glResumeTransformFeedback();
        return true;
    }
    End();
    const GLuint feedback = owner->Feedback();
    for (UINT slot = 0; slot < D3D10_SO_BUFFER_SLOT_COUNT; ++slot) {
        const StreamOutputBinding& so = targets[slot];
        // GL takes whole words only, and a range that holds at least one.
        const UINT size = so.buffer && so.offset < so.buffer->Desc().ByteWidth ? (so.buffer->Desc().ByteWidth - so.offset) & ~3u : 0;
        if (size != 0) {
            glTransformFeedbackBufferRange(feedback, slot, so.buffer->GlName(), so.offset, size);
        } else if (stage->StreamStrides()[slot] != 0) {
            // Direct3D drops what goes to a slot with no buffer; GL wants somewhere to write it.
            if (m_discardBuffer == 0) {
                glCreateBuffers(1, &m_discardBuffer);
                glNamedBufferStorage(m_discardBuffer, 65536, nullptr, 0);
            }
            glTransformFeedbackBufferBase(feedback, slot, m_discardBuffer);
        } else {
            glTransformFeedbackBufferBase(feedback, slot, 0);
        }
    }
    glBindTransformFeedback(GL_TRANSFORM_FEEDBACK, feedback);
    glBeginTransformFeedback(mode);
    m_capturing = true;
    m_owner = owner;
    m_mode = mode;
    m_program = program;
    return true;
}

void StreamOutputCapture::End() {
    if (!m_capturing) return;
    glEndTransformFeedback();
    glBindTransformFeedback(GL_TRANSFORM_FEEDBACK, 0);
    m_owner->SetHasCapture(true);
    m_capturing = false;
    m_owner = nullptr;
    m_program = 0;
}

void StreamOutputCapture::Release() {
    End();
    if (m_discardBuffer) glDeleteBuffers(1, &m_discardBuffer);
    m_discardBuffer = 0;
}

}  // namespace d3d10
