#include "player/player_time_text.h"

namespace ondulo {

QString player_time_text(std::int64_t positionMs, const QLocale& locale) {
    // Only the separator is the locale's: the digits stay those of "%2.1f", whatever digits
    // the locale writes its own numbers in.
    return QString::number(static_cast<double>(positionMs) / 1000, 'f', 1)
        .replace(QLatin1Char('.'), locale.decimalPoint());
}

} // namespace ondulo
