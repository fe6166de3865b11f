/*
 * Checks what dropping files or text on the main window does, and that pasting from an empty
 * clipboard never reaches a text control. The drop test records texts, settings and picture, sends
 * one drag to the centre of a control, then compares everything with the record. The paste test
 * sends the same keys or click twice, first with nothing to paste and then with "42", so the first
 * result cannot come from keys that simply do nothing. The clipboard is shared by all rows and is
 * cleared after each.
 */
#include "bmp_fixture.h"
#include "help_form/help_form.h"
#include "main_form/paste_guard.h"
#include "main_form/picture_box.h"
#include "shown_settings.h"
#include "window_drag.h"
#include "window_fixture.h"

#include <QAbstractScrollArea>
#include <QClipboard>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QUrl>
#include <QtTest>

namespace {

// Tells bmpBytes() which pixels are black: the whole of row 30, whatever the column.
bool blackRow30(int, int y) {
    return y == 30;
}

/// Counts the presses of Insert and the mouse releases that reach a control itself.
class Reached : public QObject {
public:
    // Qt runs filters on the application before those on an object, so an event stopped at the
    // application is not counted here.
    explicit Reached(QObject* watched) { watched->installEventFilter(this); }
    int keys = 0;
    int releases = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // The comparison adds 1 or 0. Returning false afterwards lets the event go on, so counting
        // does not change what the control does.
        keys += event->type() == QEvent::KeyPress &&
                static_cast<QKeyEvent*>(event)->key() == Qt::Key_Insert;
        releases += event->type() == QEvent::MouseButtonRelease;
        return false;
    }
};

// Takes a QLineEdit, QTextEdit or QPlainTextEdit and nothing else: the last cast is used without a
// check.
QString textOf(QWidget* control) {
    if (auto* line = qobject_cast<QLineEdit*>(control))
        return line->text();
    if (auto* text = qobject_cast<QTextEdit*>(control))
        return text->toPlainText();
    return qobject_cast<QPlainTextEdit*>(control)->toPlainText();
}

} // namespace

class TestDropsPastes : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void drops_data();
    void drops();
    void emptyClipboardPastesNothing_data();
    void emptyClipboardPastesNothing();

private:
    std::unique_ptr<WindowFixture> f_;
};

void TestDropsPastes::init() {
    f_ = std::make_unique<WindowFixture>();
    f_->window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f_->window.get()));
}

void TestDropsPastes::cleanup() {
    f_.reset();
    QGuiApplication::clipboard()->clear();
}

void TestDropsPastes::drops_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("files");      // a drag of file links (with their paths as text)
    // Left empty when the drag must not type anything, which for a text drag also means that it is
    // refused.
    QTest::addColumn<QString>("typedIn"); // the control whose text takes a text drag, if any
    const char* edits[] = {"Edit1", "Edit11", "Edit21", "Duration_text", "Harm_quant"};
    for (const char* edit : edits) {
        // Each edit gets two rows: the file must be opened without typing its path, while the text
        // must be typed into that very edit.
        QTest::addRow("file on %s", edit) << edit << true << "";
        QTest::addRow("text on %s", edit) << edit << false << edit;
    }
    // A row out of use: its edits are disabled, and take no text.
    QTest::newRow("file on Edit2, disabled") << "Edit2" << true << "";
    QTest::newRow("text on Edit2, disabled") << "Edit2" << false << "";
    QTest::newRow("file on Memo1") << "Memo1" << true << "";
    QTest::newRow("text on Memo1") << "Memo1" << false << "Memo1";
    // These controls hold no editable text, so a text drag has nowhere to go, but a file is still
    // taken.
    for (const char* other : {"BMP_sample", "GroupBox1", "Start"}) {
        QTest::addRow("file on %s", other) << other << true << "";
        QTest::addRow("text on %s", other) << other << false << "";
    }
}

void TestDropsPastes::drops() {
    QFETCH(QString, target);
    QFETCH(bool, files);
    QFETCH(QString, typedIn);
    writeFile(f_->folder.path("bell.bmp"), bmpBytes(24, 441, 100, blackRow30));
    TF1& window = *f_->window;
    auto* control = findWidget<QWidget>(window, target.toLatin1().constData());
    // Keyed by object name so that each control can be found again after the drop. Memo1 is added
    // by hand because it is not a QLineEdit.
    const QMap<QString, QString> textsBefore = [&] {
        QMap<QString, QString> texts;
        for (auto* edit : window.findChildren<QLineEdit*>())
            texts[edit->objectName()] = edit->text();
        texts["Memo1"] = f_->get<QTextEdit>("Memo1")->toPlainText();
        return texts;
    }();
    const ondulo::SampleSettings settingsBefore = window.SampleSettings();
    const QImage pictureBefore = f_->get<ondulo::PictureBox>("BMP_sample")->canvas().image();

    QMimeData mime;
    if (files)
        mime.setUrls({QUrl::fromLocalFile(f_->folder.path("bell.bmp"))});
    // A file manager also offers the path as text; a text drag offers a digit.
    mime.setText(files ? f_->folder.path("bell.bmp") : QStringLiteral("7"));
    // The drag is aimed at the window, so the control's centre has to be given in the window's
    // coordinates.
    const QPoint at = control->mapTo(&window, control->rect().center());
    const bool accepted = dragAndDrop(window, at, mime);

    // Files are accepted over any of the targets, text only where it can be typed.
    QCOMPARE(accepted, files || !typedIn.isEmpty());
    QVERIFY2(settingsMismatch(window).isEmpty(), qPrintable(settingsMismatch(window)));
    QCOMPARE(f_->dialogs.warnings, QStringList{});
    for (auto it = textsBefore.begin(); it != textsBefore.end(); ++it) {
        auto* holder = findWidget<QWidget>(window, it.key().toLatin1().constData());
        // For a file drag typedIn is empty, so every control takes this branch and a path typed
        // anywhere would be noticed.
        if (it.key() != typedIn) {
            QCOMPARE(textOf(holder), it.value());
            continue;
        }
        // The digit went in where it was dropped, and nothing else did.
        const QString now = textOf(holder);
        // Where in the text the digit lands is left open: "10" may become "710", "170" or "107".
        // One more character and one more 7 hold for each.
        QCOMPARE(now.size(), it.value().size() + 1);
        QCOMPARE(now.count('7'), it.value().count('7') + 1);
    }
    const QImage picture = f_->get<ondulo::PictureBox>("BMP_sample")->canvas().image();
    if (files) {
        QCOMPARE(window.PictureFileName(), f_->folder.path("bell.bmp"));
        // Two pixels tell the pictures apart: (200, 30) lies on the dropped file's black row, and
        // (220, 0) is black only in the earlier picture.
        QVERIFY(picture.pixel(200, 30) == ondulo::Canvas::kBlack);
        QVERIFY(picture.pixel(220, 0) != ondulo::Canvas::kBlack); // the Λ is gone
    } else {
        QCOMPARE(window.PictureFileName(), QString("default.bmp"));
        QCOMPARE(picture, pictureBefore);
        // A digit typed into one of the other edits may rightly change the settings, so they are
        // compared only when nothing was typed or the text went into Memo1.
        if (typedIn.isEmpty() || typedIn == "Memo1")
            QVERIFY(window.SampleSettings() == settingsBefore);
    }
}

