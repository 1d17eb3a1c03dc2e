#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace orbelane::music::track_plugins
{
// The frame of a juce::InterprocessConnection with its default magic number, so that the
// link speaks exactly what a JUCE peer writes: magic, payload length, payload; both
// integers little-endian.
inline constexpr std::uint32_t frameMagic = 0xf2b49e2cu;
inline constexpr int frameHeaderSize = 8;
// Link messages are small; a longer frame is taken as a broken or hostile peer.
inline constexpr std::uint32_t maxFramePayloadSize = 1u << 20;

// Header and payload in one block, so that one write puts the whole frame on the wire.
juce::MemoryBlock make_frame(std::string_view payload);

// The payload length announced by a header, or nothing when the magic is wrong or the
// length exceeds maxFramePayloadSize.
std::optional<std::uint32_t> payload_length(const std::uint8_t (&header)[frameHeaderSize]);
} // namespace orbelane::music::track_plugins
