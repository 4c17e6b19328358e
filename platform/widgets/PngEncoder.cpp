#include "platform/widgets/PngEncoder.h"

#include <QBuffer>
#include <QColorSpace>
#include <QCoreApplication>
#include <QImageWriter>
#include <csetjmp>
#include <new>
#include <png.h>
#include <vector>
#include <zlib.h>

namespace {

QString translated(const char* text)
{
    return QCoreApplication::translate("PngEncoder", text);
}

// What libpng's callbacks share; plain data only, since libpng's errors unwind by longjmp.
struct Sink
{
    QByteArray* out;
    char message[200];
    bool outOfMemory;
};

void writeBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
    try {
        sink->out->append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
    } catch (const std::bad_alloc&) {
        sink->outOfMemory = true;
        png_error(png, "out of memory");
    }
}

void flushNothing(png_structp) {}

void fail(png_structp png, png_const_charp message)
{
    auto* sink = static_cast<Sink*>(png_get_error_ptr(png));
    qstrncpy(sink->message, message ? message : "", sizeof sink->message);
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

struct Text
{
    QByteArray key;
    QByteArray value;
};

// Everything after setjmp stays plain data, so that a longjmp out of libpng leaks and skips nothing.
bool writePng(Sink* sink, const QImage& rows, bool alpha, const std::vector<png_text>& texts)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, sink, fail, ignoreWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, sink, writeBytes, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(rows.width()), static_cast<png_uint_32>(rows.height()),
                 8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (rows.dotsPerMeterX() > 0 && rows.dotsPerMeterY() > 0)
        png_set_pHYs(png, info, static_cast<png_uint_32>(rows.dotsPerMeterX()),
                     static_cast<png_uint_32>(rows.dotsPerMeterY()), PNG_RESOLUTION_METER);
    if (!texts.empty())
        png_set_text(png, info, texts.data(), static_cast<int>(texts.size()));
    // Up suits drawings (long equal runs down the rows, anti-aliased edges that repeat); run-length
    // matching finds those runs without zlib's hash chains.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_strategy(png, Z_RLE);
    png_set_compression_level(png, 1);
    png_set_compression_buffer_size(png, 1 << 16);
    png_write_info(png, info);
    for (int y = 0; y < rows.height(); ++y)
        png_write_row(png, rows.constScanLine(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Images this encoder does not describe exactly (a colour space to embed) go through Qt's own writer.
bool encodeWithQt(const QImage& image, QByteArray* out)
{
    QBuffer buffer(out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    return writer.write(image);
}

} // namespace

bool PngEncoder::encode(const QImage& image, QByteArray* out, QString* error)
{
    out->clear();
    if (image.isNull()) {
        if (error)
            *error = translated("The image is empty.");
        return false;
    }
    if (image.colorSpace().isValid()) {
        if (encodeWithQt(image, out))
            return true;
        if (error)
            *error = translated("The image could not be encoded.");
        return false;
    }
    const bool alpha = image.hasAlphaChannel();
    const QImage rows = image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (rows.isNull()) {
        if (error)
            *error = translated("There is not enough memory to encode the image.");
        return false;
    }
    std::vector<Text> keptTexts;
    std::vector<png_text> texts;
    for (const QString& key : image.textKeys()) {
        // PNG keywords are 1 to 79 Latin-1 characters.
        const QByteArray latinKey = key.toLatin1().left(79);
        if (!latinKey.isEmpty())
            keptTexts.push_back({latinKey, image.text(key).toUtf8()});
    }
    for (Text& text : keptTexts) {
        png_text entry{};
        entry.compression = PNG_ITXT_COMPRESSION_NONE;
        entry.key = text.key.data();
        entry.text = text.value.data();
        entry.itxt_length = static_cast<size_t>(text.value.size());
        texts.push_back(entry);
    }
    out->reserve(rows.width() * rows.height() / 8 + 1024);
    Sink sink{out, {}, false};
    if (writePng(&sink, rows, alpha, texts))
        return true;
    out->clear();
    if (error)
        *error =
            sink.outOfMemory
                ? translated("There is not enough memory to encode the image.")
                : translated("The image could not be encoded: %1").arg(QString::fromLatin1(sink.message));
    return false;
}
