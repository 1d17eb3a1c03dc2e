#pragma once

#include "editor/toolbar/UpdateCheck.h"
#include "toolkit/IconButton.h"
#include "model/Event.h"
#include "model/Observable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

namespace orbelane::music::ui
{
// Hidden until the update service names a newer version; then a download button with a red
// dot that opens the service's update page in the browser.
class UpdateButton : public juce::Component
{
public:
    explicit UpdateButton(const std::string& serviceAddress = update_service_address());

    void resized() override;
    void paint(juce::Graphics& g) override;

private:
    class Badge : public juce::Component
    {
    public:
        void paint(juce::Graphics& g) override;
    };

    void showWhenAnUpdateIsKnown();

    Observable<std::optional<juce::URL>> updateAddress;
    Event::Subscription addressChanged;
    IconButton button;
    Badge badge;
    // Last, so that the request is cancelled and joined before anything it reports to goes.
    std::unique_ptr<JsonRequest> request;
};
} // namespace orbelane::music::ui
