/*
 * Turns encoded image data, a decoded QImage or raw bytes into a bitmap whose byte layout is
 * described by its fields. Encoded data is decoded while the decoders' warnings are collected per
 * thread, then takes the same path as a decoded image, which picks a layout by greyness and alpha.
 * The pixels end up either in a QImage or in a byte array, and the accessors choose between the
 * two by whether the image is null.
 */
#include "platform/link/BitmapImageRep.h"

#include <QBuffer>
#include <QImageReader>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>

namespace {

// 1,073,741,824 bytes: at the four bytes a pixel counted below, an image of 16384 × 16384 just
// fits and one more column is refused.
constexpr qint64 kAllocationLimitBytes = qint64(BitmapImageRep::kAllocationLimitMiB) * 1024 * 1024;

bool isGreyFormat(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
        return true;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8: {
        // A palette is cheap to look at; only grey palettes make grey bitmaps.
        const QList<QRgb> table = image.colorTable();
        for (const QRgb c : table) {
            if (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c))
                return false;
        }
        return !table.isEmpty();
    }
    default:
        return false;
    }
}

// True when every pixel's three colour samples are equal; for images with alpha only.
bool colourSamplesAreGrey(const QImage& image)
{
    // Premultiplying scales the three samples of a pixel by one alpha, so equal samples stay equal
    // and either ARGB form is read as it is.
    const QImage argb =
        image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_ARGB32_Premultiplied
            ? image
            : image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb c = line[x];
            if (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c))
                return false;
        }
    }
    return true;
}

// Qt's image decoders report damage they read past (a cut-off JPEG, corrupt data) only as warnings in
// their logging categories, and still hand over an image. While a decode runs on a thread, those
// warnings are collected for it instead of printed; everything else goes on to the handler before.
bool isDecoderCategory(const char* category)
{
    // 14 and 15 are the lengths of the prefixes, so subcategories such as qt.gui.imageio.jpeg
    // match too.
    return category != nullptr && (std::strncmp(category, "qt.gui.imageio", 14) == 0 ||
                                   std::strncmp(category, "qt.imageformats", 15) == 0);
}

thread_local QStringList* t_decoderWarnings = nullptr;
// Atomic because the handler reads it on whatever thread logs, without taking s_captureMutex.
std::atomic<QtMessageHandler> s_previousHandler = nullptr;
QMutex s_captureMutex;
int s_captures = 0;

void decoderMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (t_decoderWarnings != nullptr && type != QtDebugMsg && type != QtInfoMsg &&
        isDecoderCategory(context.category)) {
        t_decoderWarnings->append(message);
        return;
    }
    // Null for a moment while the handler is being installed or removed, when another thread may
    // already log; the message then goes to stderr instead of being lost.
    if (const QtMessageHandler previous = s_previousHandler.load())
        previous(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

// The decoders' warnings must reach the handler even where logging rules turn them off.
QLoggingCategory::CategoryFilter s_previousFilter = nullptr;

void decoderCategoryFilter(QLoggingCategory* category)
{
    // The earlier filter goes first: run after the line below, it could turn the decoders'
    // warnings off again.
    if (s_previousFilter != nullptr)
        s_previousFilter(category);
    if (isDecoderCategory(category->categoryName()))
        category->setEnabled(QtWarningMsg, true);
}

class DecoderWarnings
{
public:
    DecoderWarnings()
    {
        static std::once_flag filterInstalled;
        // Installed once and left in place; a second installation would get this same filter back
        // as the previous one, and it would call itself without end.
        std::call_once(filterInstalled,
                       [] { s_previousFilter = QLoggingCategory::installFilter(decoderCategoryFilter); });
        QMutexLocker lock(&s_captureMutex);
        // Only the first of several overlapping captures installs the handler and only the last
        // restores it. With two decodes the count goes 1, 2, 1, 0; installing at 2 as well would
        // save decoderMessageHandler as its own predecessor, and it would recurse.
        if (s_captures++ == 0)
            s_previousHandler = qInstallMessageHandler(decoderMessageHandler);
        t_decoderWarnings = &m_warnings;
    }
    ~DecoderWarnings()
    {
        // Cleared before m_warnings is destroyed, so a later message on this thread cannot be
        // appended to a dead list.
        t_decoderWarnings = nullptr;
        QMutexLocker lock(&s_captureMutex);
        if (--s_captures == 0)
            qInstallMessageHandler(s_previousHandler.exchange(nullptr));
    }
    DecoderWarnings(const DecoderWarnings&) = delete;
    DecoderWarnings& operator=(const DecoderWarnings&) = delete;

    const QStringList& warnings() const { return m_warnings; }

private:
    QStringList m_warnings;
};

void setError(QString* error, const QString& reason)
{
    if (error != nullptr)
        *error = reason;
}

} // namespace

