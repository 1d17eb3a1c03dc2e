/*
 * Implements events whose handlers live in a table that the event owns and that its handles reach
 * through weak pointers. Subscribing stores a handler under a fresh global id, releasing erases
 * that id while the table exists, and notifying walks a snapshot of the table.
 */
#include "model/Event.h"

#include "model/Ids.h"

#include <utility>
#include <vector>

namespace orbelane
{
namespace
{
// Walks a snapshot: handlers subscribed during the walk wait for the next notification,
// handlers removed during the walk are skipped, and the running handler stays alive even
// when it unsubscribes itself or its event is destroyed.
void notify_subscriptions(const std::shared_ptr<Event::Subscriptions> table)
{
    // Copying the pairs keeps each handler's shared pointer alive through its call; the live map
    // is checked before each call, so a handler erased by an earlier one is skipped.
    std::vector<std::pair<std::uint32_t, std::shared_ptr<std::function<void()>>>> removable(
        table->removable.begin(), table->removable.end());
    // Handlers appended during the walk lie past this count and wait; every removable handler runs
    // before the permanent ones.
    const auto permanentCount = table->permanent.size();

    for (const auto& [id, handler] : removable)
        if (table->removable.contains(id))
            (*handler)();
    for (std::size_t i = 0; i < permanentCount; ++i)
        table->permanent[i]();
}
} // namespace

// A default handle has no table, so it is never active and releasing it does nothing.
Event::Subscription::Subscription() : id(music::next_unique_id()) {}

Event::Subscription::Subscription(std::weak_ptr<Subscriptions> table_, std::uint32_t id_)
    : table(std::move(table_)), id(id_)
{
}

// Clearing the source's table keeps its destructor from unsubscribing the moved id.
Event::Subscription::Subscription(Subscription&& other) noexcept
    : table(std::exchange(other.table, {})), id(other.id)
{
}

Event::Subscription& Event::Subscription::operator=(Subscription&& other) noexcept
{
    if (this != &other)
    {
        release();
        table = std::exchange(other.table, {});
        id = other.id;
    }
    return *this;
}

Event::Subscription::~Subscription()
{
    release();
}

void Event::Subscription::release()
{
    if (auto locked = table.lock())
        locked->removable.erase(id);
    table.reset();
}

bool Event::Subscription::isActive() const
{
    const auto locked = table.lock();
    return locked && locked->removable.contains(id);
}

Event::Event() : Event(std::make_shared<Subscriptions>()) {}

Event::Event(std::shared_ptr<Subscriptions> table)
    : notifier([weak = std::weak_ptr<Subscriptions>{table}] {
          if (const auto locked = weak.lock())
              notify_subscriptions(locked);
      }),
      subscriptions(std::move(table))
{
}

Event::Subscription Event::subscribe(std::function<void()> handler)
{
    const auto id = music::next_unique_id();
    subscriptions->removable.emplace(id, std::make_shared<std::function<void()>>(std::move(handler)));
    return Subscription{subscriptions, id};
}

void Event::subscribePermanently(std::function<void()> handler)
{
    subscriptions->permanent.push_back(std::move(handler));
}

void Event::notify() const
{
    notify_subscriptions(subscriptions);
}
} // namespace orbelane
