// Sampler states: validation and the GL sampler object, deduplication hooks.
#include "platform/d3d10/sampler_state.h"

#include <cstring>
#include <string>

#include "platform/d3d10/device.h"
#include "platform/d3d10/gl_debug.h"
#include "platform/d3d10/gl_formats.h"

namespace d3d10 {

// Turns Direct3D 10 sampler descriptions into GL sampler objects. The translation works on local
// variables first, so an invalid description gives 0 before a GL object exists and nothing has to
// be undone. Create wraps the resulting name in a state object that keeps the description, and
// SameDesc compares later descriptions with it. On final release the device is told to forget both
// the object and its GL name; the destructor deletes the name.
GLuint SamplerState::MakeGlSampler(const D3D10_SAMPLER_DESC& d) {
    FilterInfo filter{};
    GLenum wrap[3];
    GLenum compare = GL_NEVER;
    if (!Filter(d.Filter, &filter) || !AddressMode(d.AddressU, &wrap[0]) || !AddressMode(d.AddressV, &wrap[1]) ||
        !AddressMode(d.AddressW, &wrap[2])) {
        return 0;
    }
    // Only comparison filters have their function checked: with other filters the field may hold
    // anything, and compare is never sent to GL.
    if (filter.comparison && !ComparisonFunc(d.ComparisonFunc, &compare)) return 0;
    if (filter.anisotropic && (d.MaxAnisotropy < 1 || d.MaxAnisotropy > 16)) return 0;
    // Equal limits pass: 2 and 2 pin sampling to level 2.
    if (d.MinLOD > d.MaxLOD) return 0;

    GLuint s = 0;
    glCreateSamplers(1, &s);
    glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(filter.minFilter));
    glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(filter.magFilter));
    glSamplerParameteri(s, GL_TEXTURE_WRAP_S, static_cast<GLint>(wrap[0]));
    glSamplerParameteri(s, GL_TEXTURE_WRAP_T, static_cast<GLint>(wrap[1]));
    glSamplerParameteri(s, GL_TEXTURE_WRAP_R, static_cast<GLint>(wrap[2]));
    glSamplerParameterfv(s, GL_TEXTURE_BORDER_COLOR, d.BorderColor);
    glSamplerParameterf(s, GL_TEXTURE_LOD_BIAS, d.MipLODBias);
    glSamplerParameterf(s, GL_TEXTURE_MIN_LOD, d.MinLOD);
    glSamplerParameterf(s, GL_TEXTURE_MAX_LOD, d.MaxLOD);
    if (filter.anisotropic) glSamplerParameterf(s, GL_TEXTURE_MAX_ANISOTROPY, static_cast<float>(d.MaxAnisotropy));
    if (filter.comparison) {
        glSamplerParameteri(s, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glSamplerParameteri(s, GL_TEXTURE_COMPARE_FUNC, static_cast<GLint>(compare));
    }
    return s;
}

namespace {

// "SamplerState point/linear/anisotropic, address U/V/W" in Direct3D's words.
std::string DefaultLabel(const D3D10_SAMPLER_DESC& d) {
    static constexpr const char* kAddress[] = {"?", "WRAP", "MIRROR", "CLAMP", "BORDER", "MIRROR_ONCE"};
    // Values past MIRROR_ONCE take index 0, so the lookup stays inside the table.
    const auto address = [](D3D10_TEXTURE_ADDRESS_MODE m) { return kAddress[m <= D3D10_TEXTURE_ADDRESS_MIRROR_ONCE ? static_cast<UINT>(m) : 0u]; };
    // Bits 0x10, 0x04 and 0x01 select linear for min, mag and mip. The anisotropic bit is tested
    // first because D3D10_FILTER_ANISOTROPIC (0x55) also has those three set. Filter 0x14 is
    // linear for min and mag but point for mip, so it matches neither 0x15 nor 0 and reads MIXED.
    const char* filter = (d.Filter & 0x40) ? "ANISOTROPIC" : (d.Filter & 0x15) == 0x15 ? "LINEAR" : (d.Filter & 0x15) == 0 ? "POINT" : "MIXED";
    return std::string("SamplerState ") + ((d.Filter & 0x80) ? "COMPARISON_" : "") + filter + " " + address(d.AddressU) + "/" +
           address(d.AddressV) + "/" + address(d.AddressW);
}

}  // namespace

HRESULT SamplerState::Create(Device& device, const D3D10_SAMPLER_DESC& desc, SamplerState** out) {
    const GLuint s = MakeGlSampler(desc);
    if (s == 0) return E_INVALIDARG;
    auto* state = new SamplerState(device, desc, s);
    state->SetDefaultLabel(DefaultLabel(desc));
    *out = state;
    return S_OK;
}

// Fields the filter ignores count too: two point samplers differing only in MaxAnisotropy are not
// the same. The border colour is compared by bytes, so 0.0 and -0.0 differ there, while the LOD
// fields use float equality.
bool SamplerState::SameDesc(const D3D10_SAMPLER_DESC& d) const {
    const D3D10_SAMPLER_DESC& m = m_desc;
    return m.Filter == d.Filter && m.AddressU == d.AddressU && m.AddressV == d.AddressV && m.AddressW == d.AddressW &&
           m.MipLODBias == d.MipLODBias && m.MaxAnisotropy == d.MaxAnisotropy && m.ComparisonFunc == d.ComparisonFunc &&
           std::memcmp(m.BorderColor, d.BorderColor, sizeof(m.BorderColor)) == 0 && m.MinLOD == d.MinLOD && m.MaxLOD == d.MaxLOD;
}

void SamplerState::LabelGl(std::string_view label) { LabelGlObject(GL_SAMPLER, m_sampler, label); }

SamplerState::~SamplerState() { glDeleteSamplers(1, &m_sampler); }

void SamplerState::FinalRelease() {
    Owner().ForgetState(this);
    Owner().ForgetSampler(m_sampler);
}

}  // namespace d3d10
