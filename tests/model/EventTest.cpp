/*
 * Tests Event, which keeps removable handlers (owned by Subscription handles) and permanent ones,
 * and calls them in notify(). Removable handlers run first, then permanent ones, each group in
 * subscription order. A handle unsubscribes when released, destroyed or overwritten, and it may
 * outlive its event, even across threads. During notify, handlers added later wait for the next
 * call, and handlers removed earlier are skipped. A handler may release itself or destroy the
 * event. Observable pairs a value with such an Event and notifies on every set or modify.
 */
#include "model/Event.h"
#include "model/Ids.h"
#include "model/Observable.h"

#include <gtest/gtest.h>

#include <latch>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace orbelane
{
namespace
{
TEST(Event, RemovableHandlersRunFirstInSubscriptionOrderThenPermanentOnes)
{
    Event event;
    std::vector<std::string> calls;
    // Permanent and removable subscriptions are interleaved to show that order depends on the kind
    // first and on the time of subscription second.
    event.subscribePermanently([&] { calls.push_back("p1"); });
    auto a = event.subscribe([&] { calls.push_back("a"); });
    event.subscribePermanently([&] { calls.push_back("p2"); });
    auto b = event.subscribe([&] { calls.push_back("b"); });
    event.notify();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "p1", "p2"}));
}

TEST(Event, NotifierFiresTheEvent)
{
    Event event;
    int calls = 0;
    auto sub = event.subscribe([&] { ++calls; });
    // notifier is a plain copy that fires the event without needing the Event object itself.
    const auto notifier = event.notifier;
    notifier();
    notifier();
    EXPECT_EQ(calls, 2);
}

TEST(Event, NotifierOfADestroyedEventDoesNothing)
{
    std::function<void()> notifier;
    int calls = 0;
    {
        Event event;
        event.subscribePermanently([&] { ++calls; });
        // The copy survives the event, and calling it afterwards must be a no-op rather than
        // reaching the destroyed handlers.
        notifier = event.notifier;
    }
    notifier();
    EXPECT_EQ(calls, 0);
}

TEST(Event, DestroyedHandleUnsubscribes)
{
    Event event;
    int calls = 0;
    {
        auto sub = event.subscribe([&] { ++calls; });
        event.notify();
    }
    event.notify();
    EXPECT_EQ(calls, 1);
}

TEST(Event, ReleaseIsIdempotentAndHandleMayOutliveEvent)
{
    auto event = std::make_unique<Event>();
    int calls = 0;
    auto sub = event->subscribe([&] { ++calls; });
    EXPECT_TRUE(sub.isActive());
    event.reset();
    // Destroying the event deactivates the handle, and later releases on it do nothing.
    EXPECT_FALSE(sub.isActive());
    sub.release();
    sub.release();
    EXPECT_EQ(calls, 0);
}

TEST(Event, SubscriptionIdsComeFromTheSharedCounter)
{
    Event event;
    // Subscribing draws the next id from music::next_unique_id, and so does default-constructing
    // an empty handle, which gives ids before + 1 and before + 2.
    const auto before = music::next_unique_id();
    auto sub = event.subscribe([] {});
    const Event::Subscription empty;
    EXPECT_EQ(sub.getId(), before + 1);
    EXPECT_EQ(empty.getId(), before + 2);
    EXPECT_FALSE(empty.isActive());
}

TEST(Event, MoveTransfersTheSubscription)
{
    Event event;
    int calls = 0;
    auto source = event.subscribe([&] { ++calls; });
    Event::Subscription target{std::move(source)};
    // Releasing the moved-from handle must not cancel the subscription now owned by target.
    source.release(); // the moved-from handle owns nothing
    event.notify();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(target.isActive());
}

TEST(Event, MoveAssignmentReleasesTheOldSubscription)
{
    Event event;
    std::vector<std::string> calls;
    auto handle = event.subscribe([&] { calls.push_back("old"); });
    // Assigning a new handle releases the one it held, so "old" never runs.
    handle = event.subscribe([&] { calls.push_back("new"); });
    event.notify();
    EXPECT_EQ(calls, (std::vector<std::string>{"new"}));
}

TEST(Event, HandlerMayUnsubscribeItselfDuringNotify)
{
    Event event;
    int calls = 0;
    auto counted = std::make_shared<int>(0);
    Event::Subscription self;
    // counted is captured by value. Touching it after self.release() requires that notify keep the
    // running handler alive until it returns.
    self = event.subscribe([&, counted] {
        ++calls;
        self.release(); // destroys the stored handler while it runs
        ++*counted;
    });
    event.notify();
    event.notify();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(*counted, 1);
}

