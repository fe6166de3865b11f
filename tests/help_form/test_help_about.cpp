/*
 * Drives the Help and About windows through the main window, using real key presses and clicks. A
 * new WindowFixture is shown and activated before each test and destroyed after it, so no topic
 * choice or open window carries over. The tests find controls by object name and judge the current
 * Help topic by which text panel is on top. They also check that both windows leave the main one
 * usable and do not keep the program running once it closes.
 */
#include "about_form/about_form.h"
#include "help_form/help_form.h"
#include "window_fixture.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>
#include <QtTest>

class TestHelpAbout : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void f1OpensHelpOnce();
    void topicsSwitchByClickAndKeys();
    void topicTexts_data();
    void topicTexts();
    void enlargingKeepsTheControls();
    void aboutHidesOnOk();
    void mainWindowStaysUsable();
    void closingTheMainWindowEndsTheProgram();

private:
    // The pointer belongs to the current fixture's Help window and is good only until cleanup().
    QPlainTextEdit* panel(const char* name) {
        return findWidget<QPlainTextEdit>(*f_->window->HelpForm(), name);
    }
    QListWidget* list() { return findWidget<QListWidget>(*f_->window->HelpForm(), "HelpListBox"); }
    /// The panel on top: the one the user reads.
    QString shownPanel() {
        // The numbered panels are asked first because HelpMemo stays visible beneath them; asking
        // it first would hide the real answer. isVisibleTo() leaves the Help window's own state
        // out, so this also works while that window is hidden.
        for (const char* name : {"Memo1", "Memo2", "Memo3", "Memo4"})
            if (panel(name)->isVisibleTo(f_->window->HelpForm()))
                return name;
        return panel("HelpMemo")->isVisibleTo(f_->window->HelpForm()) ? "HelpMemo" : "";
    }

    std::unique_ptr<WindowFixture> f_;
};

void TestHelpAbout::init() {
    f_ = std::make_unique<WindowFixture>();
    f_->window->show();
    // Tests send keys to QApplication::focusWidget(), which is null while none of the program's
    // windows is active.
    QVERIFY(QTest::qWaitForWindowActive(f_->window.get()));
}

void TestHelpAbout::cleanup() {
    f_.reset();
}

void TestHelpAbout::f1OpensHelpOnce() {
    // Both windows exist from the start, merely hidden.
    QVERIFY(!f_->window->HelpForm()->isVisible());
    QVERIFY(!f_->window->AboutBox()->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    QVERIFY(f_->window->HelpForm()->isVisible());
    QCOMPARE(f_->window->HelpForm()->windowTitle(), QString("Помощь"));
    QVERIFY(QTest::qWaitForWindowExposed(f_->window->HelpForm()));
    QCOMPARE(shownPanel(), QString("HelpMemo"));
    // No row is selected at first, yet the panel shown is the one that belongs to row 0.
    QCOMPARE(list()->currentRow(), -1);
    // Focus must return to the main window, or the second F1 would go to Help instead of asking
    // the main window to open it again.
    f_->window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f_->window.get()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    QCOMPARE(f_->window->findChildren<THelpForm*>().size(), 1);
    QVERIFY(f_->window->HelpForm()->isVisible());
}

void TestHelpAbout::topicsSwitchByClickAndKeys() {
    f_->window->HelpClick();
    QVERIFY(QTest::qWaitForWindowExposed(f_->window->HelpForm()));
    QCOMPARE(list()->count(), 5);
    QCOMPARE(list()->item(0)->text(), QString("Общие сведения о программе"));
    QCOMPARE(list()->item(4)->text(), QString("Контакты"));
    // visualItemRect() answers in the viewport's coordinates, so the click is sent to the viewport
    // and not to the list. Item 2 is the third row and brings up Memo2: the panel's number equals
    // the row, with HelpMemo for row 0.
    const QRect third = list()->visualItemRect(list()->item(2));
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, third.center());
    QCOMPARE(shownPanel(), QString("Memo2"));
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_Down);
    QCOMPARE(shownPanel(), QString("Memo3"));
    QTest::keyClick(list(), Qt::Key_Down);
    QCOMPARE(shownPanel(), QString("Memo4"));
    // Three steps up lead from row 4 to row 1; the checks in between would add nothing new.
    QTest::keyClick(list(), Qt::Key_Up);
    QTest::keyClick(list(), Qt::Key_Up);
    QTest::keyClick(list(), Qt::Key_Up);
    QCOMPARE(shownPanel(), QString("Memo1"));
    QTest::keyClick(list(), Qt::Key_Up);
    QCOMPARE(shownPanel(), QString("HelpMemo"));
    // Clearing the selection must fall back to the first text rather than leave the last topic on
    // top.
    list()->setCurrentRow(-1);
    QCOMPARE(shownPanel(), QString("HelpMemo"));
    QVERIFY(panel("HelpMemo")->isVisibleTo(f_->window->HelpForm())); // never hidden
}

