#pragma once

#include <QTimer>
#include <QWidget>

class QLineEdit;

namespace ondulo {

/// An up-down spinner bound to an edit.
///
/// Its position is a signed 16-bit number within [minimum, maximum]. Whenever the position
/// changes it writes it into the edit as a decimal number. A step of the user (a click on an
/// arrow, or the Up or Down key in the edit) that changes the position emits `clicked()` after
/// the edit has taken the new text; a position set by the program emits nothing. Holding an
/// arrow down repeats its step.
class UpDown : public QWidget {
    Q_OBJECT
public:
    explicit UpDown(QWidget* parent = nullptr);

    void setBuddy(QLineEdit* edit);
    void setRange(int minimum, int maximum);
    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }

    std::int16_t position() const { return position_; }
    /// Sets the position from the program. A value outside the range leaves the spinner at the
    /// nearer end without writing the edit, so the edit can show the value itself.
    void setPosition(int position);

    /// One step of the user: +1 or -1, from the edit's number brought into the range.
    void step(int direction);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void writeBuddy();

    QLineEdit* buddy_ = nullptr;
    int minimum_ = 0;
    int maximum_ = 100;
    std::int16_t position_ = 0;
    int pressed_ = 0; // the arrow held down: +1 up, -1 down, 0 none
    QTimer repeat_;
};

} // namespace ondulo
