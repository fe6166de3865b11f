#pragma once

#include <iosfwd>

namespace ondulo {

/// The command-line renderer: `ondulo-render [--settings FILE.set] [--output FILE.wav]
/// PICTURE`. Writes the same bytes that the window's Start writes for the same picture and
/// settings. Returns the exit code: 0 success, 1 failure, 2 usage error.
int run_render(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool showProgress);

} // namespace ondulo
