// Linked programs shared by GLSL text, with a bounded set of idle ones kept for reuse.
#include "platform/d3d10/program_cache.h"

#include <cstdio>

#include "platform/d3d10/gl_debug.h"
#include "platform/d3d10/gl_state.h"

namespace d3d10 {

// Programs match by stage and full text, and each successful call adds a user that one Release()
// must take away. A failed link returns 0 and stores nothing, so the same text is compiled again
// next time.
GLuint ProgramCache::Acquire(GLenum stage, const std::string& glsl, std::string* log) {
    for (Entry& e : m_entries) {
        if (e.stage == stage && e.glsl == glsl) {
            // This may be an idle entry going from 0 users to 1, which shields it from eviction;
            // its old idleSince is read only while it has no users.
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
            // glCreateShaderProgramv deletes its shader object and leaves the compile messages in
            // the program's log, so this one log covers compiling and linking.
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

// Labels are counted, because several users may give the same one; the text goes only with its
// last use. An empty label was never counted.
void ProgramCache::Forget(Entry& e, std::string_view label) {
    if (label.empty()) return;
    for (auto it = e.labels.begin(); it != e.labels.end(); ++it) {
        if (it->first != label) continue;
        if (--it->second == 0) e.labels.erase(it);
        // Returning at once matters: the erase above invalidates the iterator.
        return;
    }
}

// Joins the distinct labels, so users named A and B show as "A / B", however many share each.
void ProgramCache::ApplyLabel(const Entry& e) {
    std::string text;
    for (const auto& [label, users] : e.labels) text += (text.empty() ? "" : " / ") + label;
    LabelGlObject(GL_PROGRAM, e.program, text);
}

// Moves one user from `before` to `after` and leaves the user count alone. With A counted twice, a
// change from A to B leaves each counted once. An empty `before` only adds, an empty `after` only
// removes.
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
        // m_releases serves as a clock: a smaller idleSince means idle for longer.
        if (e.users == 0) e.idleSince = ++m_releases;
        break;
    }
    std::size_t idle = 0;
    for (const Entry& e : m_entries) idle += e.users == 0;
    // Evicts the longest idle first until kKeptIdle remain. `idle` is above zero here, so the
    // search always finds an entry.
    while (idle > kKeptIdle) {
        auto oldest = m_entries.end();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->users == 0 && (oldest == m_entries.end() || it->idleSince < oldest->idleSince)) oldest = it;
        }
        // Must come before the erase, which ends the life of the entry that holds the name.
        Delete(oldest->program);
        m_entries.erase(oldest);
        --idle;
    }
}

// The three names are the key, with 0 for a stage that is not used. A hit renews lastUse, so the
// pipeline evicted when the list is full is the least recently used one.
GLuint ProgramCache::Pipeline(GLuint vertex, GLuint geometry, GLuint pixel) {
    ++m_pipelineUses;
    for (PipelineEntry& e : m_pipelines) {
        if (e.vertex == vertex && e.geometry == geometry && e.pixel == pixel) {
            e.lastUse = m_pipelineUses;
            return e.pipeline;
        }
    }
    if (m_pipelines.size() >= kKeptPipelines) {
        std::size_t oldest = 0;
        for (std::size_t i = 1; i < m_pipelines.size(); ++i) {
            if (m_pipelines[i].lastUse < m_pipelines[oldest].lastUse) oldest = i;
        }
        DeletePipeline(oldest);
    }
    PipelineEntry e{vertex, geometry, pixel, 0, m_pipelineUses};
    glCreateProgramPipelines(1, &e.pipeline);
    // A stage with name 0 is left unset in the new pipeline.
    if (vertex) glUseProgramStages(e.pipeline, GL_VERTEX_SHADER_BIT, vertex);
    if (geometry) glUseProgramStages(e.pipeline, GL_GEOMETRY_SHADER_BIT, geometry);
    if (pixel) glUseProgramStages(e.pipeline, GL_FRAGMENT_SHADER_BIT, pixel);
    // By GL program names; the programs' own labels say whose they are.
    char label[64];
    const int length = std::snprintf(label, sizeof label, "Pipeline of programs %u, %u, %u", vertex, geometry, pixel);
    LabelGlObject(GL_PROGRAM_PIPELINE, e.pipeline, std::string_view(label, static_cast<std::size_t>(length)));
    m_pipelines.push_back(e);
    return e.pipeline;
}

void ProgramCache::DeletePipeline(std::size_t index) {
    m_gl.ForgetPipeline(m_pipelines[index].pipeline);
    glDeleteProgramPipelines(1, &m_pipelines[index].pipeline);
    // The last entry fills the gap, so positions carry no meaning; age is read from lastUse. A
    // loop that deletes must look at the same index again.
    m_pipelines[index] = m_pipelines.back();
    m_pipelines.pop_back();
}

// Pipelines that use the program go first: GL may reuse its name, and a later program with that
// name would otherwise match a stale pipeline. The entry in m_entries is left for the caller to
// remove.
void ProgramCache::Delete(GLuint program) {
    for (std::size_t i = 0; i < m_pipelines.size();) {
        const PipelineEntry& e = m_pipelines[i];
        if (e.vertex == program || e.geometry == program || e.pixel == program) {
            DeletePipeline(i);
        } else {
            ++i;
        }
    }
    m_gl.ForgetProgram(program);
    glDeleteProgram(program);
}

// Deletes programs that still have users as well, so names handed out by Acquire() and Pipeline()
// must not be used afterwards.
void ProgramCache::Clear() {
    while (!m_pipelines.empty()) DeletePipeline(m_pipelines.size() - 1);
    for (const Entry& e : m_entries) Delete(e.program);
    m_entries.clear();
}

}  // namespace d3d10
