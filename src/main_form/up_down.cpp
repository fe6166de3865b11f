/*
 * Steps a number up and down and keeps an edit showing it. Arrow presses, the repeat timer and the
 * Up and Down keys caught in the edit all go through step(), which takes up the edit's number,
 * moves it by one within the range, writes it back and emits clicked(). The mouse handlers set
 * pressed_, the timer repeats the step in that direction, and paintEvent draws that half sunken.
 */
#include "main_form/up_down.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyleOption>
#include <QStylePainter>
#include <algorithm>

namespace ondulo {

namespace {

// A held arrow steps at the press, 400 ms later, and then every 60 ms: at 0, 400, 460, 520 ms and
// so on.
constexpr int kRepeatDelayMs = 400;
constexpr int kRepeatIntervalMs = 60;

} // namespace

UpDown::UpDown(QWidget* parent) : QWidget(parent) {
    // A click on an arrow leaves the keyboard focus where it was, such as in the edit.
    setFocusPolicy(Qt::NoFocus);
    connect(&repeat_, &QTimer::timeout, this, [this] {
        // The timer is started with the long delay; from its first timeout on it runs at the short
        // interval.
        repeat_.setInterval(kRepeatIntervalMs);
        if (pressed_ != 0)
            step(pressed_);
    });
}

void UpDown::setBuddy(QLineEdit* edit) {
    if (buddy_ != nullptr)
        buddy_->removeEventFilter(this);
    buddy_ = edit;
    if (buddy_ != nullptr)
        buddy_->installEventFilter(this);
}

// Needs minimum <= maximum, as std::clamp does, and both ends within 16 bits, because the position
// is narrowed after clamping. A position moved by the new range is not written into the edit.
void UpDown::setRange(int minimum, int maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
    position_ = static_cast<std::int16_t>(std::clamp<int>(position_, minimum_, maximum_));
}

void UpDown::setPosition(int position) {
    const int clamped = std::clamp(position, minimum_, maximum_);
    // Setting the position it already has leaves the edit's text alone.
    if (clamped == position_)
        return;
    position_ = static_cast<std::int16_t>(clamped);
    if (clamped == position)
        writeBuddy();
}

void UpDown::step(int direction) {
    // Like the classic spinner, a step starts from the number the edit shows, brought into
    // the range: after a typed 500, Down gives 99.
    if (buddy_ != nullptr) {
        bool ok = false;
        const int shown = buddy_->text().toInt(&ok);
        // A text that is not a whole number is passed over, and the step starts from the last
        // position.
        if (ok)
            position_ = static_cast<std::int16_t>(std::clamp(shown, minimum_, maximum_));
    }
    const int next = std::clamp(position_ + direction, minimum_, maximum_);
    // At the end of the range the step neither writes the edit nor emits clicked().
    if (next == position_)
        return;
    position_ = static_cast<std::int16_t>(next);
    writeBuddy();
    emit clicked();
}

void UpDown::writeBuddy() {
    if (buddy_ != nullptr)
        buddy_->setText(QString::number(position_));
}

void UpDown::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    const int half = height() / 2;
    // The lower half takes the odd pixel: a height of 21 gives 10 and 11.
    const QRect halves[2] = {QRect(0, 0, width(), half), QRect(0, half, width(), height() - half)};
    for (int i = 0; i < 2; ++i) {
        QStyleOptionButton button;
        button.initFrom(this);
        button.rect = halves[i];
        if (pressed_ == (i == 0 ? 1 : -1))
            button.state |= QStyle::State_Sunken;
        painter.drawControl(QStyle::CE_PushButtonBevel, button);
        QStyleOption arrow;
        arrow.initFrom(this);
        arrow.rect = halves[i].adjusted(3, 2, -3, -2);
        painter.drawPrimitive(i == 0 ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown,
                              arrow);
    }
}

void UpDown::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isEnabled())
        return;
    pressed_ = event->position().y() < height() / 2 ? 1 : -1;
    update();
    step(pressed_);
    repeat_.start(kRepeatDelayMs);
}

void UpDown::mouseReleaseEvent(QMouseEvent*) {
    pressed_ = 0;
    repeat_.stop();
    update();
}

bool UpDown::eventFilter(QObject* watched, QEvent* event) {
    if (watched == buddy_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            step(key->key() == Qt::Key_Up ? 1 : -1);
            // The key is used up here, so the edit does not act on it too.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace ondulo
