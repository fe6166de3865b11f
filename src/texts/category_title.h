#pragma once

#include "synth/explore/sound_category.h"

#include <QCoreApplication>
#include <QString>

namespace ondulo {

/// A category's name in the window's language («Колокол», "Bell").
inline QString category_title_text(SoundCategory category) {
    // The core's names are whole string literals: their data ends with a zero.
    return QCoreApplication::translate("ondulo::SoundCategory", category_title(category).data());
}

} // namespace ondulo
