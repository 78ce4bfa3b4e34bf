#include "formats/editor/Report.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace corvalen::editor {

void Report(const char* format, ...)
{
    static const bool enabled = std::getenv("CORVALEN_EDITOR_REPORT") != nullptr;
    if (!enabled)
        return;
    std::va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

} // namespace corvalen::editor
