#pragma once

#include <optional>
#include <string_view>

namespace ondulo {

/// Starting points that suit one envelope shared by up to ten sines.
enum class SoundCategory { Bell, Pluck, Blip, Laser, Swell, Hit, Chord, Beats };

inline constexpr SoundCategory kSoundCategories[] = {
    SoundCategory::Bell,  SoundCategory::Pluck, SoundCategory::Blip,  SoundCategory::Laser,
    SoundCategory::Swell, SoundCategory::Hit,   SoundCategory::Chord, SoundCategory::Beats};

/// Its name on the command line and in the library's folders ("bell").
std::string_view category_key(SoundCategory category);
/// Its name in the window («Колокол»), the source of its translations in the context
/// "ondulo::SoundCategory".
std::string_view category_title(SoundCategory category);
std::optional<SoundCategory> category_from_key(std::string_view key);

} // namespace ondulo
