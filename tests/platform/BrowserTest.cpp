/*
 * Checks open_in_browser against a fake xdg-open that the fixture puts first on PATH. Each test
 * calls open_in_browser, then reads back the record the fake appends to, polling because the
 * record may not be written yet when the call returns. One address adds two record lines, the
 * count and then the address. Members are built in declaration order, so the scratch folder exists
 * before the record path and the opener are made. They are destroyed in reverse order, so both
 * variables are restored before the folder goes.
 */
#include "platform/Browser.h"
#include "tests/platform/ScopedEnvironment.h"
#include "tests/platform/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace orbelane::platform
{
namespace
{
using testing::ScopedEnvironment;
using testing::ScratchFolder;

// Puts a stand-in xdg-open first on the PATH that appends its argument count and arguments,
// one a line, to a record file.
class BrowserTest : public ::testing::Test
{
protected:
    // The C++ escapes leave the shell to see $# and "$@", and the quoting keeps each argument
    // whole. Returns the script's folder put before the current PATH, or before /usr/bin:/bin when
    // PATH is unset.
    juce::String path_with_fake_opener() const
    {
        const auto opener = scratch.file_named("bin/xdg-open",
                                               "#!/bin/sh\n"
                                               "{ printf '%s\\n' \"$#\"; printf '%s\\n' \"$@\"; } >> \"$OPENER_RECORD\"\n");
        // Without the execute bits, the lookup on PATH would pass over the script.
        chmod(opener.getFullPathName().toRawUTF8(), 0755);
        return opener.getParentDirectory().getFullPathName() + ":"
               + juce::SystemStats::getEnvironmentVariable("PATH", "/usr/bin:/bin");
    }

    // The record once it has at least lineCount lines; what it has after ten seconds otherwise.
    std::string wait_for_record(int lineCount) const
    {
        juce::StringArray lines;
        // Polls every 20 ms, for at most 500 rounds. Blank lines are dropped so that a trailing
        // newline is not counted.
        for (int waitedMs = 0; waitedMs < 10000; waitedMs += 20)
        {
            lines.clear();
            lines.addLines(record.loadFileAsString());
            lines.removeEmptyStrings();
            if (lines.size() >= lineCount)
                break;
            juce::Thread::sleep(20);
        }
        return lines.joinIntoString("\n").toStdString();
    }

    ScratchFolder scratch;
    juce::File record = scratch.path().getChildFile("record");
    // path_with_fake_opener runs while the members are built, so it relies on scratch being
    // declared above this line.
    ScopedEnvironment path{"PATH", path_with_fake_opener().toStdString()};
    ScopedEnvironment recordVariable{"OPENER_RECORD", record.getFullPathName().toStdString()};
};

TEST_F(BrowserTest, HandsAWebAddressToXdgOpenAsOneArgumentUntouchedByAnyShell)
{
    // If any shell parsed this address, the record would split it at the space or the quotes, or
    // the touch would make pwned in the working directory.
    const juce::String address = "https://example.com/a b?q=1&r=$(touch pwned);`id`|'\"<>*";

    EXPECT_TRUE(open_in_browser(address));
    EXPECT_EQ(wait_for_record(2), juce::StringArray("1", address).joinIntoString("\n").toStdString());

    // An upper-case scheme is accepted. The record now holds four lines: the first address's two,
    // then this one's two.
    EXPECT_TRUE(open_in_browser("HTTP://EXAMPLE.COM/"));
    EXPECT_EQ(wait_for_record(4), juce::StringArray("1", address, "1", "HTTP://EXAMPLE.COM/").joinIntoString("\n").toStdString());
    EXPECT_FALSE(juce::File::getCurrentWorkingDirectory().getChildFile("pwned").exists());
}

TEST_F(BrowserTest, RefusesAddressesThatAreNotHttpOrHttps)
{
    // Covers other schemes, a bare path, an option-like word, the empty string, a leading space
    // and a scheme that only starts with https.
    for (const auto* address : {"file:///etc/passwd", "/usr/share/applications/x.desktop", "--help",
                                "javascript:alert(1)", "", "ftp://example.com/", " https://example.com/",
                                "httpsx://example.com/"})
    {
        SCOPED_TRACE(address);
        EXPECT_FALSE(open_in_browser(address));
    }
    // The address opened last must be the only one the opener ever saw.
    ASSERT_TRUE(open_in_browser("https://example.com/"));
    // Exactly two lines: had any refused address reached the opener, its lines would come first.
    EXPECT_EQ(wait_for_record(2), juce::StringArray("1", "https://example.com/").joinIntoString("\n").toStdString());
}
} // namespace
} // namespace orbelane::platform
