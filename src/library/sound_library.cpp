/*
 * Finds the library's sounds on disk: one step pairs .set with .bmp files in a single folder, the
 * next applies it to a root and its direct subfolders, and `list_library` joins the roots, shipped
 * sounds first. Nothing is cached, so each call reads the folders as they are then.
 */
#include "library/sound_library.h"

#include "texts/category_title.h"

#include "synth/explore/sound_category.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>

namespace ondulo {

namespace {

QString titleOf(const QString& folder) {
    if (const auto category = category_from_key(folder.toStdString()))
        return category_title_text(*category);
    return folder;
}

void addPairs(QList<LibrarySound>& sounds, const QDir& dir, const QString& category, bool own) {
    for (const QFileInfo& set : dir.entryInfoList({"*.set"}, QDir::Files, QDir::Name)) {
        // Just the last extension is dropped: a.b.set looks for a.b.bmp and is left out when there
        // is none.
        const QString picture = dir.filePath(set.completeBaseName() + ".bmp");
        if (QFileInfo::exists(picture))
            sounds.push_back({set.completeBaseName(), category, picture, set.filePath(), own});
    }
}

void addFolder(QList<LibrarySound>& sounds, const QString& path, bool own) {
    // An empty path would make QDir stand for the current directory.
    if (path.isEmpty())
        return;
    const QDir root(path);
    if (!root.exists())
        return;
    addPairs(sounds, root, titleOf(root.dirName()), own);
    for (const QString& sub : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        addPairs(sounds, QDir(root.filePath(sub)), titleOf(sub), own);
}

} // namespace

QList<LibrarySound> list_library(const QStringList& shipped, const QString& own) {
    QList<LibrarySound> sounds;
    for (const QString& folder : shipped)
        addFolder(sounds, folder, false);
    QList<LibrarySound> mine;
    addFolder(mine, own, true);
    // Stable, so that sounds of one category keep the order in which they were found. The user's
    // own stay out of the sort and follow at the end.
    std::stable_sort(
        sounds.begin(), sounds.end(),
        [](const LibrarySound& a, const LibrarySound& b) { return a.category < b.category; });
    return sounds + mine;
}

QStringList shipped_library_folders() {
    QStringList folders = QStandardPaths::locateAll(
        QStandardPaths::GenericDataLocation, "ondulo/library", QStandardPaths::LocateDirectory);
    for (const QString& candidate :
         {QCoreApplication::applicationDirPath() + "/../share/ondulo/library",
          QStringLiteral(ONDULO_SOURCE_LIBRARY)}) {
        const QString path = QDir::cleanPath(candidate);
        // The first candidate that exists shuts out the second, as the list is then no longer
        // empty.
        if (folders.isEmpty() && QFileInfo(path).isDir())
            folders.push_back(path);
    }
    return folders;
}

QString own_library_folder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           "/ondulo/library";
}

} // namespace ondulo
