#pragma once

#include "library/sound_library.h"

#include <QWidget>

class QLabel;
class QTreeWidget;

namespace ondulo {

/// «Библиотека звуков»: a tool window listing the shipped sounds by category and the user's
/// own folder beside them; a click on a sound asks for it to be loaded.
class LibraryWindow : public QWidget {
    Q_OBJECT
public:
    /// A hidden window beside `owner`, listing `shipped` and `own` (see `list_library`).
    LibraryWindow(QWidget* owner, QStringList shipped, QString own);

    /// Lists the folders again, as they are now, and shows the window.
    void showListed();
    const QList<LibrarySound>& sounds() const { return sounds_; }

signals:
    void chosen(const ondulo::LibrarySound& sound);

private:
    void fill();

    QStringList shipped_;
    QString own_;
    QList<LibrarySound> sounds_;
    QTreeWidget* tree_ = nullptr;
    QLabel* ownLine_ = nullptr;
};

} // namespace ondulo
