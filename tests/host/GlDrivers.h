#pragma once

namespace orbelane::test_host
{
// An OpenGL context loads Mesa's driver, and the driver unloads again with the X display that
// loaded it. Memory the driver hangs off the display would then count as leaked with frames no
// one can name; kept loaded, its globals still reach that memory at exit. Call it once a
// context has rendered.
void keep_gl_drivers_loaded();
} // namespace orbelane::test_host
