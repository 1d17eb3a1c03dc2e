#pragma once

#include <array>
#include <cassert>
#include <concepts>
#include <cstddef>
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
// The try forms never wait, for the real-time threads; no form allocates. The lock is not
// recursive: a callback must not reach the same guarded value again.
template <typename T>
class Guarded
{
    struct Write
    {
        template <typename Callback>
        static void run(Guarded& guarded, Callback& callback)
        {
            detail::ScopedHeld held{&guarded};
            std::unique_lock lock{guarded.mutex};
            callback(guarded.value);
        }
    };

    struct Read
    {
        template <typename Callback>
        static void run(Guarded& guarded, Callback& callback)
        {
            detail::ScopedHeld held{&guarded};
            std::shared_lock lock{guarded.mutex};
            callback(std::as_const(guarded.value));
        }
    };

    struct TryRead
    {
        template <typename Callback>
        static bool run(Guarded& guarded, Callback& callback)
        {
            detail::ScopedHeld held{&guarded};
            std::shared_lock lock{guarded.mutex, std::try_to_lock};
            if (!lock.owns_lock())
                return false;
            callback(std::as_const(guarded.value));
            return true;
        }
    };

    // One operation bound to this value. It can be copied into a std::function, so that an
    // owner hands one capability (the song's write access to the command history, say) to
    // another object without the whole value.
    template <typename Operation>
    class Accessor
    {
    public:
        explicit Accessor(Guarded& owner) : guarded(&owner) {}

        template <typename Callback>
        decltype(auto) operator()(Callback&& callback) const
        {
            return Operation::run(*guarded, callback);
        }

    private:
        Guarded* guarded;
    };

public:
    Guarded() = default;
    explicit Guarded(T initial) : value(std::move(initial)) {}
    Guarded(const Guarded&) = delete;
    Guarded& operator=(const Guarded&) = delete;

    // Returns false without calling back while any lock is held.
    template <typename Callback>
    bool tryWrite(Callback&& callback)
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

    const Accessor<Write> write{*this};
    const Accessor<Read> read{*this};
    // Returns false without calling back while a writer holds the lock.
    const Accessor<TryRead> tryRead{*this};

private:
    std::shared_mutex mutex;
    T value{};
};
} // namespace orbelane