std::unique_ptr<BitmapImageRep> BitmapImageRep::imageRepWithData(const QByteArray& data, QString* error)
{
    if (data.isEmpty()) {
        setError(error, QStringLiteral("no image data"));
        return nullptr;
    }
    QByteArray source = data; // shares, does not copy
    QBuffer buffer(&source);
    if (!buffer.open(QIODevice::ReadOnly)) {
        setError(error, buffer.errorString());
        return nullptr;
    }
    QImageReader reader(&buffer);
    // A static setting of QImageReader: it applies to the readers of the whole process, not to
    // this one alone.
    reader.setAllocationLimit(kAllocationLimitMiB);
    // Upright as the photo's orientation tag says, the way every viewer shows it.
    reader.setAutoTransform(true);
    QImage image;
    bool read = false;
    QStringList warnings;
    {
        // The block ends the capture as soon as the read is over; the warnings are copied out
        // because they belong to capture.
        DecoderWarnings capture;
        read = reader.read(&image);
        warnings = capture.warnings();
    }
    if (!read) {
        QString reason = reader.errorString();
        if (!warnings.isEmpty())
            reason += QStringLiteral(": ") + warnings.join(QStringLiteral("; "));
        setError(error, QStringLiteral("not an image that can be decoded (%1)").arg(reason));
        return nullptr;
    }
    if (!warnings.isEmpty()) {
        setError(error, QStringLiteral("the image is damaged (%1)").arg(warnings.join(QStringLiteral("; "))));
        return nullptr;
    }
    std::unique_ptr<BitmapImageRep> rep = imageRepWithImage(std::move(image));
    if (!rep)
        setError(
            error,
            QStringLiteral("the image is too large (more than %1 MiB decoded)").arg(kAllocationLimitMiB));
    return rep;
}

std::unique_ptr<BitmapImageRep> BitmapImageRep::imageRepWithImage(QImage image)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return nullptr;
    // Checked before any conversion: the widest layout here takes 4 bytes a pixel.
    if (qint64(image.width()) * image.height() * 4 > kAllocationLimitBytes)
        return nullptr;

    auto rep = std::unique_ptr<BitmapImageRep>(new BitmapImageRep);
    const bool alpha = image.hasAlphaChannel();
    // The scan over all pixels runs only for images with alpha whose format does not already show
    // grey. An opaque image in a colour format stays colour even if its pixels are all grey.
    const bool grey = isGreyFormat(image) || (alpha && colourSamplesAreGrey(image));
    if (grey && alpha) {
        // No QImage format holds grey and alpha in 8 bits each: build the two-sample rows here.
        const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
        const int w = rgba.width();
        const int h = rgba.height();
        // Rounds the row up to a multiple of 4 bytes: 5 pixels take 10 bytes, and (10 + 3) & ~3
        // gives 12; 6 pixels take 12 and stay at 12.
        const int bytesPerRow = (2 * w + 3) & ~3;
        QByteArray bytes(qsizetype(bytesPerRow) * h, '\0');
        for (int y = 0; y < h; ++y) {
            const uchar* in = rgba.constScanLine(y);
            uchar* out = reinterpret_cast<uchar*>(bytes.data()) + qsizetype(y) * bytesPerRow;
            for (int x = 0; x < w; ++x) {
                // Red stands for grey, as the three colour samples are equal. For x = 1, input
                // bytes 4 and 7 become output bytes 2 and 3.
                out[2 * x] = in[4 * x];
                out[2 * x + 1] = in[4 * x + 3];
            }
        }
        // m_image stays null here, which is what makes the accessors use m_bytes.
        rep->m_bytes = std::move(bytes);
        rep->m_pixelsWide = w;
        rep->m_pixelsHigh = h;
        rep->m_samplesPerPixel = 2;
        rep->m_bitsPerPixel = 16;
        rep->m_bytesPerRow = bytesPerRow;
        rep->m_hasAlpha = true;
        rep->m_formatName = QStringLiteral("GreyAlpha88");
        return rep;
    }

    QImage::Format target;
    if (grey) {
        target = QImage::Format_Grayscale8;
        rep->m_samplesPerPixel = 1;
        rep->m_bitsPerPixel = 8;
        rep->m_formatName = QStringLiteral("Grayscale8");
    } else if (alpha) {
        target = QImage::Format_RGBA8888;
        rep->m_samplesPerPixel = 4;
        rep->m_bitsPerPixel = 32;
        rep->m_hasAlpha = true;
        rep->m_formatName = QStringLiteral("RGBA8888");
    } else {
        target = QImage::Format_RGBX8888;
        rep->m_samplesPerPixel = 3;
        rep->m_bitsPerPixel = 32;
        rep->m_formatName = QStringLiteral("RGBX8888");
    }
    if (image.format() != target) {
        // In place where Qt can (RGB32 to RGBX8888 is), so a large image is not held twice.
        image.convertTo(target);
        // The fields set above describe target, so an image left null or in another format must
        // not be returned with them.
        if (image.format() != target || image.isNull())
            return nullptr;
    }
    rep->m_image = std::move(image);
    rep->m_pixelsWide = rep->m_image.width();
    rep->m_pixelsHigh = rep->m_image.height();
    // Taken from the image, not worked out from the width, because rows may be padded: QImage
    // normally gives a Grayscale8 row of 5 pixels 8 bytes.
    rep->m_bytesPerRow = int(rep->m_image.bytesPerLine());
    return rep;
}

