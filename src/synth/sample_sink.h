#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace ondulo {

/// Receives the sample bytes of a sound, in order, in blocks of bounded size.
using SampleSink = std::function<void(const std::uint8_t* data, std::size_t size)>;

/// Receives a sound's samples as 32-bit values, each sample in the high bits (8-bit samples
/// centred on 0), channels interleaved, in order, in blocks of bounded size.
using WideSampleSink = std::function<void(const std::int32_t* samples, std::size_t count)>;

/// Called before node k (0..440) is worked on.
using NodeProgress = std::function<void(int node)>;

} // namespace ondulo
