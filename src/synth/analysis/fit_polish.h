#pragma once

#include "synth/explore/sound_explorer.h"

#include <functional>
#include <vector>

namespace ondulo {

/// The last step of a fit, on whole numbers: each row's amplitude and phase, and with `levels`
/// the columns' levels, moved by one where the sound the synthesis makes of it comes nearer
/// `original` (the file's samples of its first channel), a few times over, until no move does
/// or the made sound is `original`. `between` is called before each comparison (it may throw to
/// stop the polish, which leaves the sound part-way through a move). Returns the squared error
/// left.
double polish_fit(ExploredSound& sound, const std::vector<double>& original, bool levels = true,
                  const std::function<void()>& between = {});

} // namespace ondulo
