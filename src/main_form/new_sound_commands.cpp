/*
 * Makes a new sound and puts it into the document as one replacement of picture and settings.
 * Randomise and mutate share changeWholeSound, which alters a copy of the current sound, while a
 * library sound is loaded from its two files. Both paths end in replaceWhole followed by the
 * replaced signal, so a listener reads the document when it already holds the new sound.
 */
#include "main_form/new_sound_commands.h"

#include "document/sound_document.h"
#include "library/library_window.h"
#include "library/sound_library.h"
#include "main_form/explore_menu.h"
#include "main_form/guarded.h"
#include "picture/bitmap_file.h"
#include "qt_path/local_path.h"
#include "settings/settings_file.h"
#include "synth/explore/envelope_shapes.h"
#include "synth/explore/explore_random.h"
#include "synth/explore/sound_explorer.h"

#include <QWidget>
#include <random>

namespace ondulo {

NewSoundCommands::NewSoundCommands(SoundDocument& document, UserDialogs& dialogs, QMenuBar* bar,
                                   QAction* before, QWidget* window)
    : document_(document), dialogs_(dialogs), window_(window), menu_(new ExploreMenu(bar, before)) {
    connect(menu_, &ExploreMenu::randomiseRequested, this, &NewSoundCommands::RandomSoundClick);
    connect(menu_, &ExploreMenu::mutateRequested, this, &NewSoundCommands::MutateClick);
    connect(menu_, &ExploreMenu::libraryRequested, this, &NewSoundCommands::LibraryClick);
}

void NewSoundCommands::RandomSoundClick() {
    changeWholeSound([this](ExploredSound& sound, ExploreRandom& random) {
        randomise(sound, menu_->category(), menu_->locks(), random);
    });
}

void NewSoundCommands::MutateClick() {
    changeWholeSound([this](ExploredSound& sound, ExploreRandom& random) {
        mutate(sound, menu_->locks(), random);
    });
}

// The envelope travels as levels read from the picture's black mask, so the change works on a copy
// and the document is written once, at the end.
void NewSoundCommands::changeWholeSound(
    const std::function<void(ExploredSound&, ExploreRandom&)>& change) {
    ExploredSound sound{document_.settings(), envelope_levels(document_.picture().blackMask())};
    // Seeded anew on each call; no generator state carries over between commands.
    ExploreRandom random(std::random_device{}());
    change(sound, random);
    document_.replaceWhole(sound, !menu_->locks().envelope);
    emit replaced();
}

void NewSoundCommands::LibraryClick() {
    // Built on first use and kept, so chosen is connected once and one pick opens one sound.
    if (library_ == nullptr) {
        library_ = new LibraryWindow(window_, shipped_library_folders(), own_library_folder());
        connect(library_, &LibraryWindow::chosen, this, &NewSoundCommands::openLibrarySound);
    }
    library_->showListed();
    // To the left of the main window, where the preview's window does not go.
    const QRect main = window_->frameGeometry();
    // The left edge stops at 0: with the main window at 300 and a library 400 wide, 300 - 400 - 8
    // gives -108, which becomes 0.
    library_->move(std::max(0, main.left() - library_->frameGeometry().width() - 8), main.top());
}

void NewSoundCommands::openLibrarySound(const LibrarySound& sound) {
    // Both files are read before the document is touched, so a load that throws leaves the current
    // sound in place and emits nothing.
    guarded(dialogs_, window_, [&] {
        SampleSettings settings;
        LoadSampleSettings(settings, to_local_path(sound.settings));
        const Canvas picture(load_bitmap(sound.picture));
        // Saved in the working folder under the sound's name: the library stays as it is.
        document_.replaceWhole({settings, envelope_levels(picture.blackMask())}, true,
                               [&sound](WholeSound& named) {
                                   named.pictureName = sound.name + ".bmp";
                                   named.settingsName = sound.name + ".set";
                               });
        emit replaced();
    });
}

} // namespace ondulo
