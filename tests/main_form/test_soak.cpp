// Random sequences of user actions on the real window, with the invariants that must hold
// after every one of them. ONDULO_SOAK_SECONDS bounds the run (default 20), ONDULO_SOAK_SEED
// repeats a run: a failure names its seed and the actions that led to it.
#include "bmp_fixture.h"
#include "main_form/picture_box.h"
#include "main_form/up_down.h"
#include "picture/bitmap_file.h"
#include "shown_settings.h"
#include "window_drag.h"
#include "window_fixture.h"
#include "window_mouse.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QUrl>
#include <QtTest>
#include <random>

namespace {

bool blackRow30(int, int y) {
    return y == 30;
}

// Whether a file in the work folder is whole: a settings file of 512 bytes, a bitmap that
// loads, a sound whose header gives its size; nothing else lies there.
QString brokenFile(const QString& path) {
    const QByteArray bytes = readFile(path);
    if (path.endsWith(".set"))
        return bytes.size() == 512 ? QString()
                                   : "a settings file of " + QString::number(bytes.size());
    if (path.endsWith(".bmp")) {
        try {
            ondulo::load_bitmap(path);
            return {};
        } catch (const std::exception& e) {
            return QString("a picture that does not load: ") + e.what();
        }
    }
    if (path.endsWith("copy.wav") || path.endsWith("other.wav"))
        return {}; // copies of whatever the player's sound was
    if (path.endsWith(".wav")) {
        if (bytes.size() < 8)
            return "a sound without a header";
        const auto riff = qFromLittleEndian<quint32>(bytes.constData() + 4);
        return riff + 8 == quint32(bytes.size()) ? QString() : "a sound cut short";
    }
    if (path.endsWith(".txt"))
        return {};
    return "an unknown file";
}

} // namespace

class TestSoak : public QObject {
    Q_OBJECT
private slots:
    void randomUse();

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    template <typename T> T* any(const QList<T*>& from) { return from[pick(int(from.size()))]; }
    QString act();
    void check();
    void checkHistory();
    void checkSaveAndOpen();
    // Over and around the picture, below the menu bar (whose Выход ends the program).
    QPoint somewhere() { return {pick(500) - 30, pick(175) - 5}; }
    bool smallSound() const {
        const auto& s = f_->window->SampleSettings();
        return s.Duration >= 0 && s.Duration <= 3 && s.SampleRate > 0 && s.SampleRate <= 48000;
    }
    void answer(std::optional<QString> name) { f_->dialogs.answers = {std::move(name)}; }
    std::optional<QString> someName(const char* extension) {
        switch (pick(5)) {
        case 0:
            return std::nullopt; // cancelled
        case 1:                  // a sound is copied under a name of its own: it may be any file
            return f_->folder.path(QString(extension) == "wav" ? QString("copy.wav")
                                                               : QString("pics/one.") + extension);
        case 2:
            return f_->folder.path(QString("other.") + extension);
        case 3:
            return f_->folder.path("missing/none." + QString(extension)); // no such folder
        default:
            return f_->folder.path("notes.txt"); // the wrong kind
        }
    }

    /// Whether the answer waiting for the open dialog names a picture; opening it may still
    /// fail (an error box then says so).
    bool opensAPicture() const {
        const auto& answers = f_->dialogs.answers;
        return !answers.isEmpty() && answers.front() && answers.front()->endsWith(".bmp");
    }

    std::mt19937 random_;
    std::unique_ptr<WindowFixture> f_;
    std::unique_ptr<Mouse> mouse_;
    ondulo::PictureBox* picture_ = nullptr;
    Qt::MouseButtons held_;
    QImage opened_;        ///< the picture as last opened
    int changesSince_ = 0; ///< presses, clears and keys since then: at most as many steps
    QStringList log_;
    bool opening_ = false; ///< the last action opened a picture, unless it failed
};

