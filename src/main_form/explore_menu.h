#pragma once

#include "synth/explore/explore_locks.h"
#include "synth/explore/sound_category.h"

#include <QObject>

class QAction;
class QMenuBar;

namespace ondulo {

/// The «Звук» menu: a new sound of the chosen category (Ctrl+R), a mutation of the current
/// one (Ctrl+Shift+R), the category, the locks that keep parts of the sound as they are, and
/// the library of sounds.
/// The choices live here, for the window's session; opening files does not touch them.
class ExploreMenu : public QObject {
    Q_OBJECT
public:
    /// The menu goes into `bar` before `before`.
    ExploreMenu(QMenuBar* bar, QAction* before);

    SoundCategory category() const { return category_; }
    const ExploreLocks& locks() const { return locks_; }

    QAction* randomAction = nullptr;
    QAction* mutateAction = nullptr;
    QAction* libraryAction = nullptr;

signals:
    void randomiseRequested();
    void mutateRequested();
    void libraryRequested();

private:
    SoundCategory category_ = SoundCategory::Bell;
    ExploreLocks locks_;
};

} // namespace ondulo
