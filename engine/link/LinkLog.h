#pragma once

#include <string_view>

namespace orbelane::music::track_plugins
{
// The server's diagnostic lines on standard output, each written whole and flushed.

// "IPC@thread:<calling thread's id>|<event>"
void log_link_event(std::string_view event);
void log_link_line(std::string_view line);
} // namespace orbelane::music::track_plugins
