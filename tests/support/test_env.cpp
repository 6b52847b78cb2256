// Every test runs headless: a real Mesa GL context with no display and a
// sound device that plays nowhere. Set before any test starts, so running the
// binary by hand behaves as under ctest; a value already set is kept.
// After each test the hooks tests may set are lifted again, so tests can run
// in one process in any order.
#include <gtest/gtest.h>
#include <cstdlib>
#include "gl32/gl32.h"
#include "music/sound.h"
#include "shell/demo.h"

namespace {

class LiftHooks : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override
    {
        Snd_ForceDriver(-100);
        GL32_SetFrameHook(nullptr);
        Demo_SetSceneHook(nullptr);
    }
};

const bool Headless = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    testing::UnitTest::GetInstance()->listeners().Append(new LiftHooks);
    return true;
}();

}  // namespace
