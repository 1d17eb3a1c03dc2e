/*
 * Lets the user pick a key and a mode for the song. The edited observable holds the scale being
 * edited. Both list models keep a pointer to it: they read it to highlight rows and write it on
 * each click. Its subscriber repaints both lists and passes every non-empty value to onChosen.
 * edited is declared before the models, so it exists before they take its address.
 */
#include "editor/settings/ScaleSelection.h"

#include "model/KeySpelling.h"

namespace orbelane::music::ui
{
namespace
{
constexpr int keyCount = 12;

void paint_row(juce::Graphics& g, const std::string& text, bool highlighted, int width, int height)
{
    if (highlighted)
        g.fillAll(juce::Colour(0xff2b428a));
    g.setColour(juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::Label::textColourId));
    // The text is 70 % of the row height.
    g.setFont(juce::Font(0.7f * static_cast<float>(height)));
    g.drawText(juce::String::fromUTF8(text.c_str()), 5, 0, width, height,
               juce::Justification::centredLeft, true);
}

const ScaleType& edited_type(const std::optional<Scale>& edited)
{
    // With no key yet, a clicked root takes C major's type.
    return edited ? edited->type : c_major.type;
}
} // namespace

ScaleSelection::ScaleSelection(std::optional<Scale> songKey, std::function<void(Scale)> chosen)
    : edited(std::move(songKey)), onChosen(std::move(chosen))
{
    // A list box reads its model's rows only when told to.
    for (auto* list : {&keys, &modes})
    {
        list->updateContent();
        addAndMakeVisible(*list);
    }
    edited.subscribePermanently([this] {
        repaint();
        keys.repaint();
        modes.repaint();
        // Only a set scale is reported; the lists' clicks always set one.
        if (edited.get())
            onChosen(*edited.get());
    });
}

void ScaleSelection::resized()
{
    keys.setBounds(20, 20, 50, getHeight() - 40);
    modes.setBounds(70, 20, getWidth() - 90, getHeight() - 40);
}

void ScaleSelection::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff0c1649));
}

int ScaleSelection::KeysList::getNumRows()
{
    return keyCount;
}

void ScaleSelection::KeysList::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool)
{
    // The modulo keeps a non-negative row within the twelve keys.
    const auto key = row % keyCount;
    const auto& current = edited->get();
    const Scale scale{key, edited_type(current)};
    // The key is named in the current mode's type, so the spelling follows the chosen mode.
    paint_row(g, with_accidental_symbols(key_name(scale)), current && current->root == key, width, height);
}

void ScaleSelection::KeysList::listBoxItemClicked(int row, const juce::MouseEvent&)
{
    edited->set(Scale{row % keyCount, edited_type(edited->get())});
}

int ScaleSelection::ModesList::getNumRows()
{
    return static_cast<int>(scale_types.size());
}

void ScaleSelection::ModesList::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool)
{
    // Rows outside the mode list would index past scale_types.
    if (row < 0 || row >= getNumRows())
        return;
    const auto& type = scale_types[static_cast<std::size_t>(row)];
    const auto& current = edited->get();
    paint_row(g, type.name, current && current->type == type, width, height);
}

void ScaleSelection::ModesList::listBoxItemClicked(int row, const juce::MouseEvent&)
{
    if (row < 0 || row >= getNumRows())
        return;
    // With no key yet, a clicked mode takes C major's root.
    const auto root = edited->get() ? edited->get()->root : c_major.root;
    edited->set(Scale{root, scale_types[static_cast<std::size_t>(row)]});
}
} // namespace orbelane::music::ui
