/*
 * Adds a submenu with one checkable entry for each language. The check mark follows the language
 * in use, while a click is compared with the kept one, since the two differ between a choice and
 * the next start.
 */
#include "main_form/language_menu.h"

#include "main_form/user_dialogs.h"
#include "texts/language.h"

#include <QActionGroup>
#include <QMenu>

namespace ondulo {

LanguageMenu::LanguageMenu(QMenu* helpMenu, UserDialogs& dialogs, QWidget* window)
    : QObject(window), dialogs_(dialogs) {
    helpMenu->addSeparator();
    QMenu* menu = helpMenu->addMenu(tr("Язык"));
    menu->menuAction()->setObjectName(QStringLiteral("language_menu"));
    // The group is exclusive by default: checking one entry unchecks the other.
    auto* group = new QActionGroup(menu);
    for (const auto& [language, name, key] :
         {std::tuple{Language::Russian, tr("Русский"), "ru"},
          std::tuple{Language::English, QStringLiteral("English"), "en"}}) {
        QAction* action = menu->addAction(name);
        action->setObjectName(QStringLiteral("language_") + QLatin1String(key));
        action->setCheckable(true);
        action->setChecked(language == current_language());
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, language = language] {
            // With Russian in use and English already kept, another click on English does nothing,
            // while one on Russian keeps Russian again and says so.
            if (language == kept_language())
                return;
            keep_language(language);
            dialogs_.messageBox(language == Language::English
                                    ? tr("Ondulo заговорит по-английски со следующего запуска.")
                                    : tr("Ondulo заговорит по-русски со следующего запуска."));
        });
    }
}

} // namespace ondulo
