// What the raw-OpenGL yardsticks share: a shader compiled or the program ended with its log.
#pragma once

#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>

namespace bench {

inline GLuint CompileShader(GLenum type, const char* source, const char* program) {
    const GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[4096];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        std::fprintf(stderr, "%s: shader: %s\n", program, log);
        std::exit(1);
    }
    return s;
}

}  // namespace bench
