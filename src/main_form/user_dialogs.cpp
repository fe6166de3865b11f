#include "main_form/user_dialogs.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>

namespace ondulo {

std::unique_ptr<QMessageBox> QtUserDialogs::plainBox(const QString& text) {
    // An empty title. The X11 platform shows the application's name in place of an empty
    // title, so there the title is a single space, which shows as none.
    const QString title =
        QGuiApplication::platformName() == QLatin1String("xcb") ? QStringLiteral(" ") : QString();
    return std::make_unique<QMessageBox>(QMessageBox::NoIcon, title, text, QMessageBox::Ok);
}

void QtUserDialogs::messageBox(const QString& text) {
    plainBox(text)->exec();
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
    // The tables hold the Russian names of the filters; the window shows them in its language.
    box.setNameFilter(
        QCoreApplication::translate("ondulo::FileDialog", dialog.filter.toUtf8().constData()));
    box.setDefaultSuffix(dialog.defaultSuffix);
    box.setOption(QFileDialog::DontConfirmOverwrite, !dialog.confirmOverwrite);
    if (!dialog.fileName.isEmpty())
        box.selectFile(dialog.fileName);
    if (!dialog.resizable) {
        box.setSizeGripEnabled(false);
        box.setFixedSize(box.sizeHint());
    }
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
        return false;
    dialog.fileName = box.selectedFiles().constFirst();
    return true;
}

} // namespace ondulo
