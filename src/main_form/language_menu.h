#pragma once

#include <QObject>

class QMenu;
class QWidget;

namespace ondulo {

class UserDialogs;

/// «Язык» in the «Справка» menu: «Русский» or «English», kept in the user's configuration and
/// taken at the next start; the one in use is checked.
class LanguageMenu : public QObject {
    Q_OBJECT
public:
    LanguageMenu(QMenu* helpMenu, UserDialogs& dialogs, QWidget* window);

private:
    UserDialogs& dialogs_;
};

} // namespace ondulo
