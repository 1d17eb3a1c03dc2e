#pragma once

#include <concepts>
#include <memory>
#include <type_traits>
#include <utility>

namespace orbelane
{
// A command value that can be applied, undone and redone on a T.
template <typename X, typename T>
concept UndoableCommandOf = requires(X command, T& target) {
    command.apply(target);
    command.undo(target);
};

// A type-erased, shared undoable edit. Copies share one command value, so what its apply
// records for the undo is seen by every copy.
template <typename T>
class Command
{
public:
    struct _UndoRedoable
    {
        virtual ~_UndoRedoable() = default;
        virtual void apply(T& target) = 0;
        virtual void undo(T& target) = 0;
        virtual void redo(T& target) = 0;
    };

    template <typename X>
    struct _Wrapper final : _UndoRedoable
    {
        explicit _Wrapper(X value) : command(std::move(value)) {}

        void apply(T& target) override { command.apply(target); }
        void undo(T& target) override { command.undo(target); }
        void redo(T& target) override
        {
            if constexpr (requires { command.redo(target); })
                command.redo(target);
            else
                command.apply(target);
        }

        X command;
    };

    template <typename X>
        requires(!std::same_as<std::remove_cvref_t<X>, Command> && UndoableCommandOf<std::remove_cvref_t<X>, T>)
    Command(X&& command)
        : undoRedoable(std::make_shared<_Wrapper<std::remove_cvref_t<X>>>(std::forward<X>(command)))
    {
    }

    void apply(T& target) const { undoRedoable->apply(target); }
    void undo(T& target) const { undoRedoable->undo(target); }
    void redo(T& target) const { undoRedoable->redo(target); }

    // Two commands are equal when they share one command value.
    friend bool operator==(const Command& a, const Command& b) { return a.undoRedoable == b.undoRedoable; }

private:
    std::shared_ptr<_UndoRedoable> undoRedoable;
};
} // namespace orbelane
