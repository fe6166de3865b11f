/*
 * Ties each category to its key and its title in one constant table, which the lookups scan from
 * the top: by category for either name, by key for the way back.
 */
#include "synth/explore/sound_category.h"

// The window's names, marked for its catalogues (this library has no Qt; the window
// translates them).
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, text) text
#endif

namespace ondulo {

namespace {

struct Names {
    SoundCategory category;
    std::string_view key;
    std::string_view title;
};

// Each category needs a row here, or names() answers with Bell's. The texts are literals, so the
// views handed out stay valid for the whole run.
constexpr Names kNames[] = {
    {SoundCategory::Bell, "bell", QT_TRANSLATE_NOOP("ondulo::SoundCategory", "Колокол")},
    {SoundCategory::Pluck, "pluck", QT_TRANSLATE_NOOP("ondulo::SoundCategory", "Щипок")},
    {SoundCategory::Blip, "blip", QT_TRANSLATE_NOOP("ondulo::SoundCategory", "Сигнал")},
    {SoundCategory::Laser, "laser", QT_TRANSLATE_NOOP("ondulo::SoundCategory", "Лазер")},
    {SoundCategory::Swell, "swell", QT_TRANSLATE_NOOP("ondulo::SoundCategory", "Нарастание")},
    {SoundCategory::Hit, "hit", QT_TRANSLATE_NOOP("ondulo::SoundCategory", "Удар")},
    {SoundCategory::Chord, "chord", QT_TRANSLATE_NOOP("ondulo::SoundCategory", "Аккорд")},
    {SoundCategory::Beats, "beats", QT_TRANSLATE_NOOP("ondulo::SoundCategory", "Биения")},
};

const Names& names(SoundCategory category) {
    for (const Names& n : kNames)
        if (n.category == category)
            return n;
    // Reached only by a value without a row, such as a number cast to the enum.
    return kNames[0];
}

} // namespace

std::string_view category_key(SoundCategory category) {
    return names(category).key;
}
std::string_view category_title(SoundCategory category) {
    return names(category).title;
}

// The match is exact, case included: "bell" gives Bell, "Bell" gives nothing.
std::optional<SoundCategory> category_from_key(std::string_view key) {
    for (const Names& n : kNames)
        if (n.key == key)
            return n.category;
    return std::nullopt;
}

} // namespace ondulo
