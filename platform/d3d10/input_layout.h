// ID3D10InputLayout: the vertex format as a GL vertex array object, built at creation against the
// vertex shader's input signature: an element's attribute location is the register of the input
// with its semantic name and index; binding points are the input slots. The layout fits every
// vertex shader whose inputs sit at the same registers, as Direct3D's does. Formats: 32-bit float
// and integer vectors, R8G8B8A8_UNORM; the others are refused.
#pragma once

#include <epoxy/gl.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "platform/d3d10/device_child.h"
#include "platform/d3d10/shader_bytecode.h"

namespace d3d10 {

class InputLayout final : public DeviceChild<ID3D10InputLayout> {
public:
    static HRESULT Create(Device& device, const D3D10_INPUT_ELEMENT_DESC* elements, UINT count, const void* bytecode, SIZE_T length,
                          InputLayout** out);

    GLuint Vao() const { return m_vao; }
    // What the vertex array was last given: true (and remembered) when slot `slot` or the index
    // buffer is to be bound anew, false when it holds that storage already. Storage numbers are
    // Buffer::Storage(), which GL's reuse of names cannot confuse.
    bool VertexBufferChanges(std::uint32_t slot, std::uint64_t storage, GLintptr offset, GLsizei stride) {
        VertexSource& v = m_vertexSources[slot];
        if (v.storage == storage && v.offset == offset && v.stride == stride) return false;
        v = {storage, offset, stride};
        return true;
    }
    bool IndexBufferChanges(std::uint64_t storage) { return std::exchange(m_indexStorage, storage) != storage; }
    // Input slots that some element reads, one bit per slot.
    std::uint32_t SlotMask() const { return m_slotMask; }
    // The first of a vertex shader's `inputs` that no element feeds at the input's register, with
    // the semantic index it misses in *semanticIndex; null when the layout fits the shader.
    const SignatureElement* FirstUnfed(const std::vector<SignatureElement>& inputs, std::uint32_t* semanticIndex) const;

private:
    // What one element feeds: a semantic at an attribute location.
    struct Fed {
        std::string semanticName;
        std::uint32_t semanticIndex;
        GLuint location;
    };
    InputLayout(Device& device, GLuint vao, std::uint32_t slotMask, std::vector<Fed> fed)
        : DeviceChild(device), m_vao(vao), m_slotMask(slotMask), m_fed(std::move(fed)) {}
    ~InputLayout() override;
    void LabelGl(std::string_view label) override;

    struct VertexSource {
        std::uint64_t storage = ~0ull;  // none yet
        GLintptr offset = 0;
        GLsizei stride = 0;
    };
    GLuint m_vao;
    std::array<VertexSource, D3D10_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT> m_vertexSources{};
    std::uint64_t m_indexStorage = ~0ull;
    std::uint32_t m_slotMask;
    std::vector<Fed> m_fed;
};

}  // namespace d3d10
