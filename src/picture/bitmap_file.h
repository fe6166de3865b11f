#pragma once

#include <QImage>
#include <QString>
#include <stdexcept>

namespace ondulo {

/// A bitmap that could not be read or written; `what()` is the text the user sees (UTF-8).
class BitmapError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Reads the Windows bitmap file `path`. Throws `BitmapError`: "Cannot open file "<path>".
/// <reason>", "Bitmap image is not valid", or "Stream read error" for a file that ends early.
QImage load_bitmap(const QString& path);

/// Writes `image` as a Windows bitmap to `path`, replacing an existing file only once the new
/// one is complete. Throws `BitmapError`: "Cannot create file "<path>". <reason>" when the
/// file cannot be created, "Stream write error" when writing fails.
void save_bitmap(const QImage& image, const QString& path);

} // namespace ondulo
