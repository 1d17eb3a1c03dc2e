#pragma once

#include <optional>
#include <string>

namespace orbelane::testing
{
// Sets an environment variable, or removes it when value is empty, and restores the old value
// when it goes.
class ScopedEnvironment
{
public:
    ScopedEnvironment(std::string name, const std::optional<std::string>& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name;
    std::optional<std::string> previous;
};
} // namespace orbelane::testing
