#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

namespace orbelane
{
// An alive flag for callbacks that may run after their owner is gone (posted to the message
// queue, delayed by a timer, called back by a menu): a wrapped callback does nothing once
// the guard has been destroyed.
class ThisGuard
{
public:
    ThisGuard() = default;
    ThisGuard(const ThisGuard&) = delete;
    ThisGuard& operator=(const ThisGuard&) = delete;

    virtual ~ThisGuard() { *alive = false; }

    std::function<void()> wrap(std::function<void()> callback) const
    {
        return [flag = alive, callback = std::move(callback)] {
            if (*flag)
                callback();
        };
    }

private:
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);
};
} // namespace orbelane
