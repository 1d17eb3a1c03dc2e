/*
 * Reads a fixture song from the JSON folder that TESSARO_GUI_FIXTURE_SONGS names, and wraps it in
 * a fresh project.
 */
#include "tests/support/gui/FixtureSongs.h"

#include "model/SongJson.h"

#include <fstream>
#include <stdexcept>

namespace orbelane::gui_test
{
music::Song fixture_song(const std::string& name)
{
    const auto path = std::string{TESSARO_GUI_FIXTURE_SONGS} + "/" + name + ".json";
    std::ifstream file{path};
    if (!file)
        throw std::runtime_error("no fixture song " + path);
    // A file that opens but is not valid JSON or not a song throws nlohmann's own exception, not
    // runtime_error.
    return nlohmann::json::parse(file).get<music::Song>();
}

std::unique_ptr<music::Project> fixture_project(const std::string& name)
{
    auto project = std::make_unique<music::Project>();
    project->replaceSong(fixture_song(name));
    return project;
}
} // namespace orbelane::gui_test