TEST(Event, HandlerRemovedByAnEarlierHandlerIsSkipped)
{
    Event event;
    std::vector<std::string> calls;
    Event::Subscription second;
    auto first = event.subscribe([&] {
        calls.push_back("first");
        // Removes a handler that has not run yet in this notify, so it must be skipped.
        second.release();
    });
    second = event.subscribe([&] { calls.push_back("second"); });
    event.notify();
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
}

TEST(Event, HandlersAddedDuringNotifyWaitForTheNextOne)
{
    Event event;
    std::vector<std::string> calls;
    std::vector<Event::Subscription> added;
    event.subscribePermanently([&] {
        calls.push_back("permanent");
        // Adds handlers only on the first run, so the second notify shows "added" running before
        // "permanent", as removable handlers do.
        if (added.empty())
        {
            added.push_back(event.subscribe([&] { calls.push_back("added"); }));
            for (int i = 0; i < 64; ++i) // forces the permanent list to grow while running
                event.subscribePermanently([] {});
        }
    });
    event.notify();
    EXPECT_EQ(calls, (std::vector<std::string>{"permanent"}));
    event.notify();
    EXPECT_EQ(calls, (std::vector<std::string>{"permanent", "added", "permanent"}));
}

TEST(Event, HandlerMayDestroyItsEvent)
{
    auto event = std::make_unique<Event>();
    int later = 0;
    // The handler destroys the event mid-notify. The handler subscribed after it still runs, so
    // notify must not touch the destroyed event afterwards.
    auto sub = event->subscribe([&] { event.reset(); });
    auto after = event->subscribe([&] { ++later; });
    event->notify();
    EXPECT_EQ(event, nullptr);
    EXPECT_EQ(later, 1);
}

TEST(Event, ThrowingHandlerStopsTheNotification)
{
    Event event;
    int after = 0;
    auto thrower = event.subscribe([] { throw std::runtime_error("handler failed"); });
    event.subscribePermanently([&] { ++after; });
    // The exception leaves notify at once, so the later permanent handler never runs.
    EXPECT_THROW(event.notify(), std::runtime_error);
    EXPECT_EQ(after, 0);
}

TEST(Event, EmptyHandlerRaisesBadFunctionCall)
{
    Event event;
    auto sub = event.subscribe(std::function<void()>{});
    // Calling an empty std::function raises std::bad_function_call, which notify lets through.
    EXPECT_THROW(event.notify(), std::bad_function_call);
}

// Released on one thread while another destroys the event, many times over so that the two
// meet inside the subscription table (which ThreadSanitizer then watches).
TEST(Event, HandleReleasedOnOneThreadWhileAnotherDestroysTheEvent)
{
    for (int round = 0; round < 200; ++round)
    {
        auto event = std::make_unique<Event>();
        auto sub = event->subscribe([] {});
        // The latch releases both threads together, so release and destruction race on each round.
        std::latch start{2};
        std::thread destroyer{[&] {
            start.arrive_and_wait();
            event.reset();
        }};
        std::thread releaser{[&] {
            start.arrive_and_wait();
            sub.release();
        }};
        destroyer.join();
        releaser.join();
        // Whichever thread wins, the handle must end up inactive.
        ASSERT_FALSE(sub.isActive()) << "round " << round;
    }
}

TEST(Observable, SetAndModifyNotifyEvenWhenTheValueIsUnchanged)
{
    Observable<int> value{3};
    std::vector<int> seen;
    // The handler reads value.value, which must already hold the new value when it runs.
    value.subscribePermanently([&] { seen.push_back(value.value); });
    value.set(3);
    value.set(4);
    value.modify([](int& v) { v *= 10; });
    // set(3) on a value that is already 3 still notifies.
    EXPECT_EQ(seen, (std::vector<int>{3, 4, 40}));
    EXPECT_EQ(value.get(), 40);
}

TEST(Observable, EventIsReachableDirectly)
{
    Observable<std::optional<std::string>> value;
    int calls = 0;
    auto sub = value.event.subscribe([&] { ++calls; });
    // Notifying the event directly also reaches the subscriber, so the count is 2.
    value.event.notify();
    value.set(std::string{"x"});
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(value.value, std::optional<std::string>{"x"});
}
} // namespace
} // namespace orbelane
