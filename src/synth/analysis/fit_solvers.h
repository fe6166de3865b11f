#pragma once

#include "synth/analysis/fit_model.h"

#include <vector>

namespace ondulo {

/// The least-squares steps of the fit, each solving one half of the model with the other held.
/// `x` is the sound, at least `model.frames()` long.

/// The rows' c and d that bring `model` nearest to `x` with its envelope `envelope` held. With
/// `glide` > 0, the rows' frequencies move too, by a Gauss-Newton step damped by `glide` (a
/// frequency's change is then no longer whole, and the step is not checked).
void solve_rows(const std::vector<double>& x, const std::vector<double>& envelope, FitModel& model,
                double glide = 0);

/// The nodes that bring `model` nearest to `x` with its rows (their sum `carrier`) held; none
/// below 0. Then the nodes are scaled to a highest of 1 and the rows the other way; returns the
/// factor the rows were scaled by.
double solve_envelope(const std::vector<double>& x, const std::vector<double>& carrier,
                      FitModel& model);

/// How much of `residual`'s energy one more row at `frequency`, under `envelope`, would take.
double row_gain(const std::vector<double>& residual, const std::vector<double>& envelope,
                double frequency, std::int32_t rate);

} // namespace ondulo
