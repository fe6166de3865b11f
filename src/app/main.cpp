#include "main_form.h"
#include "user_dialogs.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QtUserDialogs dialogs;
    TF1 window(dialogs);
    window.move(window.screen()->availableGeometry().center() - window.rect().center());
    window.show();
    return app.exec();
}
