#pragma once

#include "tests/host/PluginHost.h"
#include "tests/trackplugin/TrackTestSupport.h"

#include <memory>

namespace orbelane::music::track_plugins::testing
{
// Tessaro Main loaded in the test host while the test holds the link's port; the test adds its
// Tessaro Track. For test programs built with MAIN_PLUGIN_FILE, the module of Main's bundle.
class MainInTheHost : public HoldingTheLinkPort<>
{
protected:
    void SetUp() override
    {
        HoldingTheLinkPort::SetUp();
        if (!IsSkipped())
            main = std::make_unique<test_host::PluginHost>(bundle_of(MAIN_PLUGIN_FILE));
    }

    std::unique_ptr<test_host::PluginHost> main;
    std::unique_ptr<test_host::PluginHost> track;
};
} // namespace orbelane::music::track_plugins::testing
