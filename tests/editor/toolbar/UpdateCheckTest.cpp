/*
 * Tests the update check in its parts: the version comparison, the filter on the address to open,
 * the reading of the service's JSON answer, and the asynchronous request against a LocalHttpServer
 * on 127.0.0.1. request_from starts a request and pumps the JUCE message loop until it reports. A
 * failed request reports its reason and then "empty result", which request_from takes as the end.
 * Other tests cover a service that never answers, a request destroyed while waiting, and the
 * built-in default address.
 */
#include "editor/toolbar/UpdateCheck.h"

#include "tests/editor/toolbar/LocalHttpServer.h"

#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include <chrono>

namespace orbelane::music::ui
{
namespace
{
TEST(UpdateCheck, ComparesVersionsPartByPart)
{
    // The cases compare against 2.2.0. A larger part at the first difference, or an extra part,
    // makes a version newer. A suffix, a negative or empty part, or empty text is never newer. A
    // part too large for any integer still counts as newer.
    const std::vector<std::pair<std::string, bool>> cases{
        {"2.2.0", false},  {"2.1.9", false}, {"2.2", false},    {"2.2.0-beta", false},
        {"", false},       {"-3", false},    {"2..0", false},   {"2.2.1", true},
        {"2.10.0", true},  {"3", true},      {"2.2.0.0", true}, {" 3.0", true},
        {"99999999999999999999999.0", true}, {"2.2.99999999999999999999999", true},
    };
    for (const auto& [version, newer] : cases)
        EXPECT_EQ(is_newer_version(version), newer) << '"' << version << '"';
}

TEST(UpdateCheck, OpensOnlyPlainWebAddresses)
{
    // Only http and https, in any letter case, with a host. A quote, a space, a dollar sign or a
    // control character rejects the whole address.
    const std::vector<std::pair<std::string, bool>> cases{
        {"https://updates.example.invalid/tessaro?from=2.2.0", true},
        {"http://127.0.0.1:8080/page", true},
        {"HTTPS://EXAMPLE.INVALID/", true},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"xterm -e sh", false},
        {"https://", false},
        {"https:///path", false},
        {"https://example.invalid/a\"b", false},
        {"https://example.invalid/a'b", false},
        {"https://example.invalid/$(touch%20pwned)", false},
        {"https://example.invalid/a b", false},
        {"https://example.invalid/\x01", false},
        {"javascript:alert(1)", false},
        {"ftp://example.invalid/", false},
    };
    for (const auto& [text, accepted] : cases)
        EXPECT_EQ(update_address(text).has_value(), accepted) << text;
}

TEST(UpdateCheck, AnnouncesOnlyANewerVersionWithASafeAddress)
{
    const auto address = "https://example.invalid/update";
    // Announces only for a JSON object whose "current" is a newer version string and whose
    // "update_info_uri" passes update_address. Extra keys are ignored, while an array or a bare
    // string announces nothing.
    const std::vector<std::pair<nlohmann::json, bool>> cases{
        {{{"current", "2.3.0"}, {"update_info_uri", address}}, true},
        {{{"current", "2.3.0"}, {"update_info_uri", address}, {"other", 1}}, true},
        {{{"current", "2.2.0"}, {"update_info_uri", address}}, false},
        {{{"current", "2.3.0"}}, false},
        {{{"update_info_uri", address}}, false},
        {{{"current", 3}, {"update_info_uri", address}}, false},
        {{{"current", "2.3.0"}, {"update_info_uri", "file:///bin/sh"}}, false},
        {nlohmann::json::array({"2.3.0", address}), false},
        {"2.3.0", false},
    };
    for (const auto& [answer, announced] : cases)
    {
        std::optional<juce::URL> shown;
        handle_version_response(answer, [&](juce::URL url) { shown = url; });
        EXPECT_EQ(shown.has_value(), announced) << answer.dump();
        if (shown)
        {
            // The URL handed to the callback keeps the text the answer gave.
            EXPECT_EQ(shown->toString(false), address);
        }
    }
}

// Runs one update check against a server of ours and pumps the message loop until it answers
// or the time is up.
struct CheckResult
{
    std::optional<juce::URL> announced;
    // Every reason reported, in order, ending with "empty result" when the request failed.
    std::vector<std::string> errors;
    bool answered = false;
};

CheckResult request_from(const std::string& baseAddress, int waitMs = 8000)
{
    CheckResult result;
    auto request = request_json_async(
        baseAddress, "/products/2/version",
        [&](const nlohmann::json& answer) {
            handle_version_response(answer, [&](juce::URL url) { result.announced = url; });
            result.answered = true;
        },
        [&](const std::string& error) {
            result.errors.push_back(error);
            // Only the final "empty result" ends the wait. An earlier reason is collected and the
            // loop keeps pumping.
            result.answered = error == "empty result";
        });
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(waitMs);
    while (!result.answered && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    return result;
}

TEST(UpdateCheck, AsksTheServiceAndReadsItsAnswer)
{
    testing::LocalHttpServer newer(200, R"({"current": "2.3.0", "update_info_uri": "https://example.invalid/u"})");
    auto result = request_from(newer.address());
    ASSERT_TRUE(result.answered);
    ASSERT_TRUE(result.announced.has_value());
    EXPECT_EQ(result.announced->toString(false), "https://example.invalid/u");
    // The request goes to the given path on the base address.
    EXPECT_EQ(newer.lastRequestLine(), "GET /products/2/version HTTP/1.1");

    testing::LocalHttpServer same(200, R"({"current": "2.2.0", "update_info_uri": "https://example.invalid/u"})");
    result = request_from(same.address());
    EXPECT_TRUE(result.answered);
    EXPECT_FALSE(result.announced.has_value());
}

TEST(UpdateCheck, AFailingServiceReportsTheReasonThenEmptyResult)
{
    testing::LocalHttpServer notJson(200, "<html>maintenance</html>");
    // A 500 status announces nothing, even with a newer version in the body.
    testing::LocalHttpServer failing(500, R"({"current": "9.0.0", "update_info_uri": "https://example.invalid/u"})");
    juce::StreamingSocket closed;
    ASSERT_TRUE(closed.createListener(0, "127.0.0.1"));
    const auto refusedAddress = "http://127.0.0.1:" + std::to_string(closed.getBoundPort());
    // Closing the listener leaves a port that refuses connections.
    closed.close();

    for (const auto& address : {notJson.address(), failing.address(), refusedAddress})
    {
        SCOPED_TRACE(address);
        const auto result = request_from(address);
        EXPECT_FALSE(result.announced.has_value());
        // Each failing case reports exactly one reason, then "empty result".
        ASSERT_EQ(result.errors.size(), 2u);
        EXPECT_EQ(result.errors.back(), "empty result");
    }
}

TEST(UpdateCheck, AServiceThatNeverAnswersTimesOut)
{
    testing::LocalHttpServer silent(200, "", true);
    // Waits 5 s past the request's own time-out, so the time-out, not request_from's deadline,
    // ends it.
    const auto result = request_from(silent.address(), JsonRequest::timeoutMs + 5000);
    EXPECT_TRUE(result.answered);
    EXPECT_FALSE(result.announced.has_value());
    EXPECT_EQ(result.errors.size(), 2u);
}

TEST(UpdateCheck, ARequestDestroyedWhileWaitingStopsAtOnceAndNeverCallsBack)
{
    testing::LocalHttpServer silent(200, "", true);
    bool calledBack = false;
    auto request = request_json_async(
        silent.address(), "/products/2/version", [&](const nlohmann::json&) { calledBack = true; },
        [&](const std::string&) { calledBack = true; });
    // 300 ms of pumping lets the request reach the server and wait before it is destroyed.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(300);

    const auto start = std::chrono::steady_clock::now();
    request.reset();
    const auto waited = std::chrono::steady_clock::now() - start;
    // More pumping shows that no callback of the destroyed request was left queued.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(300);

    EXPECT_FALSE(calledBack);
    // Cancelled, not left to run into its own time-out.
    EXPECT_LT(waited, std::chrono::milliseconds(JsonRequest::timeoutMs));
}

TEST(UpdateCheck, AnUnconfiguredBuildAsksNoRealHost)
{
    // The default service is an https address on a .invalid domain, port 3000.
    const juce::URL service(update_service_address());
    EXPECT_TRUE(service.getDomain().endsWith(".invalid")) << update_service_address();
    EXPECT_EQ(service.getPort(), 3000);
    EXPECT_TRUE(update_service_address().rfind("https://", 0) == 0);
}
} // namespace
} // namespace orbelane::music::ui
