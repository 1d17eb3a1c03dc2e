#include "../SongReaderExercise.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// libFuzzer's entry: any bytes as a project file. A text that holds no song must be refused
// with a SongFileError; anything else that escapes, and every sanitizer report, is a find.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    orbelane::music::testing::exercise_song_reader(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