std::unique_ptr<BitmapImageRep> BitmapImageRep::imageRepWithBytes(QByteArray data, int pixelsWide,
                                                                  int pixelsHigh, int samplesPerPixel,
                                                                  int bitsPerPixel, int bytesPerRow,
                                                                  bool isPlanar, bool hasAlpha)
{
    if (pixelsWide <= 0 || pixelsHigh <= 0 || samplesPerPixel <= 0 || samplesPerPixel > 5 ||
        bitsPerPixel <= 0 || bytesPerRow <= 0 || bitsPerPixel % 8 != 0)
        return nullptr;
    if (hasAlpha && samplesPerPixel < 2)
        return nullptr;
    const qint64 planes = isPlanar ? samplesPerPixel : 1;
    // A planar pixel is one sample in each plane; a meshed one holds all of its samples.
    const qint64 minimumBitsPerPixel = isPlanar ? 8 : 8 * qint64(samplesPerPixel);
    // Three meshed samples need at least 24 bits, so 24 and 32 pass (the latter with a padding
    // byte) and 16 is refused.
    if (bitsPerPixel < minimumBitsPerPixel)
        return nullptr;
    // Compared in bits and in 64-bit arithmetic: 10 pixels of 24 bits are 240 bits, so the
    // shortest row accepted is 30 bytes.
    if (qint64(bytesPerRow) * 8 < qint64(pixelsWide) * bitsPerPixel)
        return nullptr;
    const qint64 needed = qint64(bytesPerRow) * pixelsHigh * planes;
    if (needed > kAllocationLimitBytes || needed > std::numeric_limits<int>::max() || data.size() < needed)
        return nullptr;
    auto rep = std::unique_ptr<BitmapImageRep>(new BitmapImageRep);
    rep->m_bytes = std::move(data);
    rep->m_pixelsWide = pixelsWide;
    rep->m_pixelsHigh = pixelsHigh;
    rep->m_samplesPerPixel = samplesPerPixel;
    rep->m_bitsPerPixel = bitsPerPixel;
    rep->m_bytesPerRow = bytesPerRow;
    rep->m_isPlanar = isPlanar;
    rep->m_hasAlpha = hasAlpha;
    rep->m_formatName = QStringLiteral("Raw");
    return rep;
}

const uchar* BitmapImageRep::bitmapData() const
{
    if (!m_image.isNull())
        return m_image.constBits();
    return reinterpret_cast<const uchar*>(m_bytes.constData());
}

// Both bits() and data() detach first, so writing through the result does not alter other copies
// sharing the pixels. A pointer obtained earlier from bitmapData() may no longer point at this
// bitmap's bytes.
uchar* BitmapImageRep::mutableBitmapData()
{
    if (!m_image.isNull())
        return m_image.bits();
    return reinterpret_cast<uchar*>(m_bytes.data());
}

qsizetype BitmapImageRep::bitmapDataLength() const
{
    if (!m_image.isNull())
        return m_image.sizeInBytes();
    // imageRepWithBytes() accepts data longer than the layout needs; the surplus is not counted
    // here.
    return qMin<qsizetype>(m_bytes.size(), qsizetype(m_bytesPerRow) * m_pixelsHigh * numberOfPlanes());
}

QString BitmapImageRep::description() const
{
    // Each arg() fills the lowest-numbered place still open, so the calls must stay in the order
    // %1 to %8.
    return QStringLiteral("BitmapImageRep %1x%2 Format=%3 SamplesPerPixel=%4 BitsPerSample=8 BitsPerPixel=%5 "
                          "BytesPerRow=%6 Planar=%7 Alpha=%8")
        .arg(m_pixelsWide)
        .arg(m_pixelsHigh)
        .arg(m_formatName)
        .arg(m_samplesPerPixel)
        .arg(m_bitsPerPixel)
        .arg(m_bytesPerRow)
        .arg(m_isPlanar ? QStringLiteral("YES") : QStringLiteral("NO"))
        .arg(m_hasAlpha ? QStringLiteral("YES") : QStringLiteral("NO"));
}
