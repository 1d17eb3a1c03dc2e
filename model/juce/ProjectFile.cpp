/*
 * Connects the song-file format to the file system for a Project through JUCE. Opening resolves
 * the path, loads and decodes the bytes, and parses them with read_song_file; only then is the
 * song replaced. Saving serialises the full song, with the optional editor state, and writes it
 * through a hidden temporary file that then replaces the target. Failures come back as
 * juce::Result with readable text, not as exceptions. start_new_project follows the save prompt
 * and resets the document's file and changed flag around the new song.
 */
#include "model/juce/ProjectFile.h"

#include "model/Query.h"
#include "model/SongFile.h"
#include "model/SongQueries.h"

#include <iostream>
#include <string>

namespace orbelane::music
{
namespace
{
// The byte count is passed explicitly, so exactly text.size() bytes are decoded.
juce::String from_utf8(const std::string& text)
{
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

// A relative path is taken from the working folder, as a shell would.
juce::File file_at(const juce::String& path)
{
    if (juce::File::isAbsolutePath(path))
        return juce::File(path);
    return juce::File::getCurrentWorkingDirectory().getChildFile(path);
}

// The file's text; JUCE tells UTF-8 and UTF-16 apart by their byte-order marks.
std::string load_text(const juce::String& path)
{
    // Every failure here throws SongFileError, so open_project_file reports them all through one
    // catch. An empty path, a folder and a missing file each get their own message.
    if (path.isEmpty())
        throw SongFileError("no project file given");
    const auto file = file_at(path);
    if (file.isDirectory())
        throw SongFileError(file.getFullPathName().toStdString() + " is a folder, not a project file");
    if (!file.existsAsFile())
        throw SongFileError("there is no file " + file.getFullPathName().toStdString());
    juce::MemoryBlock bytes;
    if (!file.loadFileAsData(bytes))
        throw SongFileError("cannot read " + file.getFullPathName().toStdString());
    // The decoded text is re-encoded as UTF-8 by toStdString before it reaches the parser.
    return juce::String::createStringFromData(bytes.getData(), static_cast<int>(bytes.getSize())).toStdString();
}

juce::Result write_through_temporary_file(const juce::File& target, const std::string& text)
{
    const auto name = target.getFullPathName();
    if (target.isDirectory())
        return juce::Result::fail(name + " is a folder, not a project file");
    // The temporary file sits next to the target. The inner block closes the stream before the
    // replace below is attempted.
    const juce::TemporaryFile temporary(target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out(temporary.getFile());
        if (out.failedToOpen())
            return juce::Result::fail("cannot write " + name + ": " + out.getStatus().getErrorMessage());
        // A failed write shows up only in the stream's status, which is checked after the flush.
        out.write(text.data(), text.size());
        out.flush();
        if (out.getStatus().failed())
            return juce::Result::fail("cannot write " + name + ": " + out.getStatus().getErrorMessage());
    }
    // This is the first point at which the old file is touched, so every earlier return leaves it
    // as it was.
    if (!temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail("cannot replace " + name);
    return juce::Result::ok();
}
} // namespace

juce::Result open_project_file(Project& project, nlohmann::json& uiState, const juce::String& path)
{
    SongFileContent content;
    try
    {
        // Parsing into a local first means a malformed file throws before the project is touched.
        content = read_song_file(load_text(path));
    }
    catch (const SongFileError& error)
    {
        std::cerr << error.what() << std::endl;
        return juce::Result::fail(from_utf8(error.what()));
    }
    // This runs only after a successful read. uiState is left alone when the file carries no
    // editor state.
    project.replaceSong(std::move(content.song));
    if (content.uiState)
        uiState = std::move(*content.uiState);
    return juce::Result::ok();
}

juce::Result save_project_file(Project& project, const juce::String& path, std::optional<nlohmann::json> uiState)
{
    if (path.isEmpty())
        return juce::Result::fail("no project file given");
    std::string text;
    try
    {
        // Any json exception raised while serialising becomes a failed result instead of escaping
        // to the caller.
        text = write_song_file(query<Song>(project.song, full_song{}), uiState);
    }
    catch (const nlohmann::json::exception& error)
    {
        // Text that is not UTF-8, say, in the editor state.
        return juce::Result::fail("cannot write the project: " + from_utf8(error.what()));
    }
    return write_through_temporary_file(file_at(path), text);
}

bool may_replace_document(juce::FileBasedDocument::SaveResult outcome)
{
    return outcome == juce::FileBasedDocument::savedOk;
}

Song new_project_song()
{
    return new_song(built_in_piano_instrument, FirstSection::oneEmpty);
}

void start_new_project(juce::FileBasedDocument& document, Project& project,
                       juce::FileBasedDocument::SaveResult outcome)
{
    if (!may_replace_document(outcome))
        return;
    // Forgetting the file marks the document changed.
    if (document.getFile() != juce::File())
        document.setFile({});
    project.replaceSong(new_project_song());
    if (document.hasChangedSinceSaved())
        document.setChangedFlag(false);
}
} // namespace orbelane::music
