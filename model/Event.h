#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>

namespace orbelane
{
// Change notification without a lock: subscribing, unsubscribing and notifying one event
// happen on one thread at a time. Handles share the subscription table with the event, so a
// handle may outlive its event.
class Event
{
public:
    struct Subscriptions
    {
        // Removable handlers by subscription id; ids grow, so this is subscription order.
        std::map<std::uint32_t, std::shared_ptr<std::function<void()>>> removable;
        // Added only, never removed; a deque keeps a running handler in place while another
        // one is appended.
        std::deque<std::function<void()>> permanent;
    };

    // Unsubscribes when released or destroyed. Moved, never copied.
    class Subscription
    {
    public:
        Subscription();
        Subscription(std::weak_ptr<Subscriptions> table, std::uint32_t id);
        Subscription(Subscription&& other) noexcept;
        Subscription& operator=(Subscription&& other) noexcept;
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        ~Subscription();

        void release();
        bool isActive() const;
        std::uint32_t getId() const { return id; }

    private:
        std::weak_ptr<Subscriptions> table;
        std::uint32_t id;
    };

    Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    [[nodiscard]] Subscription subscribe(std::function<void()> handler);
    void subscribePermanently(std::function<void()> handler);
    void notify() const;

    // Fires this event. Lets an owner hand out the ability to notify without the event;
    // after the event is gone it does nothing.
    const std::function<void()> notifier;

private:
    explicit Event(std::shared_ptr<Subscriptions> table);

    std::shared_ptr<Subscriptions> subscriptions;
};
} // namespace orbelane
