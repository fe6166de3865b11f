#pragma once

#include <QObject>
#include <functional>

class QMenuBar;
class QAction;
class QWidget;

namespace ondulo {

class ExploreMenu;
class ExploreRandom;
class LibraryWindow;
class SoundDocument;
class UserDialogs;
struct ExploredSound;
struct LibrarySound;

/// New sounds from the «Звук» menu: randomise (Ctrl+R) and mutate (Ctrl+Shift+R) within the
/// menu's category and locks, and a sound of the library (Ctrl+L). Each is one step to undo,
/// picture and settings together.
class NewSoundCommands : public QObject {
    Q_OBJECT
public:
    /// The menu goes into `bar` before `before`.
    NewSoundCommands(SoundDocument& document, UserDialogs& dialogs, QMenuBar* bar, QAction* before,
                     QWidget* window);

    void RandomSoundClick();
    void MutateClick();
    /// «Библиотека звуков»: the library's window; a sound chosen there becomes the picture
    /// and settings, named in the working folder (not yet saved).
    void LibraryClick();
    void openLibrarySound(const LibrarySound& sound);

signals:
    /// The document's sound was replaced as a whole: the window shows it.
    void replaced();

private:
    /// Changes the picture and settings together by `change`, unless the envelope is locked
    /// (then the picture stays as it is, pixel for pixel).
    void changeWholeSound(const std::function<void(ExploredSound&, ExploreRandom&)>& change);

    SoundDocument& document_;
    UserDialogs& dialogs_;
    QWidget* window_;
    ExploreMenu* menu_;
    LibraryWindow* library_ = nullptr;
};

} // namespace ondulo
