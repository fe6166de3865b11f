#include "look/look.h"
#include "main_form/main_form.h"
#include "main_form/user_dialogs.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QtUserDialogs dialogs;
    TF1 window(dialogs);
    ondulo::look::centreOnScreen(&window);
    window.show();
    return app.exec();
}
