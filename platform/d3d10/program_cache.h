// The device's linked GL programs, by stage and GLSL text: shaders (and their input placements)
// that compile to the same text share one program, and the last few that nothing uses any more are
// kept, so creating the same shaders again (effects released and built anew, as a reload of the
// assets does) links nothing and the driver compiles nothing at the next draw. A shared program's
// debug label names all its users. It also keeps a program pipeline for each combination of stage
// programs drawn with, so a change of shaders is one bind and GL validates each combination once,
// where changing a single pipeline's stages would have it validate again at every change.
// Left out: programs of other contexts.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace d3d10 {

class GlStateCache;

class ProgramCache {
public:
    explicit ProgramCache(GlStateCache& gl) : m_gl(gl) {}
    ProgramCache(const ProgramCache&) = delete;
    ProgramCache& operator=(const ProgramCache&) = delete;

    // Programs kept for reuse after their last shader went; the oldest goes first.
    static constexpr std::size_t kKeptIdle = 32;

    // A separable program for `glsl`, shared; 0 and the driver's log in *log when it does not link.
    GLuint Acquire(GLenum stage, const std::string& glsl, std::string* log);
    // One user fewer, whose label (see Relabel) goes from the program's; an idle program beyond
    // kKeptIdle is deleted (and forgotten by the state cache).
    void Release(GLuint program, std::string_view label = {});
    // One user's label for `program` changes from `before` to `after` (either may be empty). A
    // shared program's GL label names each of its users' labels once, "A / B", in the order they
    // came; the last user alone would hide the others in a capture.
    void Relabel(GLuint program, std::string_view before, std::string_view after);
    // The program pipeline with these stage programs (0: the stage is empty), made at first use.
    // Past kKeptPipelines the least recently used one is deleted. A pipeline goes with any of its
    // programs.
    GLuint Pipeline(GLuint vertex, GLuint geometry, GLuint pixel);
    // Deletes every program and pipeline; before the context goes.
    void Clear();

    static constexpr std::size_t kKeptPipelines = 64;
    std::size_t Size() const { return m_entries.size(); }
    std::size_t Pipelines() const { return m_pipelines.size(); }

private:
    struct Entry {
        GLenum stage = 0;
        std::string glsl;
        GLuint program = 0;
        int users = 0;
        std::uint64_t idleSince = 0;  // the release count when users fell to 0
        std::vector<std::pair<std::string, int>> labels;  // each with the number of users it names
    };
    struct PipelineEntry {
        GLuint vertex = 0, geometry = 0, pixel = 0;
        GLuint pipeline = 0;
        std::uint64_t lastUse = 0;
    };
    static void Forget(Entry& e, std::string_view label);
    static void ApplyLabel(const Entry& e);
    void DeletePipeline(std::size_t index);
    // Deletes the program and every pipeline that uses it.
    void Delete(GLuint program);
    GlStateCache& m_gl;
    std::vector<Entry> m_entries;
    std::uint64_t m_releases = 0;
    std::vector<PipelineEntry> m_pipelines;
    std::uint64_t m_pipelineUses = 0;
};

}  // namespace d3d10
