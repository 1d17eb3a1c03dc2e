#include "standalone/FocusAfterDialogs.h"

namespace orbelane::music::ui
{
FocusAfterDialogs::FocusAfterDialogs(juce::Component& receiver_) : receiver(receiver_)
{
    juce::Desktop::getInstance().addFocusChangeListener(this);
}

FocusAfterDialogs::~FocusAfterDialogs()
{
    juce::Desktop::getInstance().removeFocusChangeListener(this);
}

void FocusAfterDialogs::globalFocusChanged(juce::Component* focused)
{
    if (focused == nullptr)
        return;
    auto* window = focused->getTopLevelComponent();
    if (window == receiver.getTopLevelComponent() || window == watchedDialog || !window->isCurrentlyModal(false))
        return;
    watchedDialog = window;
    const juce::WeakReference<FocusAfterDialogs> self(this);
    juce::ModalComponentManager::getInstance()->attachCallback(window, juce::ModalCallbackFunction::create([self](int) {
        // The dialog is deleted after its callbacks have run.
        juce::MessageManager::callAsync([self] {
            if (self != nullptr)
                self->dialogClosed();
        });
    }));
}

void FocusAfterDialogs::dialogClosed()
{
    // Another dialog may have opened from the closing one's answer, or the user may have
    // clicked into the window already.
    if (juce::Component::getNumCurrentlyModalComponents() > 0 || !receiver.isShowing()
        || receiver.hasKeyboardFocus(true))
        return;
    receiver.grabKeyboardFocus();
}
} // namespace orbelane::music::ui
