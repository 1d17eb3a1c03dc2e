/*
 * Writes and checks the Track link's 8-byte frame header. make_frame puts the magic and the
 * payload length before the payload in one block, and payload_length checks a received header
 * before its payload is read.
 */
#include "engine/link/Frame.h"

namespace orbelane::music::track_plugins
{
namespace
{
void write_little_endian(std::uint32_t value, std::uint8_t* destination)
{
    // Byte i holds bits 8i to 8i+7, lowest first: length 300 (0x12C) becomes 2C 01 00 00.
    for (int i = 0; i < 4; ++i)
        destination[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
} // namespace

juce::MemoryBlock make_frame(std::string_view payload)
{
    juce::MemoryBlock frame(frameHeaderSize + payload.size());
    auto* bytes = static_cast<std::uint8_t*>(frame.getData());
    write_little_endian(frameMagic, bytes);
    write_little_endian(static_cast<std::uint32_t>(payload.size()), bytes + 4);
    // The payload starts right after the header, at byte 8.
    frame.copyFrom(payload.data(), frameHeaderSize, payload.size());
    return frame;
}

std::optional<std::uint32_t> payload_length(const std::uint8_t (&header)[frameHeaderSize])
{
    if (juce::ByteOrder::littleEndianInt(header) != frameMagic)
        return std::nullopt;
    const auto length = juce::ByteOrder::littleEndianInt(header + 4);
    if (length > maxFramePayloadSize)
        return std::nullopt;
    return length;
}
} // namespace orbelane::music::track_plugins
