#pragma once

#include <juce_core/juce_core.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace orbelane
{
// A GET of a JSON document on a thread of its own, answered on the message thread. The
// request owns its thread: destroying it cancels a read in progress and joins the thread, so
// no request outlives the code that started it, and no callback runs after that.
class JsonRequest
{
public:
    using OnSuccess = std::function<void(nlohmann::json)>;
    using OnError = std::function<void(std::string)>;

    // A request that has not answered within this time fails.
    static constexpr int timeoutMs = 5000;

    JsonRequest(std::string url, OnSuccess onSuccess, OnError onError);
    ~JsonRequest();
    JsonRequest(const JsonRequest&) = delete;
    JsonRequest& operator=(const JsonRequest&) = delete;

private:
    void run();
    // The answer's body, parsed; a failed request, a status other than 2xx or a body that is
    // not JSON throws.
    nlohmann::json fetchJson();
    void answer(std::function<void()> callback);

    std::string url;
    OnSuccess onSuccess;
    OnError onError;
    std::shared_ptr<std::atomic<bool>> receiverAlive = std::make_shared<std::atomic<bool>>(true);
    std::mutex streamLock;
    juce::WebInputStream* stream = nullptr;
    bool cancelled = false;
    std::thread thread;
};

// url = baseUrl followed by path. The callbacks run on the message thread: onSuccess with the
// parsed answer, or onError with the reason and then "empty result".
std::unique_ptr<JsonRequest> request_json_async(const std::string& baseUrl, const std::string& path,
                                                JsonRequest::OnSuccess onSuccess,
                                                JsonRequest::OnError onError);
} // namespace orbelane
