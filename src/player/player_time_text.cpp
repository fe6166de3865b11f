#include "player/player_time_text.h"

namespace ondulo {

QString player_time_text(std::int64_t positionMs, QLocale locale) {
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(static_cast<double>(positionMs) / 1000, 'f', 1);
}

} // namespace ondulo
