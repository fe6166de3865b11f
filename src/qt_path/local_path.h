#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <string>

namespace ondulo {

/// A file name as the file system takes it: the core's paths are bytes in the local encoding.
inline std::string to_local_path(const QString& name) {
    return QFile::encodeName(name).toStdString();
}

/// A path of the core as text for the window.
inline QString from_local_path(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

} // namespace ondulo
