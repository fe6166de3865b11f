// A bare Qt window to measure the start-up against: a main window with a label, nothing else.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("Ondulo"), &window));
    window.resize(632, 455);
    window.show();
    return app.exec();
}
