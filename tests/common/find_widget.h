#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

/// The control `name` of kind `T` inside `root`. A missing control ends the test run at once,
/// naming it, rather than failing later on a null pointer.
template <typename T> T* findWidget(const QObject& root, const char* name) {
    T* found = root.findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr)
        qFatal("no control %s of the expected kind", name);
    return found;
}
