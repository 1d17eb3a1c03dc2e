#pragma once

#include <array>
#include <cassert>
#include <concepts>
#include <cstddef>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <utility>

namespace orbelane
{
namespace detail
{
// Debug builds remember which guarded values the current thread holds: the lock is not
// recursive, so reaching the same value again from inside a callback would deadlock.
class HeldLocks
{
public:
    static bool holds(const void* guarded)
    {
        auto& held = table();
        for (std::size_t i = 0; i < held.count && i < held.entries.size(); ++i)
            if (held.entries[i] == guarded)
                return true;
        return false;
    }

    static void push(const void* guarded)
    {
        auto& held = table();
        if (held.count < held.entries.size())
            held.entries[held.count] = guarded;
        ++held.count;
    }

    static void pop() { --table().count; }

private:
    struct Table
    {
        std::array<const void*, 8> entries{};
        std::size_t count = 0;
    };

    static Table& table()
    {
        thread_local Table held;
        return held;
    }
};

class ScopedHeld
{
public:
#ifdef NDEBUG
    explicit ScopedHeld(const void*) {}
#else
    explicit ScopedHeld(const void* guarded)
    {
        assert(!HeldLocks::holds(guarded) && "a guarded value was reached again from inside its own callback");
        HeldLocks::push(guarded);
    }
    ~ScopedHeld() { HeldLocks::pop(); }
#endif
    ScopedHeld(const ScopedHeld&) = delete;
    ScopedHeld& operator=(const ScopedHeld&) = delete;
};
} // namespace detail

// A value behind a reader-writer lock, reached only through callbacks run under the lock.
// The try forms never wait, for the real-time threads. The lock is not recursive: a callback
// must not reach the same guarded value again.
template <typename T>
class Guarded
{
public:
    using Writer = std::function<void(T&)>;
    using Reader = std::function<void(const T&)>;

    Guarded() = default;
    explicit Guarded(T initial) : value(std::move(initial)) {}
    Guarded(const Guarded&) = delete;
    Guarded& operator=(const Guarded&) = delete;

    bool tryWrite(const Writer& callback)
    {
        detail::ScopedHeld held{this};
        std::unique_lock lock{mutex, std::try_to_lock};
        if (!lock.owns_lock())
            return false;
        callback(value);
        return true;
    }

    std::string get() const
        requires std::same_as<T, std::string>
    {
        std::string copy;
        read([&](const std::string& text) { copy = text; });
        return copy;
    }

    void assign(std::string text)
        requires std::same_as<T, std::string>
    {
        write([&](std::string& stored) { stored = std::move(text); });
    }

    // The operations as values, so that an owner can hand one capability to another object
    // (the song's write access to the command history, say) without the whole value.
    const std::function<void(Writer)> write = [this](const Writer& callback) {
        detail::ScopedHeld held{this};
        std::unique_lock lock{mutex};
        callback(value);
    };
    const std::function<void(Reader)> read = [this](const Reader& callback) {
        detail::ScopedHeld held{this};
        std::shared_lock lock{mutex};
        callback(value);
    };
    // Returns false without calling back while a writer holds the lock.
    const std::function<bool(Reader)> tryRead = [this](const Reader& callback) {
        detail::ScopedHeld held{this};
        std::shared_lock lock{mutex, std::try_to_lock};
        if (!lock.owns_lock())
            return false;
        callback(value);
        return true;
    };

private:
    std::shared_mutex mutex;
    T value{};
};
} // namespace orbelane
