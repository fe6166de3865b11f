// The window in English when asked, and in Russian, as it always was, when not: every text a
// user sees, walked widget by widget; the choice kept; numbers read in the language's way.

#include "help_form/help_form.h"
#include "library/library_window.h"
#include "main_form/sound_analysis.h"
#include "preview/preview_form.h"
#include "texts/language.h"
#include "window_fixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTreeWidget>
#include <QtTest>

namespace {

// One letter from U+0400 to U+04FF is enough to match: "Старт" does, "WAV" does not.
const QRegularExpression kCyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));

// Every text `root` and its children show: titles, captions, hints, menus and their entries,
// lists, the help's pages. Each with where it stands, for the message of a failure.
QStringList shownTexts(const QWidget& root) {
    QStringList texts;
    // Empty texts are dropped, so the size of the list says how much text was really found.
    const auto add = [&texts](const QObject& where, const QString& text) {
        if (!text.isEmpty())
            texts << where.objectName() + ": " + text;
    };
    // Follows an action's menu and one level of submenus below it. Entries nested deeper are not
    // reached from here.
    const auto actions = [&](const QWidget& widget) {
        for (const QAction* action : widget.actions()) {
            add(*action, action->text());
            add(*action, action->toolTip());
            if (action->menu() != nullptr)
                for (const QAction* entry : action->menu()->actions()) {
                    add(*entry, entry->text());
                    if (entry->menu() != nullptr)
                        for (const QAction* inner : entry->menu()->actions())
                            add(*inner, inner->text());
                }
        }
    };
    // findChildren leaves out the widget it is called on, so the root goes in by hand.
    QList<const QWidget*> widgets{&root};
    for (const QWidget* child : root.findChildren<QWidget*>())
        widgets << child;
    // Each kind is tested on its own, not as an else-branch, so every check gets its turn at every
    // widget.
    for (const QWidget* w : widgets) {
        add(*w, w->windowTitle());
        add(*w, w->toolTip());
        actions(*w);
        if (const auto* label = qobject_cast<const QLabel*>(w))
            add(*w, label->text());
        if (const auto* button = qobject_cast<const QAbstractButton*>(w))
            add(*w, button->text());
        if (const auto* box = qobject_cast<const QGroupBox*>(w))
            add(*w, box->title());
        if (const auto* edit = qobject_cast<const QTextEdit*>(w))
            add(*w, edit->toPlainText());
        // QPlainTextEdit does not derive from QTextEdit, so the cast above misses it.
        if (const auto* edit = qobject_cast<const QPlainTextEdit*>(w))
            add(*w, edit->toPlainText());
        if (const auto* spin = qobject_cast<const QSpinBox*>(w))
            add(*w, spin->prefix());
        if (const auto* combo = qobject_cast<const QComboBox*>(w))
            for (int i = 0; i < combo->count(); ++i)
                add(*w, combo->itemText(i));
        if (const auto* list = qobject_cast<const QListWidget*>(w))
            for (int i = 0; i < list->count(); ++i)
                add(*w, list->item(i)->text());
        // The tree iterator takes only a non-const pointer; the tree is read, not changed. It
        // visits nested items too, but only their first column is collected.
        if (const auto* tree = qobject_cast<const QTreeWidget*>(w))
            for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it; ++it)
                add(*w, (*it)->text(0));
        if (const auto* bar = qobject_cast<const QMenuBar*>(w))
            for (const QAction* menu : bar->actions())
                add(*menu, menu->text());
    }
    return texts;
}

// Returns the offending texts themselves, so a failure message shows which widget still speaks
// Russian.
QStringList cyrillic(const QStringList& texts) {
    return texts.filter(kCyrillic);
}

} // namespace

class TestLanguages : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void windowsInEnglish_data();
    void windowsInEnglish();
    void messagesInEnglish();
    void russianStartUnchanged();
    void choiceIsKept();
    void numbersFollowTheLanguage();

private:
    // A member, so the folder lasts as long as the test object, across all the tests that read or
    // write the kept choice.
    QTemporaryDir config_;
};

// Runs once before the other tests. The path must be changed before any QSettings object is made,
// or the tests would read and change the real user's choice.
void TestLanguages::initTestCase() {
    // The user's configuration, for this test only.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config_.path());
}

void TestLanguages::windowsInEnglish_data() {
    QTest::addColumn<QString>("window");
    for (const char* window : {"main", "preview", "help", "about", "library"})
        QTest::newRow(window) << window;
}

