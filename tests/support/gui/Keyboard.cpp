/*
 * Fakes key input by calling the focused component's peer directly. It sets JUCE's global current
 * modifiers to those of the press and announces the change, sends key down and the press, then key
 * up and the earlier modifiers. The peer is looked up again before each step, because handling the
 * press may move the focus or close the window.
 */
#include "tests/support/gui/Keyboard.h"

#include <stdexcept>

namespace orbelane::gui_test
{
namespace
{
juce::ComponentPeer& focused_peer()
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    auto* peer = focused != nullptr ? focused->getPeer() : nullptr;
    if (peer == nullptr)
        throw std::logic_error("no component on the desktop has the keyboard focus");
    return *peer;
}

void hold_modifiers(juce::ComponentPeer& peer, juce::ModifierKeys keys)
{
    // Mouse buttons already held stay held; only the key modifiers change.
    const auto buttons = juce::ModifierKeys::currentModifiers.withOnlyMouseButtons();
    const auto held = keys.withoutMouseButtons().withFlags(buttons.getRawFlags());
    // With no change there is no handleModifierKeysChange, so a press without modifiers sends no
    // extra modifier event.
    if (held == juce::ModifierKeys::currentModifiers)
        return;
    juce::ModifierKeys::currentModifiers = held;
    peer.handleModifierKeysChange();
}
} // namespace

void press_key(const juce::KeyPress& key)
{
    const auto before = juce::ModifierKeys::currentModifiers;
    hold_modifiers(focused_peer(), key.getModifiers());
    focused_peer().handleKeyUpOrDown(true);
    focused_peer().handleKeyPress(key);
    // The press may have moved the focus or closed its window.
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent(); focused != nullptr && focused->getPeer() != nullptr)
    {
        focused->getPeer()->handleKeyUpOrDown(false);
        hold_modifiers(*focused->getPeer(), before);
    }
    else
    {
        // With no focused window left, the modifiers are restored without notifying any peer.
        juce::ModifierKeys::currentModifiers = before;
    }
}

void type_text(const juce::String& text)
{
    for (const auto character : text)
        press_key(juce::KeyPress{static_cast<int>(character), {}, character});
}
} // namespace orbelane::gui_test