QString TestSoak::act() {
    TF1& window = *f_->window;
    const auto enabledEdits = [&] {
        QList<QLineEdit*> edits;
        for (QLineEdit* e : window.findChildren<QLineEdit*>())
            if (e->isEnabled() && e->window() == &window)
                edits << e;
        return edits;
    };
    switch (pick(12)) {
    case 0:
    case 1: { // a button of the mouse over or around the picture
        const Qt::MouseButton button =
            QList<Qt::MouseButton>{Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}[pick(3)];
        const QPoint at = somewhere();
        if (held_ & button) {
            mouse_->release(button, at.x(), at.y());
            held_ &= ~button;
            return QString("release %1 at %2,%3").arg(int(button)).arg(at.x()).arg(at.y());
        }
        mouse_->press(button, at.x(), at.y());
        held_ |= button;
        ++changesSince_;
        return QString("press %1 at %2,%3").arg(int(button)).arg(at.x()).arg(at.y());
    }
    case 2:
    case 3: { // moves, now and then with a modifier
        const Qt::KeyboardModifiers keys = pick(6) == 0 ? Qt::ShiftModifier : Qt::NoModifier;
        QString done = "moves";
        for (int k = 0, n = 1 + pick(5); k < n; ++k) {
            const QPoint at = somewhere();
            mouse_->move(at.x(), at.y(), keys);
            done += QString(" %1,%2").arg(at.x()).arg(at.y());
        }
        return done;
    }
    case 4: { // undo and redo, in the middle of strokes too
        const QKeyCombination keys[] = {
            QKeyCombination(Qt::ControlModifier, Qt::Key_Z),
            QKeyCombination(Qt::ControlModifier, Qt::Key_Y),
            QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z)};
        const QKeyCombination key = keys[pick(3)];
        ++changesSince_; // in the middle of a stroke, the rest of it becomes a step of its own
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        QTest::keyClick(focus, key.key(), key.keyboardModifiers());
        return "keys " + QKeySequence(key).toString() + " in " + focus->objectName();
    }
    case 5: { // typing into an edit
        QLineEdit* edit = any(enabledEdits());
        edit->setFocus();
        const QString typed = QString("0123456789$-a \b").mid(pick(15), 1 + pick(2));
        QTest::keyClicks(edit, typed);
        return "types \"" + typed + "\" into " + edit->objectName();
    }
    case 6: { // pasting into a text control, the clipboard empty or not
        QList<QWidget*> targets;
        for (QLineEdit* e : enabledEdits())
            targets << e;
        targets << f_->get<QTextEdit>("Memo1");
        QWidget* target = any(targets);
        if (pick(2) == 0)
            QGuiApplication::clipboard()->clear();
        else
            QGuiApplication::clipboard()->setText(QString("12$a\n7").left(1 + pick(6)));
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Insert, Qt::ShiftModifier);
        return "pastes into " + target->objectName();
    }
    case 7: { // a drop of files or of text on any control
        QList<QWidget*> controls = window.findChildren<QWidget*>();
        controls.removeIf([&](QWidget* w) { return !w->isVisible() || w->window() != &window; });
        QWidget* on = any(controls);
        QMimeData mime;
        const int kind = pick(3);
        if (kind == 0)
            mime.setUrls({QUrl::fromLocalFile(f_->folder.path("pics/one.bmp"))});
        else if (kind == 1)
            mime.setUrls({QUrl::fromLocalFile(f_->folder.path("other.set"))});
        mime.setText(kind == 2 ? QString("5") : f_->folder.path("pics/one.bmp"));
        dragAndDrop(window, on->mapTo(&window, on->rect().center()), mime);
        opening_ = kind == 0;
        return QString("drops %1 on %2").arg(kind).arg(on->objectName());
    }
    case 8: { // a button of the window, its dialog answered
        QList<QPushButton*> buttons;
        for (QPushButton* b : window.findChildren<QPushButton*>())
            if (b->isEnabled() && b->window() == &window && b->objectName() != "ExitButton" &&
                (b->objectName() != "Start" || smallSound()))
                buttons << b;
        QPushButton* button = any(buttons);
        const QString name = button->objectName();
        answer(someName(name.contains("SET") ? "set" : name.contains("WAV") ? "wav" : "bmp"));
        opening_ = name == "OpenBMP" && opensAPicture();
        if (name == "ClearButton")
            ++changesSince_;
        button->click();
        f_->dialogs.answers.clear();
        return "clicks " + name;
    }
    case 9: { // a radio button, a row switch or a spinner arrow
        QList<QAbstractButton*> boxes;
        for (QAbstractButton* b : window.findChildren<QAbstractButton*>())
            if (b->isEnabled() && b->window() == &window &&
                (qobject_cast<QRadioButton*>(b) || qobject_cast<QCheckBox*>(b)))
                boxes << b;
        if (pick(3) == 0) {
            auto* spinner = any(window.findChildren<ondulo::UpDown*>());
            const int half = spinner->height() / 2;
            QTest::mouseClick(
                spinner, Qt::LeftButton, {},
                QPoint(spinner->width() / 2, pick(2) == 0 ? half / 2 : half + half / 2));
            return "clicks the arrows of " + spinner->objectName();
        }
        QAbstractButton* box = any(boxes);
        box->click();
        return "clicks " + box->objectName();
    }
    case 10: { // a menu command, its dialog answered
        QList<QAction*> actions;
        for (QAction* a : window.findChildren<QAction*>())
            // Not the exit, nor Help, whose window the offscreen platform cannot raise.
            if (!a->shortcut().isEmpty() && a->objectName() != "exit_menu" &&
                a->objectName() != "Help")
                actions << a;
        QAction* action = any(actions);
        const QString name = action->objectName();
        answer(someName(name.contains("SET") || name == "N2"     ? "set"
                        : name.contains("WAV") || name == "WAV1" ? "wav"
                                                                 : "bmp"));
        opening_ = name == "open_BMP" && opensAPicture();
        action->trigger();
        f_->dialogs.answers.clear();
        return "menu " + name;
    }
    default: { // opening one of the pictures of other depths
        const QString name = QList<QString>{"pics/one.bmp", "pics/four.bmp", "pics/alpha.bmp",
                                            "pics/rle.bmp"}[pick(4)];
        window.openFiles({f_->folder.path(name)});
        opening_ = true;
        return "opens " + name;
    }
    }
}

