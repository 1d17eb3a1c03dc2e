/*
 * Runs a loopback HTTP listener on a background thread, so tests can point the update check at a
 * local address and later read the request line it sent.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace orbelane::testing
{
// A one-route HTTP server on 127.0.0.1 for the update check: it answers every request with
// the given status and body, or, when told to hang, reads the request and never answers.
class LocalHttpServer
{
public:
    LocalHttpServer(int status, std::string body, bool hang = false)
        : status(status), body(std::move(body)), hang(hang)
    {
        // Port 0 lets the system choose a free port; address() reports the one actually bound.
        if (!listener.createListener(0, "127.0.0.1"))
            throw std::runtime_error("cannot listen on 127.0.0.1");
        thread = std::thread([this] { serve(); });
    }

    ~LocalHttpServer()
    {
        // Closing the listener makes a pending waitForNextConnection return null, which ends
        // serve(). The flag also ends a hanging wait, so join returns.
        stopping = true;
        listener.close();
        thread.join();
    }

    std::string address() const { return "http://127.0.0.1:" + std::to_string(listener.getBoundPort()); }
    std::string lastRequestLine() const
    {
        const std::lock_guard lock(requestLock);
        return requestLine;
    }

private:
    void serve()
    {
        while (!stopping)
        {
            // Each connection is answered once and closed when client goes out of scope at the end
            // of the iteration.
            std::unique_ptr<juce::StreamingSocket> client(listener.waitForNextConnection());
            if (client == nullptr)
                return;
            readRequest(*client);
            if (hang)
            {
                // A hang keeps the client socket open and unanswered until destruction; serve()
                // then ends without accepting more connections.
                while (!stopping)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                return;
            }
            const auto response = "HTTP/1.1 " + std::to_string(status) + " Status\r\nContent-Type: application/json\r\n"
                                  + "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
            client->write(response.data(), static_cast<int>(response.size()));
        }
    }

    void readRequest(juce::StreamingSocket& client)
    {
        std::string request;
        char buffer[1024];
        // Reads until the blank line that ends the headers, or until no data arrives within 2 s;
        // any body after the headers is not waited for.
        while (request.find("\r\n\r\n") == std::string::npos && client.waitUntilReady(true, 2000) == 1)
        {
            const auto read = client.read(buffer, sizeof buffer, false);
            if (read <= 0)
                break;
            request.append(buffer, static_cast<std::size_t>(read));
        }
        const std::lock_guard lock(requestLock);
        // Only the first line, with method and path, is kept, under the same lock that
        // lastRequestLine() reads with.
        requestLine = request.substr(0, request.find("\r\n"));
    }

    juce::StreamingSocket listener;
    const int status;
    const std::string body;
    const bool hang;
    std::atomic<bool> stopping{false};
    mutable std::mutex requestLock;
    std::string requestLine;
    std::thread thread;
};
} // namespace orbelane::testing
