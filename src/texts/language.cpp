#include "texts/language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QSettings>
#include <QTranslator>

// The catalogues are compiled into a static library: registered before first use, and from
// outside any namespace.
static void registerCatalogues() {
    Q_INIT_RESOURCE(ondulo_catalogues);
}

namespace ondulo {

namespace {

Language installed = Language::Russian;

QSettings configuration() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("ondulo"),
                     QStringLiteral("ondulo"));
}

// Replaces the translator installed before for the same catalogue with one of `file` (none
// for no file).
bool installCatalogue(QTranslator*& slot, const QString& file, const QString& folder) {
    if (slot != nullptr) {
        QCoreApplication::removeTranslator(slot);
        delete slot;
        slot = nullptr;
    }
    if (file.isEmpty())
        return true;
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(file, folder)) {
        delete translator;
        return false;
    }
    slot = translator;
    return QCoreApplication::installTranslator(translator);
}

} // namespace

std::optional<Language> language_of_code(const QString& code) {
    if (code == QLatin1String("ru"))
        return Language::Russian;
    if (code == QLatin1String("en"))
        return Language::English;
    return std::nullopt;
}

QString language_code(Language language) {
    return language == Language::English ? QStringLiteral("en") : QStringLiteral("ru");
}

Language kept_language() {
    return language_of_code(configuration().value(QStringLiteral("language")).toString())
        .value_or(Language::Russian);
}

void keep_language(Language language) {
    configuration().setValue(QStringLiteral("language"), language_code(language));
}

bool install_language(Language language) {
    static const bool registered = (registerCatalogues(), true);
    (void)registered;
    static QTranslator* own = nullptr;
    static QTranslator* toolkit = nullptr;
    const QString code = language_code(language);
    installed = language;
    const bool ownLoaded =
        installCatalogue(own, QStringLiteral("ondulo_") + code, QStringLiteral(":/i18n"));
    // The toolkit speaks English itself: its catalogue is for Russian only.
    if (language == Language::English) {
        installCatalogue(toolkit, {}, {});
        return ownLoaded;
    }
    return ownLoaded && installCatalogue(toolkit, QStringLiteral("qtbase_") + code,
                                         QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

Language current_language() {
    return installed;
}

QLocale reading_locale() {
    return QLocale(installed == Language::English ? QLocale::English : QLocale::Russian);
}

} // namespace ondulo