void TestSoak::check() {
    TF1& window = *f_->window;
    if (!window.isVisible())
        QFAIL("the window closed");
    const QString mismatch = settingsMismatch(window);
    if (!mismatch.isEmpty())
        QFAIL(qPrintable("settings and controls differ: " + mismatch));
    for (const QString& folder : {f_->folder.path(), f_->folder.path("pics")}) {
        for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files)) {
            const QString broken = brokenFile(file.filePath());
            if (!broken.isEmpty())
                QFAIL(qPrintable(file.fileName() + " is " + broken));
        }
    }
}

// Undoing every step gives the picture as opened (while the history can hold them all), and
// redoing them all gives the newest picture back. The newest: the last action may have been
// an undo (the picture has the keys after a stroke), whose step a redo brings back.
void TestSoak::checkHistory() {
    if (held_ != Qt::NoButton)
        return;
    QWidget* focus = f_->get<QPushButton>("Start");
    focus->setFocus();
    for (QImage last; last != picture_->canvas().image();) {
        last = picture_->canvas().image();
        QTest::keyClick(focus, Qt::Key_Y, Qt::ControlModifier);
    }
    const QImage now = picture_->canvas().image();
    for (QImage last; last != picture_->canvas().image();) {
        last = picture_->canvas().image();
        QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier);
    }
    if (changesSince_ <= 100 && picture_->canvas().image() != opened_)
        QFAIL("undoing every step does not give the picture as opened");
    for (QImage last; last != picture_->canvas().image();) {
        last = picture_->canvas().image();
        QTest::keyClick(focus, Qt::Key_Y, Qt::ControlModifier);
    }
    if (picture_->canvas().image() != now)
        QFAIL("redoing every step does not give the picture back");
}

// A picture saved and opened again has the same pixels and depth.
void TestSoak::checkSaveAndOpen() {
    const ondulo::Canvas& canvas = picture_->canvas();
    answer(f_->folder.path("check.bmp"));
    f_->window->SaveBMPasClick();
    const ondulo::Bitmap back = ondulo::load_bitmap(f_->folder.path("check.bmp"));
    if (back.depth.bitsPerPixel != canvas.depth().bitsPerPixel)
        QFAIL("a saved picture opens with another depth");
    if (back.image.convertToFormat(QImage::Format_ARGB32) !=
        canvas.image().convertToFormat(QImage::Format_ARGB32))
        QFAIL("a saved picture opens with other pixels");
}

void TestSoak::randomUse() {
    const QByteArray seedText = qgetenv("ONDULO_SOAK_SEED");
    const auto seed = seedText.isEmpty() ? std::random_device{}() : seedText.toUInt();
    const int seconds = qEnvironmentVariableIsSet("ONDULO_SOAK_SECONDS")
                            ? qEnvironmentVariableIntValue("ONDULO_SOAK_SECONDS")
                            : 20;
    random_.seed(seed);
    qInfo("soak seed %u for %d s (ONDULO_SOAK_SEED=%u repeats it)", seed, seconds, seed);

    f_ = std::make_unique<WindowFixture>();
    QDir(f_->folder.path()).mkdir("pics");
    writeFile(f_->folder.path("pics/one.bmp"), bmpBytes(1, 441, 100, blackRow30));
    writeFile(f_->folder.path("pics/four.bmp"), bmpBytes(4, 441, 100, blackRow30));
    writeFile(f_->folder.path("pics/rle.bmp"),
              bmpBytes(BmpLayout{8, 441, 100, 0, BmpLayout::Rle8}, blackRow30));
    writeFile(f_->folder.path("pics/alpha.bmp"), transparentTop());
    writeFile(f_->folder.path("notes.txt"), "not a picture");
    f_->window->SaveSampleSettings(f_->folder.path("other.set"));
    f_->window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f_->window.get()));
    picture_ = f_->get<ondulo::PictureBox>("BMP_sample");
    mouse_ = std::make_unique<Mouse>(*f_->window, picture_);
    opened_ = picture_->canvas().image();

    QElapsedTimer clock;
    clock.start();
    int actions = 0;
    while (clock.elapsed() < seconds * 1000) {
        opening_ = false;
        log_ << act();
        if (log_.size() > 30)
            log_.removeFirst();
        ++actions;
        // A picture opened starts a fresh history.
        if (opening_ && f_->dialogs.errors.isEmpty()) {
            opened_ = picture_->canvas().image();
            changesSince_ = 0;
        }
        f_->dialogs.errors.clear();
        check();
        if (actions % 25 == 0)
            checkHistory();
        if (actions % 40 == 0 && held_ == Qt::NoButton)
            checkSaveAndOpen();
        if (QTest::currentTestFailed()) {
            qWarning("soak seed %u failed after %d actions; the last ones:\n  %s", seed, actions,
                     qPrintable(log_.join("\n  ")));
            return;
        }
    }
    qInfo("soak: %d actions, every invariant held", actions);
}

QTEST_MAIN(TestSoak)
#include "test_soak.moc"
