// What placing one queued MIDI message into the audio block costs.

#include "engine/MidiOutputQueue.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace orbelane::music
{
namespace
{
constexpr int blockSize = 512;
constexpr double sampleRate = 48000.0;

// A block's worth of messages, a third of them late, a third due in the block and a third
// after it, drained from the queue as the audio callback does. Only the drain is timed.
void BM_DrainIntoBlock(benchmark::State& state)
{
    const auto messagesPerBlock = static_cast<int>(state.range(0));
    const auto block = BlockWindow::endingAt(1'000'000.0, blockSize, sampleRate);
    const auto blockMs = block.endMs - block.startMs;
    const auto later = BlockWindow::endingAt(block.endMs + 2 * blockMs, blockSize, sampleRate);
    MidiOutputQueue queue;
    juce::MidiBuffer midiOut;
    midiOut.ensureSize(static_cast<std::size_t>(messagesPerBlock) * 16);
    for (auto _ : state)
    {
        midiOut.clear();
        for (auto i = 0; i < messagesPerBlock; ++i)
        {
            const auto timeMs = block.startMs - blockMs + 3.0 * blockMs * i / messagesPerBlock;
            queue.push(juce::MidiMessage::noteOn(1, 36 + i % 48, 0.8f).withTimeStamp(timeMs));
        }
        const auto start = std::chrono::steady_clock::now();
        queue.drainIntoBlock(midiOut, block);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(midiOut.data.getRawDataPointer());
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        queue.drainIntoBlock(midiOut, later);
    }
    state.SetItemsProcessed(state.iterations() * messagesPerBlock);
}
BENCHMARK(BM_DrainIntoBlock)->Arg(16)->Arg(256)->UseManualTime();

// The rule alone, for one message into an empty block.
void BM_PlaceInBlock(benchmark::State& state)
{
    const auto block = BlockWindow::endingAt(1'000'000.0, blockSize, sampleRate);
    const auto message = juce::MidiMessage::noteOn(1, 60, 0.8f).withTimeStamp(block.startMs + 4.321);
    juce::MidiBuffer midiOut;
    midiOut.ensureSize(64);
    for (auto _ : state)
    {
        midiOut.clear();
        benchmark::DoNotOptimize(MidiOutputQueue::placeInBlock(message, midiOut, block));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlaceInBlock);
} // namespace
} // namespace orbelane::music
