#pragma once

#include <QLocale>
#include <QString>
#include <cstdint>

namespace ondulo {

/// The player's time display: the position in seconds with one decimal, the locale's decimal
/// separator, ASCII digits and no group separators ("5400.0", "5400,0", "5400٫0"; never
/// "5,400.0", "5 400,0" or "٥٤٠٠٫٠").
QString player_time_text(std::int64_t positionMs, const QLocale& locale = QLocale());

} // namespace ondulo
