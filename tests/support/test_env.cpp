// Every test runs headless: a real Mesa GL context with no display and a
// sound device that plays nowhere. Set before any test starts, so running the
// binary by hand behaves as under ctest; a value already set is kept.
#include <cstdlib>

namespace {
const bool Headless = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    return true;
}();
}  // namespace
