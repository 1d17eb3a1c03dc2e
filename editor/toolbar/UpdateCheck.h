#pragma once

#include "editor/toolbar/JsonRequest.h"

#include <juce_core/juce_core.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace orbelane::music::ui
{
// The version of this build, which the update service's answer is compared with.
inline constexpr const char* product_version = TESSARO_VERSION;

// True when the dotted version is above this build's, part by part; equal parts followed by
// more parts count as newer ("2.2.0.0"), a part without digits counts as 0.
bool is_newer_version(const std::string& version);

// The answer's update address when it is safe to hand to the browser: an absolute http or
// https address with a host and without blanks, quotes or control characters.
std::optional<juce::URL> update_address(const std::string& text);

// Calls back with the update address when the answer {"current", "update_info_uri"} names a
// newer version; any other answer is ignored.
void handle_version_response(const nlohmann::json& answer,
                             const std::function<void(juce::URL)>& onNewerVersion);

// The update service's base address, set when the program is built (an unconfigured build
// names a host under the reserved ".invalid" domain, which never resolves).
std::string update_service_address();

// Asks the service at the base address for the latest version; the callback runs on the
// message thread only while the returned request lives.
std::unique_ptr<JsonRequest> check_for_update(const std::string& serviceAddress,
                                              std::function<void(juce::URL)> onNewerVersion);
} // namespace orbelane::music::ui
