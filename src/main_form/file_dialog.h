#pragma once

#include <QString>

namespace ondulo {

/// An open or save file dialog: its settings, and the name it holds between uses.
struct FileDialog {
    enum class Kind { Open, Save };

    QString name; ///< the dialog's object name, e.g. "OpenBMPDialog"
    Kind kind = Kind::Open;
    QString filter;                ///< one entry: "Windows bitmap (*.bmp)"
    QString defaultSuffix;         ///< appended to a name typed without one; may be empty
    bool mustExist = false;        ///< open: the file and its folder must exist
    bool confirmOverwrite = false; ///< save: ask before replacing a file
    bool resizable = true;         ///< whether the user may change the dialog's size
    QString fileName;              ///< shown when the dialog opens; the last confirmed name
};

} // namespace ondulo
