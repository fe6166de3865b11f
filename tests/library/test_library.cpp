/*
 * Checks how sound libraries are listed, shown and opened. makePair() writes small libraries of
 * settings and pictures into a work folder; list_library() turns the folders into LibrarySound
 * entries, which the library window shows as a tree and the main window opens. One test reads the
 * library in the source tree instead and checks that its sounds can be planned. The last test
 * opens a sound, undoes and redoes it, then saves, comparing the library's picture before and
 * after.
 */
#include "library/library_window.h"
#include "library/sound_library.h"
#include "picture/bitmap_file.h"
#include "picture/canvas.h"
#include "settings/settings_file.h"
#include "synth/explore/envelope_shapes.h"
#include "synth/sound_plan.h"
#include "window_fixture.h"

#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>

namespace {

// A settings file and a picture of one envelope shape, as the library holds them.
void makePair(const QString& folder, const QString& name, int duration) {
    // Creates missing parent folders and accepts an existing one, so several pairs can share a
    // category.
    QDir().mkpath(folder);
    ondulo::SampleSettings settings = ondulo::first_start_settings();
    // The duration is what tells one pair's settings from another's in the tests.
    settings.Duration = duration;
    ondulo::SaveSampleSettings(settings, (folder + "/" + name + ".set").toStdString());
    QImage image(441, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Draws one black pixel per column, sinking from row 30 at x = 0 to row 74 at x = 440, because
    // y grows downwards.
    for (int x = 0; x < 441; ++x)
        image.setPixel(x, 30 + x / 10, qRgb(0, 0, 0));
    ondulo::save_bitmap(image, folder + "/" + name + ".bmp");
}

} // namespace

class TestLibrary : public QObject {
    Q_OBJECT
private slots:
    void listsByCategoryWithTheUsersBeside();
    void theShippedLibraryMakesSounds();
    void aChosenSoundIsOneStepAndKeepsTheLibrary();
};

void TestLibrary::listsByCategoryWithTheUsersBeside() {
    WorkFolder folder;
    makePair(folder.path("shipped/pluck"), "p1", 1);
    makePair(folder.path("shipped/bell"), "b2", 2);
    makePair(folder.path("shipped/bell"), "b1", 1);
    // Settings without a picture beside them are no library sound; the list expected below leaves
    // this one out.
    ondulo::SaveSampleSettings(ondulo::first_start_settings(),
                               folder.stdPath("shipped/bell/no-picture.set"));
    makePair(folder.path("mine"), "loose", 1);
    makePair(folder.path("mine/drums"), "kick", 1);
    // The second shipped folder does not exist: it must add nothing and raise no error.
    const QList<ondulo::LibrarySound> sounds =
        ondulo::list_library({folder.path("shipped"), folder.path("missing")}, folder.path("mine"));
    QStringList seen;
    for (const ondulo::LibrarySound& s : sounds)
        seen << s.category + "/" + s.name + (s.own ? " (own)" : "");
    // Within a category the names are sorted, as b2 was written before b1. The user's sounds come
    // after the shipped ones, and one lying directly in the user's folder takes that folder's
    // name, "mine", as its category.
    QCOMPARE(seen, (QStringList{"Колокол/b1", "Колокол/b2", "Щипок/p1", "mine/loose (own)",
                                "drums/kick (own)"}));
    QCOMPARE(sounds[0].picture, folder.path("shipped/bell/b1.bmp"));

    ondulo::LibraryWindow window(nullptr, {folder.path("shipped")}, folder.path("mine"));
    window.showListed();
    auto* tree = window.findChild<QTreeWidget*>("LibraryTree");
    QCOMPARE(tree->topLevelItemCount(), 3); // two categories and the user's own
    QCOMPARE(tree->topLevelItem(2)->text(0), QStringLiteral("Мои звуки"));
    QSignalSpy chosen(&window, &ondulo::LibraryWindow::chosen);
    QTreeWidgetItem* b2 = tree->topLevelItem(0)->child(1);
    // The item has to be inside the viewport for a click at its rectangle to land on it.
    tree->scrollToItem(b2);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(b2).center());
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen[0][0].value<ondulo::LibrarySound>().name, QString("b2"));
    // A category heading is no sound.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      tree->visualItemRect(tree->topLevelItem(0)).center());
    QCOMPARE(chosen.size(), 1);
}

