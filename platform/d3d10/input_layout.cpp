// Input layouts: elements bound to the vertex shader's input signature by semantic name (without
// case) and index, offsets with APPEND_ALIGNED_ELEMENT, per-instance step rates, and the VAO.
#include "platform/d3d10/input_layout.h"

#include <strings.h>

#include <cstdio>

#include "platform/d3d10/device.h"
#include "platform/d3d10/gl_debug.h"
#include "platform/d3d10/gl_formats.h"
#include "platform/d3d10/shader_bytecode.h"

namespace d3d10 {
namespace {

// The largest GLuint, so the `location >= kMaxVertexInputRegisters` tests below leave out an
// element that carries it.
constexpr GLuint kNoAttribute = ~0u;

}  // namespace

// Every check comes before glCreateVertexArrays, so a refused description leaves no GL object
// behind, and *out is written on success only. `elements` may be null when `count` is 0, which
// succeeds only for a shader whose signature lists no input registers. `out` itself must not be
// null.
HRESULT InputLayout::Create(Device& device, const D3D10_INPUT_ELEMENT_DESC* elements, UINT count, const void* bytecode, SIZE_T length,
                            InputLayout** out) {
    // The limit of 32 is also the size of `attributes` below; raise both together.
    if ((elements == nullptr && count != 0) || count > 32 || bytecode == nullptr) return E_INVALIDARG;
    std::optional<ShaderBytecode> parsed = ParseShaderBytecode(bytecode, length);
    if (!parsed) {
        std::fprintf(stderr, "d3d10: CreateInputLayout: the shader blob is malformed\n");
        return E_INVALIDARG;
    }
    // A matrix or array input reads one element per register, with consecutive semantic indices.
    for (const SignatureElement& input : parsed->inputs) {
        // An input of 4 registers with semantic index 2 needs elements with the indices 2, 3, 4
        // and 5; one missing index refuses the whole layout.
        for (std::uint32_t r = 0; r < input.registers; ++r) {
            bool found = false;
            for (UINT i = 0; i < count && !found; ++i) {
                // A null name is passed over here because strcasecmp cannot take one; the loop
                // over the elements below refuses it.
                found = elements[i].SemanticName && strcasecmp(elements[i].SemanticName, input.semanticName.c_str()) == 0 &&
                        elements[i].SemanticIndex == input.semanticIndex + r;
            }
            if (!found) {
                std::fprintf(stderr, "d3d10: CreateInputLayout: the shader reads %s%u, which no element supplies\n",
                             input.semanticName.c_str(), input.semanticIndex + r);
                return E_INVALIDARG;
            }
        }
    }

    struct Attribute {
        GLuint location;
        const VertexFormatInfo* format;
        UINT slot;
        UINT offset;
    };
    Attribute attributes[32];
    // The byte just past the element last laid out in each slot, which is where an appended
    // element goes. It follows declaration order and is not a maximum: an explicit offset that
    // goes back moves it back too.
    UINT slotEnd[D3D10_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT] = {};
    UINT stepRate[D3D10_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT] = {};
    bool slotUsed[D3D10_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT] = {};
    std::uint32_t slotMask = 0;
    for (UINT i = 0; i < count; ++i) {
        const D3D10_INPUT_ELEMENT_DESC& e = elements[i];
        const VertexFormatInfo* format = FindVertexFormat(e.Format);
        if (e.SemanticName == nullptr || format == nullptr || e.InputSlot >= D3D10_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT) return E_INVALIDARG;
        if (e.InputSlotClass != D3D10_INPUT_PER_VERTEX_DATA && e.InputSlotClass != D3D10_INPUT_PER_INSTANCE_DATA) return E_INVALIDARG;
        const UINT rate = e.InputSlotClass == D3D10_INPUT_PER_INSTANCE_DATA ? e.InstanceDataStepRate : 0;
        // slotUsed is needed because an untouched slot already holds rate 0: without it, the first
        // per-instance element of a slot with rate 1 would look like a conflict.
        if (slotUsed[e.InputSlot] && stepRate[e.InputSlot] != rate) return E_INVALIDARG;  // GL has one divisor per binding
        slotUsed[e.InputSlot] = true;
        stepRate[e.InputSlot] = rate;
        // The same semantic twice would give two elements the same attribute location. The earlier
        // names were checked for null on their own turns, so comparing them is sound.
        for (UINT j = 0; j < i; ++j) {
            if (strcasecmp(elements[j].SemanticName, e.SemanticName) == 0 && elements[j].SemanticIndex == e.SemanticIndex) return E_INVALIDARG;
        }
        // Three floats at offset 0 end at 12, so two floats appended to the same slot start at 12
        // and move its end to 20. Each slot counts for itself.
        const UINT offset = e.AlignedByteOffset == D3D10_APPEND_ALIGNED_ELEMENT ? slotEnd[e.InputSlot] : e.AlignedByteOffset;
        if (offset % 4 != 0) return E_INVALIDARG;
        slotEnd[e.InputSlot] = offset + format->bytes;
        // Elements the shader does not read are laid out (they move APPEND_ALIGNED offsets) but fetch nothing.
        std::uint32_t reg = 0;
        // `reg` picks the register within an input that spans several; added to the input's first
        // location it gives this element's own.
        const SignatureElement* input = FindSignatureElement(parsed->inputs, e.SemanticName, e.SemanticIndex, &reg);
        attributes[i] = {input != nullptr ? input->location + reg : kNoAttribute, format, e.InputSlot, offset};
        // The bit is set even when the shader reads nothing from the slot. Elements in slots 0 and
        // 2 give the mask 5.
        slotMask |= 1u << e.InputSlot;
    }

    GLuint vao = 0;
    glCreateVertexArrays(1, &vao);
    for (UINT i = 0; i < count; ++i) {
        const Attribute& a = attributes[i];
        if (a.location >= kMaxVertexInputRegisters) continue;
        glEnableVertexArrayAttrib(vao, a.location);
        if (a.format->integer) {
            glVertexArrayAttribIFormat(vao, a.location, a.format->components, a.format->type, a.offset);
        } else {
            glVertexArrayAttribFormat(vao, a.location, a.format->components, a.format->type, a.format->normalized, a.offset);
        }
        // Elements of one slot share one binding point, so a single buffer bind serves them all.
        // No buffer or stride is set here.
        glVertexArrayAttribBinding(vao, a.location, a.slot);
    }
    for (UINT slot = 0; slot < D3D10_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT; ++slot) {
        // A new vertex array has divisor 0 at each binding, which advances per vertex, so only
        // other rates are set. A rate of 2 moves on after every second instance.
        if (slotUsed[slot] && stepRate[slot] != 0) glVertexArrayBindingDivisor(vao, slot, stepRate[slot]);
    }
    std::string label = "InputLayout";
    for (UINT i = 0; i < count; ++i) label += std::string(" ") + elements[i].SemanticName + std::to_string(elements[i].SemanticIndex);
    std::vector<Fed> fed;
    for (UINT i = 0; i < count; ++i) {
        // Fed keeps its own copy of the name, so the caller's strings need not outlive this call.
        if (attributes[i].location < kMaxVertexInputRegisters) fed.push_back({elements[i].SemanticName, elements[i].SemanticIndex, attributes[i].location});
    }
    auto* layout = new InputLayout(device, vao, slotMask, std::move(fed));
    layout->SetDefaultLabel(std::move(label));
    *out = layout;
    return S_OK;
}

// Location, index and name must all match: a layout made for another shader may supply the right
// semantic at the wrong register. An input at location 3 with index 0 and 4 registers needs index
// 2 at location 5; if that is the first gap, *semanticIndex becomes 2. The returned pointer points
// into `inputs` and lives no longer than that vector; *semanticIndex is left alone when everything
// is fed.
const SignatureElement* InputLayout::FirstUnfed(const std::vector<SignatureElement>& inputs, std::uint32_t* semanticIndex) const {
    for (const SignatureElement& input : inputs) {
        for (std::uint32_t r = 0; r < input.registers; ++r) {
            bool fed = false;
            for (const Fed& f : m_fed) {
                fed = fed || (f.location == input.location + r && f.semanticIndex == input.semanticIndex + r &&
                              strcasecmp(f.semanticName.c_str(), input.semanticName.c_str()) == 0);
            }
            if (!fed) {
                *semanticIndex = input.semanticIndex + r;
                return &input;
            }
        }
    }
    return nullptr;
}

void InputLayout::LabelGl(std::string_view label) { LabelGlObject(GL_VERTEX_ARRAY, m_vao, label); }

InputLayout::~InputLayout() {
    // The device is told before the name is freed, since GL may give the same name to the next
    // vertex array.
    Owner().ForgetVertexArray(m_vao);
    glDeleteVertexArrays(1, &m_vao);
}

}  // namespace d3d10
