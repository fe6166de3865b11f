#include "about_form/about_form.h"

#include "ui_about_form.h"

#include "look/look.h"

#include <QCloseEvent>
#include <QKeyEvent>

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TAboutBox>()) {
    ui->setupUi(this);
    // A title bar without any buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(false);
    ondulo::look::apply(this);
    setFixedSize(161, 135);
    ui->ProgramIcon->setPixmap(ondulo::look::icon().pixmap(32, 32));
    for (QLabel* label : {ui->ProductName, ui->Version, ui->Copyright, ui->Comments})
        label->adjustSize();
    connect(ui->OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);
    ondulo::look::centreOnScreen(this);
}

TAboutBox::~TAboutBox() = default;

void TAboutBox::OKButtonClick() {
    hide();
}

// A window manager that draws a close button for a window without one (or Alt+F4) does not
// hide it either: only OK does. The program's own closing at its end still closes it, or the
// program would not end.
void TAboutBox::closeEvent(QCloseEvent* event) {
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TAboutBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
