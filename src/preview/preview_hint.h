#pragma once

#include <QCoreApplication>
#include <QString>

namespace ondulo {

/// The line that ends the picture's readout and Start's tooltip: how to hear the sound at once.
inline QString previewHint() {
    return QCoreApplication::translate("ondulo::PreviewHint",
                                       "F5 — прослушать, ничего не записывая");
}

} // namespace ondulo
