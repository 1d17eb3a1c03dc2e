#pragma once

#include <functional>

namespace orbelane::gui_test
{
// Runs the message loop until done() holds or timeoutMs have passed; returns whether done()
// held. Timers, posted calls, repaints and X events all run meanwhile.
bool pump_until(const std::function<bool()>& done, int timeoutMs = 5000);

// Runs the message loop for that long.
void pump_for(int milliseconds);
} // namespace orbelane::gui_test
