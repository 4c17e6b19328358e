#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Writes PNG files quickly: one fixed row filter (Up) and run-length zlib instead of Qt's writer, which has
// libpng try every filter on every row. Flat drawings compress nearly as well (files grow by a tenth or
// two) in a fraction of the time. Decoded, the file gives the image's pixels exactly, as Qt's writer does.
namespace PngEncoder {

// Encodes the image into `out`: 8-bit RGB without an alpha channel, RGBA with one, the image's resolution
// (pHYs) and texts (tEXt) kept. Returns false, with the reason in `error`, for a null image or a failure.
bool encode(const QImage& image, QByteArray* out, QString* error = nullptr);

} // namespace PngEncoder
