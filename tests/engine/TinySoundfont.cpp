/*
 * Builds a minimal SoundFont 2 file in memory and writes it to disk, for tests that need a real
 * instrument to load. Bytes appends little-endian integers, fixed-width zero-padded text and RIFF
 * chunks. info, samples and presets each build the body of one LIST, and write_tiny_soundfont
 * wraps the three in a RIFF sfbk form. Every pdta table ends with the terminal record the format
 * requires, and the bag and generator indices in presets point into those tables, so adding a
 * record means shifting the indices that follow it.
 */
#include "tests/engine/TinySoundfont.h"

#include <cstdint>
#include <string>

namespace orbelane::music::testing
{
namespace
{
constexpr int sampleFrames = 200;
// SoundFont 2 wants at least 46 zero samples after each sample.
constexpr int sampleGuard = 46;
// Generator operators from the SoundFont 2 generator enumeration: instrument is used in a preset
// zone, sampleModes and sampleID in an instrument zone.
constexpr std::uint16_t generatorInstrument = 41;
constexpr std::uint16_t generatorSampleModes = 54;
constexpr std::uint16_t generatorSampleId = 53;
constexpr std::uint16_t loopContinuously = 1;
constexpr std::uint16_t monoSample = 1;

// Little-endian fields and chunks, as RIFF has them.
class Bytes
{
public:
    Bytes& u8(std::uint8_t value)
    {
        data.append(&value, 1);
        return *this;
    }
    // Low byte first: u16(0x1234) appends 0x34 then 0x12, and u32 likewise writes its low half
    // first.
    Bytes& u16(std::uint16_t value) { return u8(value & 0xff).u8(value >> 8); }
    Bytes& u32(std::uint32_t value) { return u16(value & 0xffff).u16(value >> 16); }
    // Truncates or zero-pads to exactly size bytes, so text("Tiny", 6) appends the four letters
    // and two zeros.
    Bytes& text(const std::string& value, std::size_t size)
    {
        for (std::size_t i = 0; i < size; ++i)
            u8(i < value.size() ? static_cast<std::uint8_t>(value[i]) : 0);
        return *this;
    }
    // The header is the 4-byte id and the body's byte count. No pad byte is added, and every body
    // built here has an even size.
    Bytes& chunk(const char* id, const Bytes& body)
    {
        text(id, 4).u32(static_cast<std::uint32_t>(body.data.getSize()));
        data.append(body.data.getData(), body.data.getSize());
        return *this;
    }
    Bytes& list(const char* kind, const Bytes& body) { return chunk("LIST", Bytes{}.text(kind, 4).append(body)); }
    Bytes& append(const Bytes& other)
    {
        data.append(other.data.getData(), other.data.getSize());
        return *this;
    }

    juce::MemoryBlock data;
};

Bytes info()
{
    return Bytes{}
        .chunk("ifil", Bytes{}.u16(2).u16(1))
        .chunk("isng", Bytes{}.text("EMU8000", 8))
        .chunk("INAM", Bytes{}.text("Tiny", 6));
}

Bytes samples()
{
    // The wave flips sign every 20 samples, so 200 frames hold five 40-sample periods; the cast
    // stores -12000 as its 16-bit two's complement.
    Bytes smpl;
    for (int i = 0; i < sampleFrames; ++i)
        smpl.u16(static_cast<std::uint16_t>((i / 20) % 2 == 0 ? 12000 : -12000));
    for (int i = 0; i < sampleGuard; ++i)
        smpl.u16(0);
    return Bytes{}.chunk("smpl", smpl);
}

// A bag record holds the index of its first generator, then of its first modulator, which is 0
// throughout because no modulators exist.
Bytes bag(std::uint16_t generator) { return Bytes{}.u16(generator).u16(0); }
Bytes generator(std::uint16_t oper, std::uint16_t amount) { return Bytes{}.u16(oper).u16(amount); }

Bytes preset_header(const std::string& name, int program, std::uint16_t bagIndex)
{
    // A 38-byte preset record: name, preset number, bank 0, first bag, then three zero dwords.
    return Bytes{}.text(name, 20).u16(static_cast<std::uint16_t>(program)).u16(0).u16(bagIndex).u32(0).u32(0).u32(0);
}

Bytes sample_header(const std::string& name, std::uint32_t end, std::uint8_t pitch, std::uint16_t type)
{
    // The terminal EOS record passes end 0 and gets all zeros, which also keeps end - 20 from
    // wrapping. For end 200 the loop runs from 20 to 180 at 44100 Hz.
    const auto rate = end == 0 ? 0u : 44100u;
    const auto loopStart = end == 0 ? 0u : 20u;
    const auto loopEnd = end == 0 ? 0u : end - 20u;
    return Bytes{}.text(name, 20).u32(0).u32(end).u32(loopStart).u32(loopEnd).u32(rate).u8(pitch).u8(0).u16(0).u16(type);
}

Bytes presets(int program)
{
    // Bag 0 of the preset owns pgen entry 0 (instrument 0), and the terminal EOP bag 1 marks where
    // that list stops. ibag's terminal index 2 does the same for the two igen entries. No keyRange
    // generator is given, so the zone spans every key.
    return Bytes{}
        .chunk("phdr", Bytes{}.append(preset_header("Tiny", program, 0)).append(preset_header("EOP", 0, 1)))
        .chunk("pbag", Bytes{}.append(bag(0)).append(bag(1)))
        .chunk("pmod", Bytes{}.text("", 10))
        .chunk("pgen", Bytes{}.append(generator(generatorInstrument, 0)).append(generator(0, 0)))
        .chunk("inst", Bytes{}.text("Square", 20).u16(0).text("EOI", 20).u16(1))
        .chunk("ibag", Bytes{}.append(bag(0)).append(bag(2)))
        .chunk("imod", Bytes{}.text("", 10))
        .chunk("igen", Bytes{}
                           .append(generator(generatorSampleModes, loopContinuously))
                           .append(generator(generatorSampleId, 0))
                           .append(generator(0, 0)))
        .chunk("shdr", Bytes{}.append(sample_header("Square", sampleFrames, 60, monoSample)).append(sample_header("EOS", 0, 0, 0)));
}
} // namespace

void write_tiny_soundfont(const juce::File& file, int program)
{
    // The sfbk form type comes first, then the INFO, sdta and pdta lists in the order the format
    // lays them out.
    const auto body = Bytes{}.text("sfbk", 4).list("INFO", info()).list("sdta", samples()).list("pdta", presets(program));
    const auto riff = Bytes{}.chunk("RIFF", body);
    file.replaceWithData(riff.data.getData(), riff.data.getSize());
}
} // namespace orbelane::music::testing
