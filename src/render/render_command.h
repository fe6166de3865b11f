#pragma once

#include <iosfwd>

namespace ondulo {

/// The command-line renderer: `ondulo-render [OPTION...] PICTURE.bmp...` (see its --help).
/// Writes each picture's sound: as WAV, the same bytes that the window's Start writes for the
/// same picture and settings; or FLAC, AIFF, Ogg Vorbis, Ogg Opus or MP3 through libsndfile.
/// Returns the exit code: 0 success, 1 a failure, 2 usage error.
int run_render(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
               bool showProgress);

/// Ends an open progress line with a newline, so that the shell's prompt starts on a fresh
/// line. Async-signal-safe: for handlers of signals that end the program.
void end_progress_line_on_signal() noexcept;

} // namespace ondulo
