// The main window's controls alone: made from its .ui file in the program's font, sized as the
// window sizes them, and shown; no document, panels, sound, files or other windows. What this
// takes to its first paint is the part of Ondulo's start-up that no deferring can remove.
#include "ui_main_form.h"

#include "look/look.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setFont(ondulo::look::font());
    Ui::TF1 ui;
    ui.setupUi(&window);
    ui.Start->setFont(ondulo::look::startFont());
    ui.centralwidget->setFixedSize(632, 434);
    window.setFixedSize(632, 434 + ui.MainMenu1->sizeHint().height());
    window.show();
    return app.exec();
}
