#pragma once

#include <QString>

namespace ondulo {

/// The Russian form of a word for `n` of it: `one` for 1, 21, 31 … (not 11), `few` for 2–4,
/// 22–24 … (not 12–14), `many` for the rest ("полутон", "полутона", "полутонов").
inline QString russian_plural(long long n, const QString& one, const QString& few,
                              const QString& many) {
    const long long tens = (n < 0 ? -n : n) % 100;
    const long long units = tens % 10;
    if (tens >= 11 && tens <= 14)
        return many;
    if (units == 1)
        return one;
    if (units >= 2 && units <= 4)
        return few;
    return many;
}

} // namespace ondulo
