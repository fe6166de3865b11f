#include "main_form/user_dialogs.h"

#include <QFileDialog>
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

bool QtUserDialogs::execute(QWidget* owner, FileDialog& dialog) {
    QFileDialog box(owner);
    box.setObjectName(dialog.name);
    const bool open = dialog.kind == FileDialog::Kind::Open;
    box.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    box.setFileMode(open && dialog.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    box.setNameFilter(dialog.filter);
    box.setDefaultSuffix(dialog.defaultSuffix);
    box.setOption(QFileDialog::DontConfirmOverwrite, !dialog.confirmOverwrite);
    if (!dialog.fileName.isEmpty())
        box.selectFile(dialog.fileName);
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
        return false;
    dialog.fileName = box.selectedFiles().constFirst();
    return true;
}
