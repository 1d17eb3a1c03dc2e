/*
 * Builds the name-and-colour panel for a fixed set of section paths and remembers the ids of the
 * sections found there when it opened. Each colour click or name edit goes through
 * applyToSameSections. That method checks the ids again and closes the panel if they changed;
 * otherwise it applies the command through one gesture, created on first use. Project
 * notifications that the panel did not cause itself, told apart by the applying flag, run the same
 * id check and refresh the shown name.
 */
#include "views/song/SectionSettings.h"

#include "toolkit/Colours.h"
#include "model/Query.h"
#include "model/SectionCommands.h"
#include "model/SectionQueries.h"
#include "model/SectionTree.h"

#include <algorithm>
#include <stdexcept>

namespace orbelane::music::ui
{
namespace
{
constexpr int margin = 20;
constexpr int editor_height = 22;
constexpr int row_gap = 10;
constexpr int button_size = 40;
constexpr int button_gap = 10;
} // namespace

std::optional<std::vector<std::uint32_t>> section_ids_at(const Project& project, const std::set<Path>& paths)
{
    std::optional<std::vector<std::uint32_t>> ids;
    project.song.read([&](const Song& song) {
        bool valid = false;
        // The ids are collected only when every path names a section; otherwise ids stays empty,
        // and callers take that as "not the same sections".
        section_paths_valid{paths}(song, valid);
        if (!valid)
            return;
        ids.emplace();
        for (const auto& path : paths)
            ids->push_back(section_at(path, song.sections).id);
    });
    return ids;
}

SectionSettings::SectionSettings(std::set<Path> paths_, Project& project_)
    : project(project_), paths(std::move(paths_)), sectionIds(section_ids_at(project, paths))
{
    setWantsKeyboardFocus(true);
    for (std::size_t i = 0; i < colourButtons.size(); ++i)
    {
        const auto& colour = section_colour_table[i];
        colourButtons[i].setColour(juce::TextButton::buttonColourId, to_juce_colour(colour));
        colourButtons[i].onClick = [this, colour] { applyColour(colour); };
        addAndMakeVisible(colourButtons[i]);
    }
    nameEditor.onEdit = [this] { applyName(); };
    addAndMakeVisible(nameEditor);
    // A name is shown only for a single valid section; with several sections the field is left as
    // constructed.
    if (paths.size() == 1 && sectionIds)
        nameEditor.setText(juce::String::fromUTF8(query<std::string>(project.song, section_name{*paths.begin()}).c_str()),
                           juce::dontSendNotification);
    // Changes made by the panel's own apply come back through this notification too; the applying
    // flag keeps them from being handled as outside edits.
    projectChanged = project.changed.subscribe([this] {
        if (!applying)
            songChangedElsewhere();
    });
    // Once the call-out shows, typing goes into the name at once.
    juce::MessageManager::callAsync(guard.wrap([this] {
        // The check skips the focus grab when the panel is no longer on screen by the time the
        // queued call runs.
        if (nameEditor.isShowing())
            nameEditor.grabKeyboardFocus();
    }));
    setSize(width, height);
}

void SectionSettings::songChangedElsewhere()
{
    // The ids are compared in path order, so two sections that swap places also close the panel.
    if (!sectionIds || section_ids_at(project, paths) != sectionIds)
    {
        close();
        return;
    }
    if (paths.size() != 1)
        return;
    const auto name = juce::String::fromUTF8(query<std::string>(project.song, section_name{*paths.begin()}).c_str());
    if (name != nameEditor.getText())
        nameEditor.setText(name, juce::dontSendNotification);
}

void SectionSettings::resized()
{
    // Layout at the default 280 by 112: w = 240, h = 72, e = 22, so the button row starts at y =
    // 20 + 22 + 10 = 52.
    const auto w = std::max(0, getWidth() - 2 * margin);
    const auto h = std::max(0, getHeight() - 2 * margin);
    const auto e = std::min(h, editor_height);
    nameEditor.setBounds(margin, margin, w, e);

    const auto y = margin + e + std::min(h - e, row_gap);
    auto x = margin;
    auto remaining = w;
    for (auto& button : colourButtons)
    {
        // Each button and gap is clamped to the width left. At w = 240, five 40 px buttons with 10
        // px gaps fit exactly, and any further button gets zero width.
        const auto b = std::min(remaining, button_size);
        button.setBounds(x, y, b, button_size);
        remaining -= b;
        const auto g = std::min(remaining, button_gap);
        remaining -= g;
        x += b + g;
    }
}

void SectionSettings::applyColour(const Color& colour)
{
    applyToSameSections(set_section_colors{colour, paths});
}

void SectionSettings::applyName()
{
    applyToSameSections(set_section_names{nameEditor.getText().toStdString(), paths});
}

void SectionSettings::applyToSameSections(CommandHistory::SongCommand command)
{
    if (!sectionIds || section_ids_at(project, paths) != sectionIds)
    {
        close();
        return;
    }
    // Another edit in between (an undo, say) starts a step of its own: the panel's changes never
    // merge into a step they do not belong to.
    if (!gesture || gesture->hasEnded())
        gesture = std::make_unique<Gesture>(project);
    // The setter raises applying only for the duration of this apply, so a change notification
    // fired inside it is not mistaken for an edit from elsewhere.
    const juce::ScopedValueSetter<bool> ownEdit(applying, true);
    gesture->apply(std::move(command));
    committed = true;
}

void SectionSettings::close()
{
    // The panel closes by dismissing its enclosing call-out box; outside one, nothing happens.
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}
} // namespace orbelane::music::ui
