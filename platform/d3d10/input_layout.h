// ID3D10InputLayout: the vertex format as a GL vertex array object, built at creation against the
// vertex shader's input signature: an element's attribute location is the register of the input
// with its semantic name and index; binding points are the input slots. The layout fits every
// vertex shader whose inputs sit at the same registers, as Direct3D's does. Formats: 32-bit float
// and integer vectors, R8G8B8A8_UNORM; the others are refused.
#pragma once

#include <epoxy/gl.h>

#include <string>
#include <vector>

#include "platform/d3d10/device_child.h"
#include "platform/d3d10/shader_bytecode.h"

namespace d3d10 {

class InputLayout final : public DeviceChild<ID3D10InputLayout> {
public:
    static HRESULT Create(Device& device, const D3D10_INPUT_ELEMENT_DESC* elements, UINT count, const void* bytecode, SIZE_T length,
                          InputLayout** out);

    GLuint Vao() const { return m_vao; }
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

    GLuint m_vao;
    std::uint32_t m_slotMask;
    std::vector<Fed> m_fed;
};

}  // namespace d3d10
