#pragma once

#include "main_form/file_dialog.h"

#include <QString>
#include <memory>

class QMessageBox;
class QWidget;

namespace ondulo {

/// Every modal question the main window asks goes through here, so that tests can answer
/// them and see what was shown.
class UserDialogs {
public:
    virtual ~UserDialogs() = default;

    /// The program's own refusal: the text, an empty title, one OK button, no icon, no owner.
    virtual void messageBox(const QString& text) = 0;
    /// A typed number that is not one: title "Warning", exclamation icon, OK.
    virtual void warningBox(QWidget* owner, const QString& text) = 0;
    /// A failed operation: title "Ondulo", error icon, OK. `text` is shown as given.
    virtual void errorBox(QWidget* owner, const QString& text) = 0;
    /// Shows `dialog`. On confirmation returns true with the chosen name in
    /// `dialog.fileName`; on cancel returns false and leaves the name as it was.
    virtual bool execute(QWidget* owner, FileDialog& dialog) = 0;
};

/// The real boxes, shown with QMessageBox.
class QtUserDialogs : public UserDialogs {
public:
    /// The box `messageBox` shows, not yet shown.
    static std::unique_ptr<QMessageBox> plainBox(const QString& text);

    void messageBox(const QString& text) override;
    void warningBox(QWidget* owner, const QString& text) override;
    void errorBox(QWidget* owner, const QString& text) override;
    bool execute(QWidget* owner, FileDialog& dialog) override;
};

} // namespace ondulo
