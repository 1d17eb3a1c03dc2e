/*
 * Runs one HTTP GET per request on the thread that the constructor starts, parses the body as JSON
 * and posts the outcome to the message thread. The destructor shares the stream pointer and the
 * cancelled flag with that thread under streamLock, so it can cancel a read in progress or stop
 * one before it connects. The shared receiverAlive flag makes posted callbacks that arrive after
 * destruction do nothing.
 */
#include "editor/toolbar/JsonRequest.h"

#include "platform/MessageThread.h"

namespace orbelane
{
JsonRequest::JsonRequest(std::string urlToRead, OnSuccess success, OnError error)
    : url(std::move(urlToRead)), onSuccess(std::move(success)), onError(std::move(error)),
      thread([this] { run(); })
{
}

JsonRequest::~JsonRequest()
{
    *receiverAlive = false;
    {
        const std::lock_guard lock(streamLock);
        cancelled = true;
        if (stream != nullptr)
            stream->cancel();
    }
    thread.join();
}

void JsonRequest::run()
{
    std::optional<nlohmann::json> value;
    try
    {
        value = fetchJson();
    }
    catch (const std::exception& e)
    {
        answer([error = onError, text = std::string(e.what())] { error(text); });
    }
    if (value)
        answer([success = onSuccess, json = std::move(*value)] { success(json); });
    else
        answer([error = onError] { error("empty result"); });
}

nlohmann::json JsonRequest::fetchJson()
{
    juce::WebInputStream web(juce::URL(juce::String::fromUTF8(url.c_str())), false);
    web.withConnectionTimeout(timeoutMs);
    {
        const std::lock_guard lock(streamLock);
        // This is checked under the lock the destructor takes, so a destructor that got here first
        // stops the request before it connects.
        if (cancelled)
            throw std::runtime_error("cancelled");
        stream = &web;
    }
    const auto connected = web.connect(nullptr);
    const auto body = connected ? web.readEntireStreamAsString().toStdString() : std::string{};
    {
        const std::lock_guard lock(streamLock);
        stream = nullptr;
    }
    if (connected && web.getStatusCode() / 100 != 2)
        throw std::runtime_error("HTTP status " + std::to_string(web.getStatusCode()));
    // When the connection fails the body is empty and parsing it throws, which run reports through
    // onError.
    return nlohmann::json::parse(body);
}

void JsonRequest::answer(std::function<void()> callback)
{
    // The flag is captured through the shared pointer, so it can still be read after the request
    // is destroyed.
    post_to_message_thread([alive = receiverAlive, callback = std::move(callback)] {
        if (*alive)
            callback();
    });
}

std::unique_ptr<JsonRequest> request_json_async(const std::string& baseUrl, const std::string& path,
                                                JsonRequest::OnSuccess onSuccess,
                                                JsonRequest::OnError onError)
{
    return std::make_unique<JsonRequest>(baseUrl + path, std::move(onSuccess), std::move(onError));
}
} // namespace orbelane
