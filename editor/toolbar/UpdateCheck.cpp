/*
 * Asks the update service for its current version and update page, and reports the page only when
 * both checks pass. The version must be newer than this build's, compared part by part. The
 * address must pass a character filter and read as an http or https address with a host. Request
 * errors and answers of any other shape report nothing.
 */
#include "editor/toolbar/UpdateCheck.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <vector>

namespace orbelane::music::ui
{
namespace
{
// Splits at every dot and keeps empty parts: "2.1." gives "2", "1" and "", and an empty text gives
// no parts.
std::vector<std::string> dotted_parts(const std::string& text)
{
    std::vector<std::string> parts;
    if (text.empty())
        return parts;
    std::size_t start = 0;
    for (auto dot = text.find('.'); dot != std::string::npos; dot = text.find('.', start))
    {
        parts.push_back(text.substr(start, dot - start));
        start = dot + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

// The leading decimal number as atoi reads it (blanks and a sign first), held at the int
// range instead of overflowing.
long long leading_number(const std::string& part)
{
    std::size_t at = 0;
    while (at < part.size() && std::isspace(static_cast<unsigned char>(part[at])))
        ++at;
    const bool negative = at < part.size() && part[at] == '-';
    if (at < part.size() && (part[at] == '-' || part[at] == '+'))
        ++at;
    constexpr long long limit = std::numeric_limits<int>::max();
    long long value = 0;
    for (; at < part.size() && std::isdigit(static_cast<unsigned char>(part[at])); ++at)
        value = std::min(limit, value * 10 + (part[at] - '0'));
    return negative ? -value : value;
}

// The characters of a web address, less the quote, "$" and parentheses that a shell or a
// desktop launcher could read as its own.
bool is_safe_address_character(char c)
{
    static const std::string punctuation = "-._~:/?#[]@!&*+,;=%";
    return std::isalnum(static_cast<unsigned char>(c)) || punctuation.find(c) != std::string::npos;
}
} // namespace

std::string update_service_address()
{
    return TESSARO_UPDATE_SERVICE_ADDRESS;
}

bool is_newer_version(const std::string& version)
{
    const auto server = dotted_parts(version);
    const auto ours = dotted_parts(product_version);
    for (std::size_t i = 0; i < server.size() && i < ours.size(); ++i)
    {
        const auto a = leading_number(server[i]);
        const auto b = leading_number(ours[i]);
        if (a != b)
            return a > b;
    }
    return server.size() > ours.size();
}

std::optional<juce::URL> update_address(const std::string& text)
{
    // The character filter runs first, so blanks, quotes and any byte outside the allowed set are
    // refused before the text is parsed.
    if (!std::all_of(text.begin(), text.end(), is_safe_address_character))
        return std::nullopt;
    const auto address = juce::String::fromUTF8(text.c_str());
    const auto scheme = address.upToFirstOccurrenceOf("://", false, false).toLowerCase();
    if (!address.contains("://") || (scheme != "http" && scheme != "https"))
        return std::nullopt;
    const auto authority = address.fromFirstOccurrenceOf("://", false, false)
                               .upToFirstOccurrenceOf("/", false, false)
                               .upToFirstOccurrenceOf("?", false, false)
                               .upToFirstOccurrenceOf("#", false, false);
    const auto host = authority.fromLastOccurrenceOf("@", false, false).upToFirstOccurrenceOf(":", false, false);
    if (host.isEmpty())
        return std::nullopt;
    return juce::URL(address);
}

void handle_version_response(const nlohmann::json& answer,
                             const std::function<void(juce::URL)>& onNewerVersion)
{
    try
    {
        // at throws for a missing key and get throws for a value that is not a string; both end in
        // the catch below.
        const auto current = answer.at("current").get<std::string>();
        const auto address = update_address(answer.at("update_info_uri").get<std::string>());
        if (address && is_newer_version(current))
            onNewerVersion(*address);
    }
    catch (const std::exception&)
    {
        // An answer of another shape announces nothing.
    }
}

std::unique_ptr<JsonRequest> check_for_update(const std::string& serviceAddress,
                                              std::function<void(juce::URL)> onNewerVersion)
{
    return request_json_async(
        serviceAddress, "/products/2/version",
        [onNewerVersion = std::move(onNewerVersion)](const nlohmann::json& answer) {
            handle_version_response(answer, onNewerVersion);
        },
        [](const std::string&) {});
}
} // namespace orbelane::music::ui