void TestDropsPastes::emptyClipboardPastesNothing_data() {
    QTest::addColumn<QString>("control"); // in the main window, or "Help:" and a Help panel
    QTest::addColumn<QString>("how");
    for (const char* control : {"Memo1", "Edit1", "Duration_text", "Help:HelpMemo"}) {
        QTest::addRow("%s, Shift+Insert", control) << control << "Shift+Insert";
        QTest::addRow("%s, Ctrl+Shift+Insert", control) << control << "Ctrl+Shift+Insert";
        QTest::addRow("%s, middle button", control) << control << "middle button";
    }
}

void TestDropsPastes::emptyClipboardPastesNothing() {
    QFETCH(QString, control);
    QFETCH(QString, how);
    QWidget* root = f_->window.get();
    // The five characters of "Help:" pick the window and are cut off, leaving the control's object
    // name.
    if (control.startsWith("Help:")) {
        f_->window->HelpClick();
        root = f_->window->HelpForm();
        QVERIFY(QTest::qWaitForWindowExposed(root));
        control.remove(0, 5);
    }
    auto* widget = findWidget<QWidget>(*root, control.toLatin1().constData());
    // Mouse events of a text box go to its viewport.
    auto* area = qobject_cast<QAbstractScrollArea*>(widget);
    QWidget* mouseTarget = area != nullptr ? area->viewport() : widget;
    widget->setFocus();
    const QString before = textOf(widget);
    // Kept as one lambda so that both attempts are made in exactly the same way.
    const auto paste = [&] {
        if (how == "Shift+Insert")
            QTest::keyClick(widget, Qt::Key_Insert, Qt::ShiftModifier);
        else if (how == "Ctrl+Shift+Insert")
            QTest::keyClick(widget, Qt::Key_Insert, Qt::ControlModifier | Qt::ShiftModifier);
        else
            QTest::mouseClick(mouseTarget, Qt::MiddleButton);
    };

    QClipboard* clipboard = QGuiApplication::clipboard();
    if (how == "middle button" && !clipboard->supportsSelection())
        QSKIP("this platform has no selection to paste");
    if (how.endsWith("Insert")) {
        // Asks Qt whether this platform binds the keys to pasting. Where it does not, the second
        // attempt could not insert "42" and the test would fail for no reason.
        QKeyEvent probe(QEvent::KeyPress, Qt::Key_Insert,
                        how == "Shift+Insert" ? Qt::ShiftModifier
                                              : Qt::ControlModifier | Qt::ShiftModifier);
        if (!probe.matches(QKeySequence::Paste))
            QSKIP("these keys do not paste on this platform");
    }
    // Text edits paste the selection on Ctrl+Shift+Insert and the middle button where the
    // system has one.
    const QClipboard::Mode mode = how != "Shift+Insert" && clipboard->supportsSelection()
                                      ? QClipboard::Selection
                                      : QClipboard::Clipboard;
    // Empties just the clipboard this way of pasting reads from; the selection and the ordinary
    // clipboard are separate.
    clipboard->clear(mode);
    // Makes sure the starting point is right: the guard itself must see that clipboard as yielding
    // nothing.
    QVERIFY(ondulo::PasteGuard::clipboardYieldsNothing(mode == QClipboard::Selection));
    // Installed after the setup, so that just the paste itself is counted. Text controls paste on
    // the release of the middle button, which is why releases are counted and not presses.
    Reached reachedKeys(widget);
    Reached reachedMouse(mouseTarget);
    paste();
    // The paste never reached the control: a text control would paste from nothing.
    QCOMPARE(reachedKeys.keys + reachedMouse.releases, 0);
    QCOMPARE(textOf(widget), before);

    // With something to paste, the paste goes through.
    clipboard->setText("42", mode);
    paste();
    // The control keeps its earlier text around the pasted one, so this looks for "42" inside it
    // instead of comparing the whole.
    QVERIFY2(textOf(widget).contains("42"), qPrintable(textOf(widget)));
}

QTEST_MAIN(TestDropsPastes)
#include "test_drops_pastes.moc"
