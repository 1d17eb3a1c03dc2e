/*
 * Sets or removes an environment variable for the life of a ScopedEnvironment, keeping the earlier
 * value in previous for the destructor to put back.
 */
#include "tests/platform/ScopedEnvironment.h"

#include <cstdlib>

namespace orbelane::testing
{
namespace
{
std::optional<std::string> get(const std::string& name)
{
    const char* value = std::getenv(name.c_str());
    // Unset and empty differ: nullopt stands for unset, while an empty string is a value.
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void set(const std::string& name, const std::optional<std::string>& value)
{
    if (value)
        setenv(name.c_str(), value->c_str(), 1);
    else
        unsetenv(name.c_str());
}
} // namespace

// previous reads name after the move, which is correct because name is declared first.
ScopedEnvironment::ScopedEnvironment(std::string variable, const std::optional<std::string>& value)
    : name(std::move(variable)), previous(get(name))
{
    set(name, value);
}

ScopedEnvironment::~ScopedEnvironment()
{
    set(name, previous);
}
} // namespace orbelane::testing
