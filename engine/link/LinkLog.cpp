#include "engine/link/LinkLog.h"

#include <iostream>
#include <sstream>
#include <thread>

namespace orbelane::music::track_plugins
{
void log_link_event(std::string_view event)
{
    std::ostringstream line;
    line << "IPC@thread:" << std::this_thread::get_id() << '|' << event;
    log_link_line(line.str());
}

void log_link_line(std::string_view line)
{
    // One write per line, so that lines of different threads do not mix.
    std::cout << (std::string(line) + '\n') << std::flush;
}
} // namespace orbelane::music::track_plugins