// What the package installs: at least 40 sounds in eight categories, each a sound Start can
// write, with an envelope that sounds.
void TestLibrary::theShippedLibraryMakesSounds() {
    // The empty second argument stands for no folder of the user's own.
    const QList<ondulo::LibrarySound> sounds = ondulo::list_library({ONDULO_SOURCE_LIBRARY}, {});
    QVERIFY(sounds.size() >= 40);
    QSet<QString> categories;
    QSet<QByteArray> pictures; // no two sounds drawn alike
    for (const ondulo::LibrarySound& sound : sounds) {
        categories.insert(sound.category);
        // Pictures are compared as whole files, so two sounds with identical bytes fail even under
        // different names.
        const QByteArray pictureBytes = readFile(sound.picture);
        QVERIFY2(!pictures.contains(pictureBytes), qPrintable(sound.picture));
        pictures.insert(pictureBytes);
        ondulo::SampleSettings settings;
        ondulo::LoadSampleSettings(settings, sound.settings.toStdString());
        // plan_sound() gives an empty optional when it has no plan for the settings; the message
        // names the file concerned.
        QVERIFY2(ondulo::plan_sound(settings).has_value(), qPrintable(sound.settings));
        const ondulo::Canvas picture(ondulo::load_bitmap(sound.picture));
        QVERIFY(ondulo::highest_level(picture.blackMask()) > 50);
    }
    QCOMPARE(categories.size(), 8);
}

void TestLibrary::aChosenSoundIsOneStepAndKeepsTheLibrary() {
    WindowFixture f;
    // The library lies in a subfolder of the work folder, so a save into the work folder and the
    // library's own file are different files with the same name.
    makePair(f.folder.path("lib/bell"), "tolling", 3);
    const QByteArray shippedBytes = readFile(f.folder.path("lib/bell/tolling.bmp"));
    TF1& window = *f.window;
    // Comparing grabs tests what the user sees, not just the stored picture.
    const QImage before = f.get<QWidget>("BMP_sample")->grab().toImage();
    const ondulo::SampleSettings settingsBefore = window.SampleSettings();
    const auto sounds = ondulo::list_library({f.folder.path("lib")}, {});
    QCOMPARE(sounds.size(), 1);
    window.openLibrarySound(sounds[0]);
    QCOMPARE(window.SampleSettings().Duration, 3);
    // The names are bare, without the library's path, which is what leads the later save to the
    // working folder.
    QCOMPARE(window.PictureFileName(), QString("tolling.bmp"));
    QCOMPARE(window.SettingsFileName(), QString("tolling.set"));
    QVERIFY(f.get<QWidget>("BMP_sample")->grab().toImage() != before);
    // Undone, the names go back with the picture and settings: a save then writes the earlier
    // sound under its own names, not under the library sound's.
    window.undoPicture();
    // A single undo has to bring back settings, picture and both names together; a second step
    // would leave them out of line in between.
    QVERIFY(window.SampleSettings() == settingsBefore);
    QCOMPARE(f.get<QWidget>("BMP_sample")->grab().toImage(), before);
    QCOMPARE(window.PictureFileName(), QString("default.bmp"));
    QCOMPARE(window.SettingsFileName(), QString("default.set"));
    // The label must follow the name on undo too, not merely the value behind it.
    QCOMPARE(f.get<QLabel>("SETfilename")->text(), QString("Файл настроек: default.set"));
    window.redoPicture();
    QCOMPARE(window.PictureFileName(), QString("tolling.bmp"));
    QCOMPARE(window.SettingsFileName(), QString("tolling.set"));
    QVERIFY(window.SampleSettings().Duration == 3);
    // Saving writes into the working folder, never into the library.
    window.SaveBMPClick();
    window.SaveSETbuttonClick();
    QVERIFY(QFile::exists(f.folder.path("tolling.bmp")));
    // Same file name, other folder: the library's bytes must be those read before the sound was
    // opened.
    QCOMPARE(readFile(f.folder.path("lib/bell/tolling.bmp")), shippedBytes);
}

QTEST_MAIN(TestLibrary)
#include "test_library.moc"
