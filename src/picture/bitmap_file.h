#pragma once

#include "fileio/stream_error.h"

#include <QImage>
#include <QString>

namespace ondulo {

/// Reads the Windows bitmap file `path`. Throws `StreamError`: "Cannot open file "<path>".
/// <reason>", "Bitmap image is not valid", or "Stream read error" for a file that ends early.
QImage load_bitmap(const QString& path);

/// Decodes the bytes of a Windows bitmap file, with the errors of `load_bitmap`.
QImage decode_bitmap(const QByteArray& bytes);

/// Writes `image` as a Windows bitmap to `path`, replacing an existing file only once the new
/// one is complete. Throws `StreamError`: "Cannot create file "<path>". <reason>" when the
/// file cannot be created, "Stream write error" when writing fails.
void save_bitmap(const QImage& image, const QString& path);

} // namespace ondulo
