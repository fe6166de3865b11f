#include "fileio/safe_file_writer.h"
#include "render/descriptor_streambuf.h"
#include "render/render_command.h"

#include <csignal>
#include <cstring>
#include <iostream>
#include <ostream>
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
    // What goes to standard output has to arrive: a report lost on a full disk or a closed
    // pipe is a failure, as the coreutils hold it.
    ondulo::DescriptorStreambuf buffer(STDOUT_FILENO);
    std::ostream out(&buffer);
    int status = ondulo::run_render(argc, argv, out, std::cerr, ::isatty(STDERR_FILENO) != 0);
    out.flush();
    if (buffer.error() != 0) {
        std::cerr << "ondulo-render: standard output: write error: "
                  << std::strerror(buffer.error()) << "\n";
        status = status == 0 ? 1 : status;
    }
    return status;
}
