#pragma once

#include "main_form/main_form.h"
#include "main_form/picture_box.h"

#include <QWindow>
#include <QtTest>

// Mouse events go through the window, so that Qt routes them as it routes a user's: to the
// control under the pointer, or to the one holding the mouse.
class Mouse {
public:
    Mouse(TF1& window, ondulo::PictureBox* picture) : window_(window), picture_(picture) {}
    QPoint at(int x, int y) const { return picture_->mapTo(&window_, QPoint(x, y)); }
    void press(Qt::MouseButton b, int x, int y) {
        QTest::mousePress(window_.windowHandle(), b, {}, at(x, y));
    }
    void release(Qt::MouseButton b, int x, int y) {
        QTest::mouseRelease(window_.windowHandle(), b, {}, at(x, y));
    }
    void move(int x, int y, Qt::KeyboardModifiers keys = {}) {
        QTest::mouseEvent(QTest::MouseMove, window_.windowHandle(), Qt::NoButton, keys, at(x, y));
    }
    void click(Qt::MouseButton b, int x, int y) {
        press(b, x, y);
        release(b, x, y);
    }

private:
    TF1& window_;
    ondulo::PictureBox* picture_;
};
