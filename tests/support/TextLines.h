#pragma once

#include <sstream>
#include <string>

namespace orbelane::testing
{
// How many lines of the text hold the part: diagnostics are counted by the line.
inline int lines_containing(const std::string& text, const std::string& part)
{
    int count = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        count += line.find(part) != std::string::npos ? 1 : 0;
    return count;
}
} // namespace orbelane::testing