void TestHelpAbout::topicTexts_data() {
    QTest::addColumn<QString>("name");
    // "lines" is the panel's total count, while "line" is the zero-based index of the one
    // compared, so the last line of 10 has index 9.
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("text");
    QTest::newRow("HelpMemo")
        << "HelpMemo" << 1 << 0
        << "    Программа предназначена для синтеза звуков и сохранения их в WAV-файлах. ";
    QTest::newRow("Memo1 first") << "Memo1" << 10 << 0
                                 << "     Исходными данными для работы синтезатора являются:";
    // This line and the next are one sentence broken by hand: the first keeps its tab and its
    // trailing blank, the second starts without a tab.
    QTest::newRow("Memo1 tab")
        << "Memo1" << 10 << 4
        << "\t-- частота в Гц и амплитуда в процентах от максимальной громкости (сумма амплитуд "
           "всех гармоник во ";
    QTest::newRow("Memo1 no tab") << "Memo1" << 10 << 5
                                  << "избежание искажения сигнала должна быть менее 100);";
    QTest::newRow("Memo1 last") << "Memo1" << 10 << 9
                                << "\t-- разрядность: 8 или 16 бит на выборку;";
    QTest::newRow("Memo2 first")
        << "Memo2" << 8 << 0
        << "     Гармоники, модулируемые огибающей, формируются из синусоидалных сигналов "
           "заданной частоты с ";
    QTest::newRow("Memo2 last")
        << "Memo2" << 8 << 7
        << "сохранять изображение непосредственно в оболочке программы Ondulo.";
    QTest::newRow("Memo3 quotes")
        << "Memo3" << 13 << 6
        << "кнопки и пункты меню с \"горячими клавишами\". То же касается и файла настроек "
           "синтеза.";
    QTest::newRow("Memo3 two trailing blanks")
        << "Memo3" << 13 << 8
        << "именем. Также можно открыть для прослушивания произвольный WAV-файл.  ";
    // The last of 13 lines holds nothing but blanks, so trimming the text would break this row.
    QTest::newRow("Memo3 five blanks") << "Memo3" << 13 << 12 << "     ";
    QTest::newRow("Memo4 site")
        << "Memo4" << 2 << 0
        << "Новая информация и обновления доступны на сайте https://ondulo.example.org.";
    QTest::newRow("Memo4 mail")
        << "Memo4" << 2 << 1
        << "При обнаружении каких-либо ошибок или для высказывания пожеланий можно писать на "
           "адрес:  support@ondulo.example.org.";
}

void TestHelpAbout::topicTexts() {
    QFETCH(QString, name);
    QFETCH(int, lines);
    QFETCH(int, line);
    // toPlainText() has a newline only where the text itself has one. Wrapping at the panel's edge
    // does not change the count.
    const QStringList shown = panel(qPrintable(name))->toPlainText().split('\n');
    // Comes before at(), which must not be given an index past the end; a failed comparison leaves
    // the test here.
    QCOMPARE(shown.size(), lines);
    QTEST(shown.at(line), "text");
}

