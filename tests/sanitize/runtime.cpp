// Linked into every program of the sanitizer pass that opens a display.
//
// Mesa loads its DRI driver when a display opens and unloads it when the
// display closes; what the driver still holds at exit is then reported by
// LeakSanitizer with stacks into a module that is gone, which no suppression
// can match. Loaded here first and never unloaded, the driver keeps its name
// in every report, and lsan.supp names what is Mesa's.
#include <dlfcn.h>
#include <cstdio>
#include <cstdlib>

extern "C" const char* __lsan_default_options()
{
    return "suppressions=" QUILLORY_LSAN_SUPPRESSIONS;
}

namespace {

const bool DriverKept = [] {
    if (!dlopen(QUILLORY_GL_DRIVER, RTLD_NOW | RTLD_NODELETE)) {
        std::fprintf(stderr, "Cannot load the OpenGL driver %s: %s\n", QUILLORY_GL_DRIVER, dlerror());
        std::exit(1);
    }
    return true;
}();

}  // namespace
