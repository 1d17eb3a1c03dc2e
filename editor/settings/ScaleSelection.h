#pragma once

#include "model/Observable.h"
#include "model/Scales.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace orbelane::music::ui
{
// The key call-out's content: the twelve keys beside the nine modes. Every click changes the
// edited key and hands it to the callback at once; the call-out stays open.
class ScaleSelection : public juce::Component
{
public:
    ScaleSelection(std::optional<Scale> songKey, std::function<void(Scale)> onChosen);

    void resized() override;
    void paint(juce::Graphics& g) override;

    class KeysList : public juce::ListBoxModel
    {
    public:
        explicit KeysList(Observable<std::optional<Scale>>& edited) : edited(&edited) {}
        int getNumRows() override;
        void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
        void listBoxItemClicked(int row, const juce::MouseEvent&) override;

    private:
        Observable<std::optional<Scale>>* edited;
    };

    class ModesList : public juce::ListBoxModel
    {
    public:
        explicit ModesList(Observable<std::optional<Scale>>& edited) : edited(&edited) {}
        int getNumRows() override;
        void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
        void listBoxItemClicked(int row, const juce::MouseEvent&) override;

    private:
        Observable<std::optional<Scale>>* edited;
    };

private:
    Observable<std::optional<Scale>> edited;
    std::function<void(Scale)> onChosen;
    KeysList keysModel{edited};
    ModesList modesModel{edited};
    juce::ListBox keys{{}, &keysModel};
    juce::ListBox modes{{}, &modesModel};
};
} // namespace orbelane::music::ui