void TestHelpAbout::enlargingKeepsTheControls() {
    f_->window->HelpClick();
    f_->window->HelpForm()->resize(1200, 600);
    // The positions are fixed, not stretched with the window: the panels end at x = 200 + 593 =
    // 793, although the form is now 1200 wide.
    QCOMPARE(list()->geometry(), QRect(3, 8, 193, 225));
    // All five panels cover the same rectangle, so the stacking alone decides which one is read.
    for (const char* name : {"HelpMemo", "Memo1", "Memo2", "Memo3", "Memo4"})
        QCOMPARE(panel(name)->geometry(), QRect(200, 8, 593, 225));
}

void TestHelpAbout::aboutHidesOnOk() {
    f_->window->aboutClick();
    TAboutBox* about = f_->window->AboutBox();
    QVERIFY(QTest::qWaitForWindowExposed(about));
    QCOMPARE(about->windowTitle(), QString("О программе"));
    QCOMPARE(about->size(), QSize(161, 135));
    QVERIFY(!(about->windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(about->windowFlags() & Qt::WindowSystemMenuHint));
    QVERIFY(!(about->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(about->windowFlags() & Qt::WindowMaximizeButtonHint));
    // A close from the window manager (a button it draws anyway, Alt+F4) does not hide it.
    QCloseEvent fromTheWindowManager;
    // Marks the event as coming from the window system, which spontaneous() then reports; an event
    // built in code starts without the mark. The call below goes through QObject because event()
    // is public there but protected in QWidget.
    QSpontaneKeyEvent::setSpontaneous(&fromTheWindowManager);
    // Straight to the window: sending would drop the mark of an event from outside.
    static_cast<QObject*>(about)->event(&fromTheWindowManager);
    // A close event starts out accepted, so this shows that the window refused it.
    QVERIFY(!fromTheWindowManager.isAccepted());
    QVERIFY(about->isVisible());
    QCOMPARE(findWidget<QLabel>(*about, "ProductName")->text(), QString("Ondulo"));
    QVERIFY(!findWidget<QLabel>(*about, "ProgramIcon")->pixmap().isNull());
    QTest::mouseClick(findWidget<QPushButton>(*about, "OKButton"), Qt::LeftButton);
    QVERIFY(!about->isVisible());
    f_->window->aboutClick();
    QVERIFY(QTest::qWaitForWindowActive(about));
    // Sent while About is active, so the key reaches the widget with focus there.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); // Esc does nothing here
    QVERIFY(about->isVisible());
    QVERIFY(f_->window->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(!about->isVisible());
    QCOMPARE(f_->window->AboutBox(), about); // hidden, never destroyed
    QVERIFY(!f_->window->windowIcon().isNull());
}

void TestHelpAbout::mainWindowStaysUsable() {
    f_->window->HelpClick();
    f_->window->aboutClick();
    QVERIFY(QTest::qWaitForWindowExposed(f_->window->AboutBox()));
    QTest::mouseClick(f_->get<QPushButton>("Start"), Qt::LeftButton);
    // Start works with both windows open, so neither may be modal. The file is 88,258 bytes in
    // all.
    QCOMPARE(readFile(f_->folder.path("default.wav")).size(), 58 + 88200);
    QVERIFY(f_->window->HelpForm()->isVisible());
    QVERIFY(f_->window->AboutBox()->isVisible());
}

void TestHelpAbout::closingTheMainWindowEndsTheProgram() {
    // Runs the application's own event loop, as the program does: closing the main window
    // must end it although the Help and About windows are still shown.
    f_->window->HelpClick();
    f_->window->aboutClick();
    QVERIFY(QTest::qWaitForWindowExposed(f_->window->HelpForm()));
    bool endedByClose = true;
    // A zero timer fires once exec() is running, so the close happens inside the loop it is meant
    // to end.
    QTimer::singleShot(0, f_->window.get(), [this] { f_->window->close(); });
    // Keeps a failure from hanging the test: if the loop still runs after five seconds, it is
    // ended with code 1 and the flag tells that the close did not do it.
    QTimer::singleShot(5000, qApp, [&endedByClose] {
        endedByClose = false;
        QCoreApplication::exit(1);
    });
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(endedByClose);
}

// Creates the QApplication that the widgets need and whose loop the last test runs.
QTEST_MAIN(TestHelpAbout)
#include "test_help_about.moc"
