#pragma once

#include <QLocale>
#include <QString>
#include <optional>

namespace ondulo {

/// The languages the window speaks: Russian, its own and the default whatever the system's,
/// and English when the user asks for it.
enum class Language { Russian, English };

/// The language a code names ("ru", "en"); nothing for another code.
std::optional<Language> language_of_code(const QString& code);
QString language_code(Language language);

/// The language kept in the user's configuration (~/.config/ondulo/ondulo.conf) by the «Язык»
/// menu; Russian when none is kept.
Language kept_language();
void keep_language(Language language);

/// Installs the catalogues of `language`: the program's texts (the Russian catalogue holds
/// only the plural forms, the texts being Russian in the code) and the toolkit's own
/// (file dialogs, standard buttons, its questions). False when a catalogue is missing.
bool install_language(Language language);
/// The language installed last; Russian before any.
Language current_language();
/// The locale of the language installed, for numbers the window formats for reading.
QLocale reading_locale();

} // namespace ondulo
