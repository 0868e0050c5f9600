// The GL shadow: compare, then call (and count the call: `++m_glCalls, glX(...)`). Initial values
// are GL's documented defaults for a new context, which only this device ever touches.
#include "platform/d3d10/gl_state.h"

#include <algorithm>
#include <cstring>

namespace d3d10 {

// Turns requested GL state into the few calls whose values differ from a CPU copy of the context.
// The Apply methods take a whole translated state object and skip values GL ignores while their
// test is off, leaving the shadow of those at what GL still holds. Binds, clears and draws share
// the same members, so what a Prepare method opens up for a clear is put back by the next Apply
// that needs it. The Forget methods have to run when a GL name is deleted or a buffer is changed
// elsewhere, or a stale match would suppress a needed call.
void GlStateCache::Initialize() {
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Goes through the shadow because sRGB writes start disabled in GL. The three settings above
    // have no shadow and are not counted.
    SetFramebufferSrgb(true);
}

// `shadow` is the member that stands for `cap`, and it is updated together with GL. A caller that
// passed another capability's member would desynchronise both.
void GlStateCache::SetCap(GLenum cap, bool& shadow, bool on) {
    if (shadow == on) return;
    shadow = on;
    if (on) {
        ++m_glCalls, glEnable(cap);
    } else {
        ++m_glCalls, glDisable(cap);
    }
}

void GlStateCache::ApplyDepthStencil(const GlDepthStencil& want, GLuint ref) {
    SetCap(GL_DEPTH_TEST, m_depthTestOn, want.depthTest);
    // With the test off, the function and mask are neither sent nor recorded. If GL holds GL_LESS
    // and a state without the test wants GL_ALWAYS, the shadow stays GL_LESS, so a later state
    // with the test and GL_LESS needs only the enable.
    if (want.depthTest) {
        if (m_depthFunc != want.depthFunc) ++m_glCalls, glDepthFunc(m_depthFunc = want.depthFunc);
        if (m_depthMask != want.depthMask) ++m_glCalls, glDepthMask(m_depthMask = want.depthMask);
    }
    SetCap(GL_STENCIL_TEST, m_stencilOn, want.stencilTest);
    if (!want.stencilTest) return;
    const GLenum faces[2] = {GL_FRONT, GL_BACK};
    const GlStencilFace* wanted[2] = {&want.front, &want.back};
    for (int i = 0; i < 2; ++i) {
        StencilFaceShadow& f = m_faces[i];
        const GlStencilFace& w = *wanted[i];
        // Keeps the low eight bits, as an 8-bit stencil buffer holds: 0x100 becomes 0, where GL on
        // its own would clamp it to 255.
        const GLint r = static_cast<GLint>(ref & 0xff);
        // Function, reference and read mask travel in one GL call, so a change in one resends all
        // three. The shadow's read mask starts as all ones, so the default 0xff is sent on first
        // use.
        if (f.func != w.func || f.ref != r || f.readMask != want.readMask) {
            f.func = w.func;
            f.ref = r;
            f.readMask = want.readMask;
            ++m_glCalls, glStencilFuncSeparate(faces[i], f.func, f.ref, f.readMask);
        }
        if (f.failOp != w.failOp || f.depthFailOp != w.depthFailOp || f.passOp != w.passOp) {
            f.failOp = w.failOp;
            f.depthFailOp = w.depthFailOp;
            f.passOp = w.passOp;
            ++m_glCalls, glStencilOpSeparate(faces[i], f.failOp, f.depthFailOp, f.passOp);
        }
        // This also restores the mask after PrepareDepthStencilClear has opened it. With the
        // stencil test off the restore waits, which does no harm, since draws then write no
        // stencil.
        if (f.writeMask != want.writeMask) {
            f.writeMask = want.writeMask;
            ++m_glCalls, glStencilMaskSeparate(faces[i], f.writeMask);
        }
    }
}

// Bits 1, 2, 4 and 8 are red, green, blue and alpha, so a mask of 5 writes red and blue. `target`
// indexes the shadow unchecked and must be below 8.
void GlStateCache::SetColorMask(std::uint32_t target, std::uint8_t mask) {
    if (m_colorMask[target] == mask) return;
    m_colorMask[target] = mask;
    ++m_glCalls, glColorMaski(target, (mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
}

void GlStateCache::ApplyBlend(const GlBlend& want, const float factor[4], GLuint sampleMask) {
    SetCap(GL_SAMPLE_ALPHA_TO_COVERAGE, m_alphaToCoverage, want.alphaToCoverage);
    bool anyBlend = false;
    for (std::uint32_t i = 0; i < 8; ++i) {
        // Blending is switched per draw buffer with the indexed calls, which SetCap does not make.
        if (m_blendOn[i] != want.enable[i]) {
            m_blendOn[i] = want.enable[i];
            if (want.enable[i]) {
                ++m_glCalls, glEnablei(GL_BLEND, i);
            } else {
                ++m_glCalls, glDisablei(GL_BLEND, i);
            }
        }
        anyBlend = anyBlend || want.enable[i];
        // Write masks act whether or not the target blends, so they are applied outside the enable
        // check.
        SetColorMask(i, want.writeMask[i]);
    }
    // The factors, equations and constant colour are shared by all eight targets and matter only
    // if at least one blends. Otherwise the shadow keeps the values GL has.
    if (anyBlend) {
        if (m_blendFunc[0] != want.srcColor || m_blendFunc[1] != want.dstColor || m_blendFunc[2] != want.srcAlpha ||
            m_blendFunc[3] != want.dstAlpha) {
            m_blendFunc[0] = want.srcColor;
            m_blendFunc[1] = want.dstColor;
            m_blendFunc[2] = want.srcAlpha;
            m_blendFunc[3] = want.dstAlpha;
            ++m_glCalls, glBlendFuncSeparate(want.srcColor, want.dstColor, want.srcAlpha, want.dstAlpha);
        }
        if (m_blendEq[0] != want.opColor || m_blendEq[1] != want.opAlpha) {
            m_blendEq[0] = want.opColor;
            m_blendEq[1] = want.opAlpha;
            ++m_glCalls, glBlendEquationSeparate(want.opColor, want.opAlpha);
        }
        if (m_blendColor[0] != factor[0] || m_blendColor[1] != factor[1] || m_blendColor[2] != factor[2] ||
            m_blendColor[3] != factor[3]) {
            for (int i = 0; i < 4; ++i) m_blendColor[i] = factor[i];
            ++m_glCalls, glBlendColor(factor[0], factor[1], factor[2], factor[3]);
        }
    }
    // All ones lets every sample through, so the test is switched off instead of loading that
    // mask. m_sampleMask keeps the last mask sent: going from 0x3 to all ones and back to 0x3
    // costs one disable and one enable, with no second glSampleMaski.
    SetCap(GL_SAMPLE_MASK, m_sampleMaskOn, sampleMask != 0xffffffffu);
    if (sampleMask != 0xffffffffu && m_sampleMask != sampleMask) ++m_glCalls, glSampleMaski(0, m_sampleMask = sampleMask);
}

void GlStateCache::ApplyRasterizer(const GlRasterizer& want) {
    if (m_polygonMode != want.polygonMode) ++m_glCalls, glPolygonMode(GL_FRONT_AND_BACK, m_polygonMode = want.polygonMode);
    SetCap(GL_CULL_FACE, m_cullOn, want.cull);
    if (want.cull && m_cullFace != want.cullFace) ++m_glCalls, glCullFace(m_cullFace = want.cullFace);
    // Winding is applied even without culling, because it also selects the stencil face and the
    // shader's front-facing input.
    if (m_frontFace != want.frontFace) ++m_glCalls, glFrontFace(m_frontFace = want.frontFace);
    const bool offset = want.depthBias != 0.0f || want.slopeScaledDepthBias != 0.0f;
    // One flag stands for three capabilities that change together, so that the bias applies in
    // fill, line and point polygon modes alike. A switch therefore counts as three calls.
    if (m_offsetOn != offset) {
        m_offsetOn = offset;
        const GLenum caps[3] = {GL_POLYGON_OFFSET_FILL, GL_POLYGON_OFFSET_LINE, GL_POLYGON_OFFSET_POINT};
        for (GLenum cap : caps) {
            if (offset) {
                ++m_glCalls, glEnable(cap);
            } else {
                ++m_glCalls, glDisable(cap);
            }
        }
    }
    // glPolygonOffset takes the slope factor first and the constant units second, and the shadow
    // has the same order.
    if (offset && (m_offset[0] != want.slopeScaledDepthBias || m_offset[1] != want.depthBias)) {
        m_offset[0] = want.slopeScaledDepthBias;
        m_offset[1] = want.depthBias;
        ++m_glCalls, glPolygonOffset(m_offset[0], m_offset[1]);
    }
    SetCap(GL_DEPTH_CLAMP, m_depthClamp, want.depthClamp);
    SetCap(GL_SCISSOR_TEST, m_scissorOn, want.scissor);
}

// Entries past kViewports are ignored, and viewports at or beyond `count` keep their earlier
// values.
void GlStateCache::ApplyViewports(const GlViewport* viewports, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count && i < kViewports; ++i) {
        const GlViewport& v = viewports[i];
        // GL's first viewport depends on the window, so there is no fixed default to compare with.
        // The known flag forces the first call for each index even if the value equals the
        // shadow's initial one.
        if (m_viewportKnown[i] && m_viewports[i] == v) continue;
        const GlViewport old = m_viewports[i];
        // Rectangle and depth range are separate GL calls: a viewport that changes only maxDepth
        // from 1 to 0.5 sends just glDepthRangeIndexed.
        if (!m_viewportKnown[i] || old.x != v.x || old.y != v.y || old.width != v.width || old.height != v.height) {
            ++m_glCalls, glViewportIndexedf(i, v.x, v.y, v.width, v.height);
        }
        if (!m_viewportKnown[i] || old.minDepth != v.minDepth || old.maxDepth != v.maxDepth) {
            ++m_glCalls, glDepthRangeIndexed(i, v.minDepth, v.maxDepth);
        }
        m_viewports[i] = v;
        m_viewportKnown[i] = true;
    }
}

void GlStateCache::ApplyScissors(const GlScissor* scissors, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count && i < kViewports; ++i) {
        const GlScissor& s = scissors[i];
        // Rectangles are tracked even while the scissor test is off, so they are already right
        // when ApplyRasterizer turns it on.
        if (m_scissorKnown[i] && m_scissors[i] == s) continue;
        ++m_glCalls, glScissorIndexed(i, s.x, s.y, s.width, s.height);
        m_scissors[i] = s;
        m_scissorKnown[i] = true;
    }
}

// The opened mask and disabled scissor are recorded in the shadow, so the next ApplyBlend and
// ApplyRasterizer see the difference and restore the draw state.
void GlStateCache::PrepareColorClear(std::uint32_t drawBuffer) {
    SetColorMask(drawBuffer, 15);
    SetScissorTest(false);
}

void GlStateCache::PrepareDepthStencilClear(bool depth, bool stencil) {
    // A GL depth clear obeys the depth mask, and a mask left false by an earlier draw would make
    // it do nothing.
    if (depth && m_depthMask != GL_TRUE) ++m_glCalls, glDepthMask(m_depthMask = GL_TRUE);
    if (stencil) {
        const GLenum faces[2] = {GL_FRONT, GL_BACK};
        for (int i = 0; i < 2; ++i) {
            if (m_faces[i].writeMask != 0xffu) {
                m_faces[i].writeMask = 0xffu;
                ++m_glCalls, glStencilMaskSeparate(faces[i], 0xffu);
            }
        }
    }
    SetScissorTest(false);
}

void GlStateCache::SetScissorTest(bool on) { SetCap(GL_SCISSOR_TEST, m_scissorOn, on); }
void GlStateCache::SetFramebufferSrgb(bool on) { SetCap(GL_FRAMEBUFFER_SRGB, m_srgbOn, on); }

void GlStateCache::BindDrawFramebuffer(GLuint fbo) {
    if (m_drawFbo != fbo) ++m_glCalls, glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_drawFbo = fbo);
}

