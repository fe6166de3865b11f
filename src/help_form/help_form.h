#pragma once

#include <QWidget>
#include <array>
#include <memory>

class QPlainTextEdit;

namespace Ui {
class THelpForm;
}

/// The Help window: five topics on the left, the selected topic's text on the right.
/// Created once and hidden; closing it hides it.
class THelpForm : public QWidget {
    Q_OBJECT
public:
    explicit THelpForm(QWidget* parent = nullptr);
    ~THelpForm() override;

    /// Shows the text panel of the selected topic over `HelpMemo`.
    void HelpListBoxClick();

    /// The lines of each topic, as the panels first show them.
    static const std::array<QStringList, 5>& topicTexts();

private:
    std::unique_ptr<Ui::THelpForm> ui;
    std::array<QPlainTextEdit*, 5> panels_{};
};
