// Sampler states: validation and the GL sampler object, deduplication hooks.
#include "platform/d3d10/sampler_state.h"

#include <cstring>

#include "platform/d3d10/device.h"
#include "platform/d3d10/gl_formats.h"

namespace d3d10 {

GLuint SamplerState::MakeGlSampler(const D3D10_SAMPLER_DESC& d) {
    FilterInfo filter{};
    GLenum wrap[3];
    GLenum compare = GL_NEVER;
    if (!Filter(d.Filter, &filter) || !AddressMode(d.AddressU, &wrap[0]) || !AddressMode(d.AddressV, &wrap[1]) ||
        !AddressMode(d.AddressW, &wrap[2])) {
        return 0;
    }
    if (filter.comparison && !ComparisonFunc(d.ComparisonFunc, &compare)) return 0;
    if (filter.anisotropic && (d.MaxAnisotropy < 1 || d.MaxAnisotropy > 16)) return 0;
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

HRESULT SamplerState::Create(Device& device, const D3D10_SAMPLER_DESC& desc, SamplerState** out) {
    const GLuint s = MakeGlSampler(desc);
    if (s == 0) return E_INVALIDARG;
    *out = new SamplerState(device, desc, s);
    return S_OK;
}

bool SamplerState::SameDesc(const D3D10_SAMPLER_DESC& d) const {
    const D3D10_SAMPLER_DESC& m = m_desc;
    return m.Filter == d.Filter && m.AddressU == d.AddressU && m.AddressV == d.AddressV && m.AddressW == d.AddressW &&
           m.MipLODBias == d.MipLODBias && m.MaxAnisotropy == d.MaxAnisotropy && m.ComparisonFunc == d.ComparisonFunc &&
           std::memcmp(m.BorderColor, d.BorderColor, sizeof(m.BorderColor)) == 0 && m.MinLOD == d.MinLOD && m.MaxLOD == d.MaxLOD;
}

SamplerState::~SamplerState() { glDeleteSamplers(1, &m_sampler); }

void SamplerState::FinalRelease() {
    Owner().ForgetState(this);
    Owner().ForgetSampler(m_sampler);
}

}  // namespace d3d10
