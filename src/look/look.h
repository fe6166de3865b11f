#pragma once

#include <QFont>
#include <QIcon>

class QWidget;

namespace ondulo {

/// The program's look, shared by its three windows.
namespace look {

/// The text font: PT Sans at 11 pixels, the pixel size of the layout's captions.
QFont font();
/// The Start button's font: the text font, bold, at 16 pixels.
QFont startFont();
/// The program's icon: three sines over an axis.
QIcon icon();
/// Gives `window` the program's font and icon.
void apply(QWidget* window);
/// Puts `window` in the middle of its screen.
void centreOnScreen(QWidget* window);

} // namespace look
} // namespace ondulo