void GlStateCache::BindReadFramebuffer(GLuint fbo) {
    if (m_readFbo != fbo) ++m_glCalls, glBindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo = fbo);
}

void GlStateCache::BindVertexArray(GLuint vao) {
    if (m_vao != vao) ++m_glCalls, glBindVertexArray(m_vao = vao);
}

void GlStateCache::BindProgramPipeline(GLuint pipeline) {
    if (m_pipeline != pipeline) ++m_glCalls, glBindProgramPipeline(m_pipeline = pipeline);
}

void GlStateCache::SetRasterizerDiscard(bool on) { SetCap(GL_RASTERIZER_DISCARD, m_rasterizerDiscard, on); }

void GlStateCache::BindUniformBuffer(std::uint32_t binding, GLuint buffer, GLintptr offset, GLsizeiptr size) {
    // A new offset into the same buffer counts as a change, since GL binds a range. Bindings
    // outside the shadow array are dropped without a GL call.
    if (binding >= kUniformBindings || (m_uniformBuffers[binding] == buffer && m_uniformOffsets[binding] == offset)) return;
    m_uniformBuffers[binding] = buffer;
    m_uniformOffsets[binding] = offset;
    ++m_glCalls, glBindBufferRange(GL_UNIFORM_BUFFER, binding, buffer, offset, size);
}

