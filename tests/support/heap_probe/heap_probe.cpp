// Preloaded into a program under test: the C heap's bytes in use, over every arena and including
// the chunks it mapped on their own, read on request from another process. That is what a leak of
// the program's or the driver's raises, while resident memory also moves with pages a driver first
// touches late and with freed pages the allocator keeps.
//
// GLOWAPP_HEAP_PROBE_DIR names a folder holding a FIFO "request". Each byte written to it is
// answered by rewriting "answer" (by rename, so a reader never sees half a line) with
// "<answers so far> <bytes in use>". The variable is removed at load, so that nothing the program
// starts answers too.
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

void Answer(const std::string& dir) {
    const std::string request = dir + "/request";
    const std::string answer = dir + "/answer";
    const std::string temporary = dir + "/answer.tmp";
    unsigned long long answers = 0;
    for (;;) {
        // Blocks until the test opens the FIFO for writing; end of file when it closes it.
        const int fd = ::open(request.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        char byte = 0;
        while (::read(fd, &byte, 1) == 1) {
            const struct mallinfo2 info = mallinfo2();
            std::FILE* out = std::fopen(temporary.c_str(), "w");
            if (out == nullptr) break;
            std::fprintf(out, "%llu %zu\n", ++answers, info.uordblks + info.hblkhd);
            std::fclose(out);
            std::rename(temporary.c_str(), answer.c_str());
        }
        ::close(fd);
    }
}

__attribute__((constructor)) void StartHeapProbe() {
    const char* dir = std::getenv("GLOWAPP_HEAP_PROBE_DIR");
    if (dir == nullptr) return;
    std::string folder = dir;
    ::unsetenv("GLOWAPP_HEAP_PROBE_DIR");
    ::unsetenv("LD_PRELOAD");
    std::thread(Answer, std::move(folder)).detach();
}

}  // namespace
