#pragma once

#include "render/render_options.h"

#include <ostream>

namespace ondulo {

/// --analyse: fits the sound file named, writes the settings file and the picture that make
/// it again (beside it, or as --write-settings and --write-picture name them), and reports how
/// near they come. Returns the exit status.
int run_analyse(const RenderOptions& args, std::ostream& out, std::ostream& err, bool showProgress);

} // namespace ondulo
