#include "synth/explore/sound_category.h"

namespace ondulo {

namespace {

struct Names {
    SoundCategory category;
    std::string_view key;
    std::string_view title;
};

constexpr Names kNames[] = {
    {SoundCategory::Bell, "bell", "Колокол"},      {SoundCategory::Pluck, "pluck", "Щипок"},
    {SoundCategory::Blip, "blip", "Сигнал"},       {SoundCategory::Laser, "laser", "Лазер"},
    {SoundCategory::Swell, "swell", "Нарастание"}, {SoundCategory::Hit, "hit", "Удар"},
    {SoundCategory::Chord, "chord", "Аккорд"},     {SoundCategory::Beats, "beats", "Биения"},
};

const Names& names(SoundCategory category) {
    for (const Names& n : kNames)
        if (n.category == category)
            return n;
    return kNames[0];
}

} // namespace

std::string_view category_key(SoundCategory category) {
    return names(category).key;
}
std::string_view category_title(SoundCategory category) {
    return names(category).title;
}

std::optional<SoundCategory> category_from_key(std::string_view key) {
    for (const Names& n : kNames)
        if (n.key == key)
            return n.category;
    return std::nullopt;
}

} // namespace ondulo
