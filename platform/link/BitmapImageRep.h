#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <memory>

// A decoded bitmap with the layout of its pixel bytes. Decoded images are held in byte-ordered, meshed
// layouts (the samples of one pixel side by side, rows top to bottom, 8 bits per sample):
//   colour without alpha  RGBX8888   3 samples in 32-bit pixels (the fourth byte is padding)
//   colour with alpha     RGBA8888   4 samples, not premultiplied
//   grey                  Grayscale8 1 sample in 8-bit pixels
//   grey with alpha       2 samples (grey, alpha) in 16-bit pixels
// Samples wider than 8 bits are reduced to 8. An image with alpha whose colour samples are equal in
// every pixel is grey (decoders hand grey-with-alpha files over as colour). Decoded images are turned
// upright as their orientation tag (EXIF) says. A bitmap may also be made from raw bytes in any meshed
// or planar layout of 8-bit samples; a planar bitmap holds one plane after the other, each of
// bytesPerRow × pixelsHigh bytes.
class BitmapImageRep
{
public:
    // Images whose decoded form would need more than this are refused, so a small file declaring an
    // enormous image cannot exhaust memory; it also keeps every byte offset in 32 bits.
    static constexpr int kAllocationLimitMiB = 1024;

    // Decodes data in any format the image reader knows; nullptr, with the reason in *error, when it
    // is empty, not an image, too large, or damaged: a decoder that reports damage while it reads (a
    // cut-off JPEG decodes with its lower rows filled in) gives no bitmap.
    static std::unique_ptr<BitmapImageRep> imageRepWithData(const QByteArray& data, QString* error = nullptr);
    // The bitmap of an image already decoded; nullptr for a null image or one too large.
    static std::unique_ptr<BitmapImageRep> imageRepWithImage(QImage image);
    // A bitmap over raw bytes; nullptr when the description is inconsistent or data is too short.
    static std::unique_ptr<BitmapImageRep> imageRepWithBytes(QByteArray data, int pixelsWide, int pixelsHigh,
                                                             int samplesPerPixel, int bitsPerPixel,
                                                             int bytesPerRow, bool isPlanar, bool hasAlpha);

    int pixelsHigh() const { return m_pixelsHigh; }
    int pixelsWide() const { return m_pixelsWide; }
    int samplesPerPixel() const { return m_samplesPerPixel; }
    int bitsPerSample() const { return 8; }
    int bytesPerRow() const { return m_bytesPerRow; }
    int bitsPerPixel() const { return m_bitsPerPixel; }
    bool isPlanar() const { return m_isPlanar; }
    bool hasAlpha() const { return m_hasAlpha; }
    int numberOfPlanes() const { return m_isPlanar ? m_samplesPerPixel : 1; }

    // The pixel bytes: bytesPerRow × pixelsHigh bytes per plane, planes one after the other.
    const uchar* bitmapData() const;
    // The same bytes, for a consumer that rearranges them in place (after which the description above
    // no longer fits them).
    uchar* mutableBitmapData();
    qsizetype bitmapDataLength() const;

    // A one-line description of the bitmap's layout, for logs.
    QString description() const;

private:
    BitmapImageRep() = default;

    QImage m_image;     // the decoded image, when there is one
    QByteArray m_bytes; // otherwise the bytes
    int m_pixelsWide = 0;
    int m_pixelsHigh = 0;
    int m_samplesPerPixel = 0;
    int m_bitsPerPixel = 0;
    int m_bytesPerRow = 0;
    bool m_isPlanar = false;
    bool m_hasAlpha = false;
    QString m_formatName;
};
