#include "user_dialogs.h"

#include <QMessageBox>

void QtUserDialogs::messageBox(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QString(), text, QMessageBox::Ok);
    box.exec();
}

void QtUserDialogs::warningBox(QWidget* owner, const QString& text) {
    QMessageBox::warning(owner, QStringLiteral("Warning"), text);
}

void QtUserDialogs::errorBox(QWidget* owner, const QString& text) {
    QMessageBox::critical(owner, QStringLiteral("Ondulo"), text);
}
