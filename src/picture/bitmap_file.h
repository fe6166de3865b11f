#pragma once

#include "fileio/stream_error.h"
#include "picture/bitmap.h"

#include <QByteArray>
#include <QString>
#include <string>

namespace ondulo {

/// Reads the Windows bitmap file `path`. Throws `StreamError`: "Cannot open file "<path>".
/// <reason>", "Bitmap image is not valid", or "Stream read error" for a file that ends before
/// the last byte its headers promise.
Bitmap load_bitmap(const QString& path);

/// Decodes the bytes of a Windows bitmap file, with the errors of `load_bitmap`. Nothing is
/// decoded from a file that ends early, so every pixel of the result comes from the file.
Bitmap decode_bitmap(const QByteArray& bytes);

/// The bytes of a Windows bitmap holding `image` in the layout `depth` (uncompressed, bottom
/// up, a 40-byte information header). Indexed layouts take each pixel's nearest palette colour.
QByteArray encode_bitmap(const QImage& image, const BitmapDepth& depth);

/// Writes `image` in the layout `depth` to `path`, replacing an existing file only once the
/// new one is complete. Throws `StreamError`: "Cannot create file "<path>". <reason>" when the
/// file cannot be created, "Stream write error" when writing fails.
void save_bitmap(const QImage& image, const QString& path, const BitmapDepth& depth = {});
/// The same to `path` as the system's bytes, whatever their encoding.
void save_bitmap(const QImage& image, const std::string& path, const BitmapDepth& depth = {});

} // namespace ondulo
