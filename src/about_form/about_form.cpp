#include "about_form.h"

#include "ui_about_form.h"

#include <QKeyEvent>
#include <QScreen>

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TAboutBox>()) {
    ui->setupUi(this);
    // A title bar without any buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(false);
    QFont font(QStringLiteral("PT Sans"));
    font.setPixelSize(11);
    setFont(font);
    setFixedSize(161, 135);
    ui->ProgramIcon->setPixmap(QPixmap(QStringLiteral(":/ondulo.png")));
    for (QLabel* label : {ui->ProductName, ui->Version, ui->Copyright, ui->Comments})
        label->adjustSize();
    connect(ui->OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);
    if (screen() != nullptr)
        move(screen()->availableGeometry().center() - rect().center());
}

TAboutBox::~TAboutBox() = default;

void TAboutBox::OKButtonClick() { hide(); }

void TAboutBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
