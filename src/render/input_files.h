#pragma once

#include "picture/bitmap.h"
#include "settings/sample_settings.h"

#include <stdexcept>
#include <string>

namespace ondulo {

/// What is wrong with an input file, in the renderer's words ("is a folder", "is empty", "is
/// not a settings file: 3 bytes, a settings file has 512"), without its name, which the
/// caller puts first.
class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Why a file could not be opened for reading, from `open_input_file`'s errno, in those words
/// ("does not exist", "is a folder", "is not a file: a pipe or a device").
std::string input_refusal(int err);

/// The settings file `path` (the system's bytes, whatever their encoding). Throws InputError.
SampleSettings read_settings_file(const std::string& path);

/// The picture `path` (the system's bytes, whatever their encoding). Throws InputError.
Bitmap read_picture_file(const std::string& path);

} // namespace ondulo
