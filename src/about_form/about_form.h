#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TAboutBox;
}

/// The About window: the program's icon, name, version and maker. It has no title-bar
/// buttons; OK (or Enter) hides it, and nothing else does.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
    ~TAboutBox() override;

    void OKButtonClick();

protected:
    /// Closing from outside does nothing: only OK hides the window.
    void closeEvent(QCloseEvent* event) override;
    /// Esc does nothing either.
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::unique_ptr<Ui::TAboutBox> ui;
};
