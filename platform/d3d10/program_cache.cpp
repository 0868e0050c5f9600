// Linked programs shared by GLSL text, with a bounded set of idle ones kept for reuse.
#include "platform/d3d10/program_cache.h"

#include "platform/d3d10/gl_debug.h"
#include "platform/d3d10/gl_state.h"

namespace d3d10 {

GLuint ProgramCache::Acquire(GLenum stage, const std::string& glsl, std::string* log) {
    for (Entry& e : m_entries) {
        if (e.stage == stage && e.glsl == glsl) {
            ++e.users;
            return e.program;
        }
    }
    const char* source = glsl.c_str();
    const GLuint program = glCreateShaderProgramv(stage, 1, &source);
    GLint linked = GL_FALSE;
    if (program) glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        if (program) {
            GLint size = 0;
            glGetProgramiv(program, GL_INFO_LOG_LENGTH, &size);
            if (log != nullptr && size > 0) {
                log->resize(static_cast<std::size_t>(size));
                glGetProgramInfoLog(program, size, nullptr, log->data());
            }
            glDeleteProgram(program);
        }
        return 0;
    }
    m_entries.push_back(Entry{stage, glsl, program, 1, 0});
    return program;
}

void ProgramCache::Forget(Entry& e, std::string_view label) {
    if (label.empty()) return;
    for (auto it = e.labels.begin(); it != e.labels.end(); ++it) {
        if (it->first != label) continue;
        if (--it->second == 0) e.labels.erase(it);
        return;
    }
}

void ProgramCache::ApplyLabel(const Entry& e) {
    std::string text;
    for (const auto& [label, users] : e.labels) text += (text.empty() ? "" : " / ") + label;
    LabelGlObject(GL_PROGRAM, e.program, text);
}

void ProgramCache::Relabel(GLuint program, std::string_view before, std::string_view after) {
    for (Entry& e : m_entries) {
        if (e.program != program) continue;
        Forget(e, before);
        if (!after.empty()) {
            auto it = e.labels.begin();
            while (it != e.labels.end() && it->first != after) ++it;
            if (it == e.labels.end()) {
                e.labels.emplace_back(std::string(after), 1);
            } else {
                ++it->second;
            }
        }
        ApplyLabel(e);
        return;
    }
}

void ProgramCache::Release(GLuint program, std::string_view label) {
    for (Entry& e : m_entries) {
        if (e.program != program || e.users == 0) continue;
        Forget(e, label);
        // An idle program keeps the names it had: a capture of a later reuse relabels it anyway.
        if (--e.users > 0) ApplyLabel(e);
        if (e.users == 0) e.idleSince = ++m_releases;
        break;
    }
    std::size_t idle = 0;
    for (const Entry& e : m_entries) idle += e.users == 0;
    while (idle > kKeptIdle) {
        auto oldest = m_entries.end();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->users == 0 && (oldest == m_entries.end() || it->idleSince < oldest->idleSince)) oldest = it;
        }
        m_gl.ForgetProgram(oldest->program);
        glDeleteProgram(oldest->program);
        m_entries.erase(oldest);
        --idle;
    }
}

void ProgramCache::Clear() {
    for (const Entry& e : m_entries) {
        m_gl.ForgetProgram(e.program);
        glDeleteProgram(e.program);
    }
    m_entries.clear();
}

}  // namespace d3d10
