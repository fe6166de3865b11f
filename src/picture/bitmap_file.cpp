#include "bitmap_file.h"

#include "fileio/file_error.h"
#include "fileio/safe_file_writer.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <cerrno>
#include <memory>

namespace ondulo {

namespace {

constexpr qint64 kFileHeaderSize = 14;
constexpr qint64 kInfoHeaderMinSize = 12;

quint32 le32(const QByteArray& bytes, int at) {
    quint32 v = 0;
    for (int b = 0; b < 4; ++b)
        v |= static_cast<quint32>(static_cast<quint8>(bytes[at + b])) << (8 * b);
    return v;
}

} // namespace

QImage load_bitmap(const QString& path) {
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly) || QFileInfo(path).isDir())
        throw StreamError::cannotOpen(QFile::encodeName(path).toStdString(), errno != 0 ? errno : EISDIR);
    return decode_bitmap(file.readAll());
}

QImage decode_bitmap(const QByteArray& bytes) {
    if (bytes.size() < kFileHeaderSize + kInfoHeaderMinSize)
        throw StreamError::readError();
    if (bytes[0] != 'B' || bytes[1] != 'M')
        throw StreamError("Bitmap image is not valid");
    // Pixel data that the header places beyond the end of the file: the file ends early.
    if (le32(bytes, 10) > static_cast<quint32>(bytes.size()))
        throw StreamError::readError();

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    reader.setAutoTransform(false);
    QImage image = reader.read();
    if (image.isNull())
        throw reader.error() == QImageReader::DeviceError ? StreamError::readError()
                                                          : StreamError("Bitmap image is not valid");
    return image;
}

void save_bitmap(const QImage& image, const QString& path) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "BMP"))
        throw StreamError::writeError();

    std::unique_ptr<SafeFileWriter> writer;
    try {
        writer = std::make_unique<SafeFileWriter>(path.toStdString());
    } catch (const FileError& e) {
        throw StreamError::cannotCreate(QFile::encodeName(path).toStdString(), e.systemError());
    }
    try {
        writer->write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        writer->commit();
    } catch (const FileError&) {
        throw StreamError::writeError();
    }
}

} // namespace ondulo
