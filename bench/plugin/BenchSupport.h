#pragma once

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>

// The answer the benchmarks convert: a 24-megapixel photograph-like JPEG (gradients, edges and noise,
// so it compresses like a real picture rather than a flat one).
inline QByteArray makeLargeJpeg(int width = 6000, int height = 4000)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(42);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int noise = int(random.bounded(24u));
            const int band = ((x / 97) + (y / 61)) % 2 ? 40 : 0;
            line[x] = qRgb((x * 255 / width + noise + band) & 255, (y * 255 / height + noise) & 255,
                           ((x + y) / 37 + noise + band) & 255);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.write(image);
    return bytes;
}
