#pragma once

#include "synth/sound_plan.h"

#include <QString>

namespace ondulo {

/// The window's words for settings from which no sound can be made.
QString refusalText(const PlanRefusal& refusal);

} // namespace ondulo
