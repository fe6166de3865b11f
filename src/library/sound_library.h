#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace ondulo {

/// A sound of the library: a settings file and a picture of the same name in a folder.
struct LibrarySound {
    QString name;     ///< the files' name without extension
    QString category; ///< the folder's title: a known category's Russian name, else the folder's
    QString picture;  ///< the .bmp
    QString settings; ///< the .set
    bool own = false; ///< in the user's own folder

    bool operator==(const LibrarySound&) const = default;
};

/// The sounds under `shipped` and `own`, each a folder of category folders (or of pairs
/// directly, listed under the folder's own name): every .set with a .bmp of the same name,
/// in order of category, then name. A folder that does not exist gives nothing.
QList<LibrarySound> list_library(const QStringList& shipped, const QString& own);

/// The folders the package installs the library into, where they exist (and the source
/// tree's, for a build that is not installed).
QStringList shipped_library_folders();
/// The user's own folder of sounds: ondulo/library in the user's data folder.
QString own_library_folder();

} // namespace ondulo
