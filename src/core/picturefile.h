#pragma once

#include "image.h"
#include "imagedecoder.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <optional>

// A picture file: its format told by its first bytes, never by its name, and its
// decoding with a reason when it fails. Only regular files are read: a named pipe, a
// device or a socket is refused before a byte is read from it, as opening a pipe waits for
// a writer and reading a device may never end. Reading a file can take any time (a slow
// disk, a network folder): keep these off the main thread.
namespace PictureFile {

enum class Format { Other, Png, Jpeg };

// How many leading bytes tell the format.
constexpr qint64 signatureLength = 8;

// The format a file's leading bytes announce: PNG and JPEG by their signatures.
Format formatOf(const QByteArray& leadingBytes);

// Opens the regular file at `path` for reading into `file`. False, with `error` saying
// why, when it cannot be opened or is no regular file.
bool openRegularFile(QFile& file, const QString& path, QString* error);

// The format of the file at `path`; Other when it cannot be read or is no regular file.
Format readFormat(const QString& path);

// Decodes the file upright (EXIF orientation applied) and in sRGB, at scale 1 or, reduced,
// at the scale of the reduction. Unreadable, incomplete or undecodable files and pictures
// above Image::maximumPixels give no image, an error that says which and, in `failure`
// when given, the kind of failure.
std::optional<Image> decode(const QString& path, QString* error, ImageDecoder::Reduction reduction = {},
                            Image::DecodeFailure* failure = nullptr);

} // namespace PictureFile