void GlStateCache::BindTexture(std::uint32_t unit, GLuint texture) {
    if (unit >= kTextureUnits || m_textures[unit] == texture) return;
    m_textures[unit] = texture;
    ++m_glCalls, glBindTextureUnit(unit, texture);
}

void GlStateCache::BindSampler(std::uint32_t unit, GLuint sampler) {
    if (unit >= kTextureUnits || m_samplers[unit] == sampler) return;
    m_samplers[unit] = sampler;
    ++m_glCalls, glBindSampler(unit, sampler);
}

void GlStateCache::UpdateBuffer(GLuint buffer, std::uint32_t bufferSize, std::uint32_t offset, std::uint32_t size,
                                const void* data) {
    BufferContents* known = nullptr;
    for (BufferContents& c : m_bufferContents) {
        if (c.buffer == buffer) {
            known = &c;
            break;
        }
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (known == nullptr || known->bytes.size() != bufferSize) {
        // Only a write of the whole buffer can start a shadow; after a partial one the remaining
        // bytes would be unknown and could not be compared.
        if (known == nullptr && offset == 0 && size == bufferSize && bufferSize <= kShadowedBufferBytes) {
            m_bufferContents.push_back({buffer, std::vector<std::uint8_t>(bytes, bytes + size)});
        }
        ++m_glCalls, glNamedBufferSubData(buffer, offset, size, data);
        return;
    }
    // The changed span in whole 16-byte registers (constants are uploaded by the vector), found by
    // comparing register by register from both ends.
    std::uint8_t* shadow = known->bytes.data();
    // The range must lie within bufferSize, since both the comparison and the copy access the
    // shadow up to `stop`.
    const std::uint32_t stop = offset + size;
    // Registers are aligned to the buffer, not to `offset`. A write of 50 bytes at 20 has stop 70
    // and is compared as 20 to 32, 32 to 48, 48 to 64 and 64 to 70.
    const auto registerEnd = [&](std::uint32_t at) { return std::min(stop, (at & ~15u) + 16u); };
    // A whole register compares as two words, inline; a library call per register would cost more
    // than the comparison.
    const auto same = [&](std::uint32_t at, std::uint32_t end) {
        if (end - at != 16) return std::memcmp(shadow + at, bytes + (at - offset), end - at) == 0;
        std::uint64_t a[2], b[2];
        std::memcpy(a, shadow + at, 16);
        std::memcpy(b, bytes + (at - offset), 16);
        return ((a[0] ^ b[0]) | (a[1] ^ b[1])) == 0;
    };
    std::uint32_t lo = offset;
    while (lo < stop && same(lo, registerEnd(lo))) lo = registerEnd(lo);
    // Everything matched, or the write was empty.
    if (lo == stop) return;
    std::uint32_t hi = stop;
    while (hi > lo) {
        // Subtracting 1 makes an aligned end step back a full register: 64 gives 48, while 70
        // gives 64. The register at `lo` is known to differ, so the loop breaks there at the
        // latest and the span is never empty.
        const std::uint32_t start = std::max(lo, (hi - 1u) & ~15u);
        if (!same(start, hi)) break;
        hi = start;
    }
    // `bytes` starts at `offset`, the shadow at 0. If only byte 20 of a 64-byte write at 0
    // changed, lo is 16 and hi is 32, and 16 bytes are sent.
    std::memcpy(shadow + lo, bytes + (lo - offset), hi - lo);
    ++m_glCalls, glNamedBufferSubData(buffer, lo, hi - lo, bytes + (lo - offset));
}

void GlStateCache::ForgetBufferContents(GLuint buffer) {
    for (std::size_t i = 0; i < m_bufferContents.size(); ++i) {
        if (m_bufferContents[i].buffer != buffer) continue;
        // Order does not matter in this list, so the last entry fills the gap. A buffer has at
        // most one entry, which is why the search can stop here.
        m_bufferContents[i] = std::move(m_bufferContents.back());
        m_bufferContents.pop_back();
        return;
    }
}

void GlStateCache::ForgetTexture(GLuint texture) {
    for (GLuint& t : m_textures) {
        if (t == texture) t = ~0u;  // unknown: the next bind of this unit goes through
    }
}

void GlStateCache::ForgetBuffer(GLuint buffer) {
    // The bytes go as well: a new buffer under a reused name would otherwise be compared with the
    // old one's contents.
    ForgetBufferContents(buffer);
    for (GLuint& b : m_uniformBuffers) {
        if (b == buffer) b = ~0u;
    }
}

void GlStateCache::ForgetSampler(GLuint sampler) {
    for (GLuint& s : m_samplers) {
        if (s == sampler) s = ~0u;
    }
}

void GlStateCache::ForgetFramebuffer(GLuint fbo) {
    // Until the next draw bind, DrawFramebuffer() then returns ~0u.
    if (m_drawFbo == fbo) m_drawFbo = ~0u;
    if (m_readFbo == fbo) m_readFbo = ~0u;
}

void GlStateCache::ForgetVertexArray(GLuint vao) {
    if (m_vao == vao) m_vao = ~0u;
}

void GlStateCache::PointUniformBlock(GLuint program, std::uint32_t declared, std::uint32_t binding) {
    BlockBinding* entry = nullptr;
    for (BlockBinding& b : m_blockBindings) {
        if (b.program == program && b.declared == declared) entry = &b;
    }
    if (entry == nullptr) {
        // The first time only: the declared binding is all the layer knows of the block.
        if (binding == declared) return;
        BlockBinding b;
        b.program = program;
        b.declared = declared;
        // Assumes the program still has the binding it was declared with, so this entry must be
        // made before anything else moves the block.
        b.current = declared;
        GLint blocks = 0;
        glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
        for (GLint i = 0; i < blocks; ++i) {
            GLint at = -1;
            glGetActiveUniformBlockiv(program, static_cast<GLuint>(i), GL_UNIFORM_BLOCK_BINDING, &at);
            // Blocks are matched by their current binding, and the last match wins. Without a
            // match the index stays GL_INVALID_INDEX, and the stored entry spares later calls the
            // search.
            if (at == static_cast<GLint>(declared)) b.index = static_cast<GLuint>(i);
        }
        // The pointer is used only until this call returns; a later insertion may move the
        // vector's elements.
        entry = &m_blockBindings.emplace_back(b);
    }
    if (entry->index == GL_INVALID_INDEX || entry->current == binding) return;
    entry->current = binding;
    ++m_glCalls, glUniformBlockBinding(program, entry->index, binding);
}

void GlStateCache::ForgetProgram(GLuint program) {
    // A program can have one entry per declared binding, so all of them are removed.
    std::erase_if(m_blockBindings, [&](const BlockBinding& b) { return b.program == program; });
}

void GlStateCache::ForgetPipeline(GLuint pipeline) {
    if (m_pipeline == pipeline) m_pipeline = ~0u;
}

}  // namespace d3d10
