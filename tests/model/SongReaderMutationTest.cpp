#include "SongJsonFixtures.h"
#include "SongReaderExercise.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>

namespace orbelane::music
{
namespace
{
// Small random damage to a valid project file: most of it stays JSON, some of it stays a
// song with odd values. A fixed seed keeps every run the same.
class Mutator
{
public:
    explicit Mutator(unsigned seed) : random(seed) {}

    std::string mutate(std::string text)
    {
        for (auto count = pick(1, 3); count > 0 && !text.empty(); --count)
            mutateOnce(text);
        return text;
    }

private:
    void mutateOnce(std::string& text)
    {
        const auto at = pick(0, text.size() - 1);
        // Numbers are replaced most often: those files stay JSON and reach the song reader.
        switch (pick(0, 7))
        {
        case 0:
            text[at] = static_cast<char>(pick(0, 255));
            break;
        case 1:
            text.erase(at, pick(1, 40));
            break;
        case 2:
            text.insert(pick(0, text.size()), text.substr(at, pick(1, 200)));
            break;
        case 3:
            text.insert(at, 1, "[]{},:\"0-.e"[pick(0, 10)]);
            break;
        case 4:
            text.resize(at);
            break;
        default:
            replaceNumber(text, at);
        }
    }

    // The number at or after the position becomes one of the awkward values.
    void replaceNumber(std::string& text, std::size_t from)
    {
        static const std::array<const char*, 16> numbers{"-1",   "0",      "-0.0",       "1e308",      "1e400",
                                                         "4294967296", "18446744073709551616", "2147483648",
                                                         "0.5",  "127",    "128",        "65536",      "1e-320",
                                                         "256",  "106048020.5", "-9223372036854775809"};
        const auto start = text.find_first_of("-0123456789", from);
        if (start == std::string::npos)
            return;
        const auto end = text.find_first_not_of("-+.0123456789eE", start);
        text.replace(start, end - start, numbers[pick(0, numbers.size() - 1)]);
    }

    std::size_t pick(std::size_t low, std::size_t high)
    {
        return std::uniform_int_distribution<std::size_t>(low, high)(random);
    }

    std::mt19937 random;
};

TEST(SongReader, SurvivesThousandsOfDamagedProjectFiles)
{
    const std::array<std::string, 3> seeds{
        testing::nested_fixture_text, testing::default_song_text,
        testing::nested_fixture_text.substr(0, testing::nested_fixture_text.size() - 1)
            + R"(,"ui_state":{"editor":{"frame":[1.5,2,{"x":null}]},"window_bounds":[0,0,800,600]}})"};
    Mutator mutator{20260101};
    int songs = 0;
    int refused = 0;
    for (int round = 0; round < 4000; ++round)
    {
        const auto text = mutator.mutate(seeds[round % seeds.size()]);
        (testing::exercise_song_reader(text) ? songs : refused) += 1;
    }
    // Both roads were taken often enough to mean something.
    EXPECT_GT(songs, 200);
    EXPECT_GT(refused, 200);
}
} // namespace
} // namespace orbelane::music
