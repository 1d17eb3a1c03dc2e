#pragma once

#include "tests/support/PortLock.h"

#include <gtest/gtest.h>

#include <memory>

namespace orbelane::testing
{
// Holds a port's lock while a test program's tests run, for a program whose every test binds
// or connects to that port (each Tessaro Main serves the Track link's port). Listing the tests
// takes no lock. Register it once: add_port_lock_environment(port).
class PortLockEnvironment : public ::testing::Environment
{
public:
    explicit PortLockEnvironment(int port) : port(port) {}

    void SetUp() override { lock = std::make_unique<PortLock>(port); }
    void TearDown() override { lock.reset(); }

private:
    const int port;
    std::unique_ptr<PortLock> lock;
};

inline ::testing::Environment* add_port_lock_environment(int port)
{
    return ::testing::AddGlobalTestEnvironment(new PortLockEnvironment{port});
}
} // namespace orbelane::testing
