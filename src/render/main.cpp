#include "fileio/safe_file_writer.h"
#include "render/render_command.h"

#include <csignal>
#include <iostream>
#include <unistd.h>

namespace {

// Stopped from outside, the render leaves no partial file: an unnamed temporary file vanishes
// by itself, a named stand-in is removed here. Then the signal ends the process as it would
// have, so the shell sees 128 + its number.
extern "C" void stopRendering(int signal) {
    ondulo::remove_pending_temporary_file();
    ondulo::end_progress_line_on_signal();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

int main(int argc, char* argv[]) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal, stopRendering);
    return ondulo::run_render(argc, argv, std::cout, std::cerr, ::isatty(STDERR_FILENO) != 0);
}