// Every text of every window, with --lang en: no Cyrillic letter (the pictures' and settings'
// names are Latin here).
void TestLanguages::windowsInEnglish() {
    QFETCH(QString, window);
    // Installed before the fixture, so that the window is built with English texts from the start.
    QVERIFY(ondulo::install_language(ondulo::Language::English));
    WindowFixture f;
    QWidget* shown = f.window.get();
    if (window == "preview") {
        shown = f.window->PreviewForm();
        f.window->PreviewForm()->startInputs();
    } else if (window == "help") {
        // Help and about are already children of the main window and are only looked up; the
        // library is looked up after its menu action has run.
        shown = f.window->findChild<THelpForm*>();
    } else if (window == "about") {
        shown = f.window->findChild<QWidget*>("TAboutBox");
    } else if (window == "library") {
        f.window->findChild<QAction*>("sound_library")->trigger();
        shown = f.window->findChild<ondulo::LibraryWindow*>();
    }
    QVERIFY(shown != nullptr);
    shown->show();
    QStringList texts = shownTexts(*shown);
    if (window == "main") {
        // The hints that are made as they are shown: the picture's readout and Start's.
        QHelpEvent hint(QEvent::ToolTip, QPoint(5, 5), QPoint(5, 5));
        // Sends the tooltip event directly, as resting the mouse on the button would. The window's
        // texts are then collected a second time, after Start, because Start changes some
        // captions.
        QCoreApplication::sendEvent(f.get<QWidget>("Start"), &hint);
        f.window->StartClick();
        texts << shownTexts(*f.window);
    }
    // Guards against an empty pass: a walk that found no text would contain no Cyrillic either.
    QVERIFY2(texts.size() > 5, qPrintable(texts.join('\n')));
    QVERIFY2(cyrillic(texts).isEmpty(), qPrintable(cyrillic(texts).join('\n')));
    QVERIFY(ondulo::install_language(ondulo::Language::Russian));
}

// The boxes the window opens say it in English too.
void TestLanguages::messagesInEnglish() {
    QVERIFY(ondulo::install_language(ondulo::Language::English));
    WindowFixture f;
    writeFile(f.folder.path("notes.txt"), "text");
    f.window->openFiles({f.folder.path("notes.txt")});
    f.window->openFiles({f.folder.path("missing.flac")});
    f.window->document().setBitsPerSample(12);
    f.window->StartClick();
    f.dialogs.answers << f.folder.path("bank.txt");
    f.window->findChild<QAction*>("ExportInstrument")->trigger();
    // All three kinds of box are pooled, as only their language matters here, not how each is
    // classed.
    const QStringList shown = f.dialogs.messages + f.dialogs.errors + f.dialogs.warnings;
    QVERIFY2(shown.size() >= 3, qPrintable(shown.join('\n')));
    QVERIFY2(cyrillic(shown).isEmpty(), qPrintable(cyrillic(shown).join('\n')));
    QVERIFY(ondulo::install_language(ondulo::Language::Russian));
}

// Without --lang and with nothing kept, Russian, as the window has always been.
void TestLanguages::russianStartUnchanged() {
    // Still Russian although the tests before this one installed English: installing a language
    // does not keep it. Test functions run in the order declared, so this one precedes
    // choiceIsKept.
    QCOMPARE(ondulo::kept_language(), ondulo::Language::Russian);
    QVERIFY(ondulo::install_language(ondulo::Language::Russian));
    WindowFixture f;
    QCOMPARE(f.get<QPushButton>("Start")->text(), QString("Старт"));
    QCOMPARE(f.get<QPushButton>("OpenBMP")->text(), QString("Открыть BMP-файл"));
    QCOMPARE(f.get<QLabel>("Label1")->text(), QString("число каналов: 1; разрядность: 16 бит"));
    QCOMPARE(f.window->findChild<QMenu*>("save_menu")->title(), QString("Сохранить"));
    QCOMPARE(f.window->PreviewForm()->windowTitle(), QString("Прослушивание"));
}

// «Язык» keeps the choice in the user's configuration, for the next start.
void TestLanguages::choiceIsKept() {
    QVERIFY(ondulo::install_language(ondulo::Language::Russian));
    WindowFixture f;
    QAction* english = f.window->findChild<QAction*>("language_en");
    QVERIFY(english != nullptr);
    // The menu must mark the language in use, not just offer both.
    QVERIFY(f.window->findChild<QAction*>("language_ru")->isChecked());
    english->trigger();
    QCOMPARE(ondulo::kept_language(), ondulo::Language::English);
    QCOMPARE(f.dialogs.messages.size(), 1);
    // A fresh QSettings reads the stored value itself, so the check does not rest on kept_language
    // alone.
    QCOMPARE(QSettings(QSettings::IniFormat, QSettings::UserScope, "ondulo", "ondulo")
                 .value("language")
                 .toString(),
             QString("en"));
    // Choosing Russian again checks the way back and leaves Russian as the kept choice.
    f.window->findChild<QAction*>("language_ru")->trigger();
    QCOMPARE(ondulo::kept_language(), ondulo::Language::Russian);
}

// The analysis line's figures in the language's way: «41,3 дБ», "41.3 dB".
void TestLanguages::numbersFollowTheLanguage() {
    ondulo::SoundFit fit;
    fit.snrDb = 41.25;
    QVERIFY(ondulo::install_language(ondulo::Language::English));
    QCOMPARE(ondulo::fit_quality_text(fit), QString("match 41.3 dB"));
    QVERIFY(ondulo::install_language(ondulo::Language::Russian));
    QCOMPARE(ondulo::fit_quality_text(fit), QString("совпадение 41,3 дБ"));
}

QTEST_MAIN(TestLanguages)
#include "test_languages.moc"
