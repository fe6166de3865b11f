#include "look/look.h"

#include <QCoreApplication>
#include <QScreen>
#include <QWidget>

// The resource is compiled into a static library: it must be registered before first use,
// and from outside any namespace.
static void registerResources() {
    Q_INIT_RESOURCE(ondulo);
}

namespace ondulo::look {

QFont font() {
    QFont font(QStringLiteral("PT Sans"));
    font.setPixelSize(11);
    return font;
}

QFont startFont() {
    QFont start = font();
    start.setPixelSize(16);
    start.setBold(true);
    return start;
}

QIcon icon() {
    static const bool registered = (registerResources(), true);
    (void)registered;
    return QIcon(QStringLiteral(":/ondulo.png"));
}

void apply(QWidget* window) {
    window->setFont(font());
    window->setWindowIcon(icon());
}

void centreOnScreen(QWidget* window) {
    if (window->screen() != nullptr)
        window->move(window->screen()->availableGeometry().center() - window->rect().center());
}

} // namespace ondulo::look
