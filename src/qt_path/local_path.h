#pragma once

#include <QString>
#include <string>

namespace ondulo {

/// A file name as the file system takes it: the system's bytes. A name read with
/// `from_local_path` comes back byte for byte, those that are no UTF-8 included.
std::string to_local_path(const QString& name);

/// A path of the system as text for the window. Bytes that are no UTF-8 (a name written in
/// another encoding) are kept as the code points U+DC80…U+DCFF, one a byte, which
/// `to_local_path` turns back into those bytes; the window shows them as unknown characters.
QString from_local_path(const std::string& path);

} // namespace ondulo
