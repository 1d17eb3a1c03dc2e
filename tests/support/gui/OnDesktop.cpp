#include "tests/support/gui/OnDesktop.h"

#include "tests/support/gui/MessagePump.h"

#include <stdexcept>

namespace orbelane::gui_test
{
OnDesktop::OnDesktop(juce::Component& component, juce::Rectangle<int> screenBounds) : component(component)
{
    component.setBounds(screenBounds);
    component.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    component.setVisible(true);
    // Focus can only go to a window the server has mapped, so focus is the sign of readiness.
    const auto ready = pump_until([&] {
        component.toFront(true);
        return component.getPeer() != nullptr && component.getPeer()->isFocused();
    });
    if (!ready)
    {
        component.removeFromDesktop();
        throw std::runtime_error("the test window never got the keyboard focus: is there a display?");
    }
}

OnDesktop::~OnDesktop()
{
    component.removeFromDesktop();
}

juce::ComponentPeer& OnDesktop::peer() const
{
    return *component.getPeer();
}
} // namespace orbelane::gui_test
