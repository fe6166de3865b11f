#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace ondulo {

/// Receives the sample bytes of a sound, in order, in blocks of bounded size.
using SampleSink = std::function<void(const std::uint8_t* data, std::size_t size)>;

/// Called before node k (0..440) is worked on.
using NodeProgress = std::function<void(int node)>;

} // namespace ondulo
