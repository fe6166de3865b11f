#pragma once

#include "settings/sample_settings.h"

#include <array>
#include <cstdint>
#include <string>

namespace ondulo {

/// A settings file: 128 little-endian signed 32-bit integers, 512 bytes, no header.
/// `SampleRate` is stored four times and the ten harmonic rows three times over.
constexpr std::size_t kSettingsFileSize = 512;

/// The 512 bytes that represent `settings`.
std::array<std::uint8_t, kSettingsFileSize> encode_settings(const SampleSettings& settings);

/// The settings that the 512 bytes `bytes` represent (the inverse of `encode_settings`).
SampleSettings decode_settings(const std::array<std::uint8_t, kSettingsFileSize>& bytes);

/// Writes `settings` to `path`, replacing the file only once it is complete.
/// Throws `FileError`.
void SaveSampleSettings(const SampleSettings& settings, const std::string& path);

/// Reads `path` into `settings`, field by field in file order, so that each field keeps its
/// last occurrence. Only the first 512 bytes count. A shorter file sets the fields it holds
/// and then throws `FileError` "Read beyond end of file"; any other failure throws too.
void LoadSampleSettings(SampleSettings& settings, const std::string& path);

} // namespace ondulo
