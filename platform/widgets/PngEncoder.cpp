#include "platform/widgets/PngEncoder.h"

#include <QBuffer>
#include <QColorSpace>
#include <QCoreApplication>
#include <QImageWriter>
#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>
#include <png.h>
#include <thread>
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

// The image data of the IDAT chunks: each row behind its filter byte, Up-filtered (the difference to the
// row above), as one zlib stream. Horizontal strips are deflated on several cores at once, each ended with
// a full flush so that the pieces join into one stream; run-length matching never looks back across a
// strip's start, so the pieces compress as the whole would.
struct Strip
{
    int firstRow = 0;
    int endRow = 0;
    QByteArray deflated;
    uLong adler = 1;
    uLong length = 0;
    bool ok = false;
};

void deflateStrip(const QImage& rows, qsizetype rowBytes, bool last, Strip* strip)
{
    std::vector<unsigned char> filtered(static_cast<std::size_t>(rowBytes + 1));
    z_stream stream{};
    if (deflateInit2(&stream, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_RLE) != Z_OK)
        return;
    QByteArray& out = strip->deflated;
    bool ok = true;
    for (int y = strip->firstRow; y < strip->endRow && ok; ++y) {
        const unsigned char* row = rows.constScanLine(y);
        const unsigned char* above = y > 0 ? rows.constScanLine(y - 1) : nullptr;
        filtered[0] = PNG_FILTER_VALUE_UP;
        if (above) {
            for (qsizetype i = 0; i < rowBytes; ++i)
                filtered[static_cast<std::size_t>(i + 1)] = static_cast<unsigned char>(row[i] - above[i]);
        } else {
            std::memcpy(filtered.data() + 1, row, static_cast<std::size_t>(rowBytes));
        }
        strip->adler = adler32(strip->adler, filtered.data(), static_cast<uInt>(filtered.size()));
        strip->length += static_cast<uLong>(filtered.size());
        stream.next_in = filtered.data();
        stream.avail_in = static_cast<uInt>(filtered.size());
        const int flush = y + 1 < strip->endRow ? Z_NO_FLUSH : (last ? Z_FINISH : Z_FULL_FLUSH);
        do {
            if (out.size() - static_cast<qsizetype>(stream.total_out) < 65536)
                out.resize(static_cast<qsizetype>(stream.total_out) + 262144);
            stream.next_out = reinterpret_cast<Bytef*>(out.data()) + stream.total_out;
            stream.avail_out = static_cast<uInt>(out.size() - static_cast<qsizetype>(stream.total_out));
            const int result = deflate(&stream, flush);
            ok = result == Z_OK || result == Z_BUF_ERROR || result == Z_STREAM_END;
        } while (ok && (stream.avail_in > 0 || stream.avail_out == 0));
    }
    out.resize(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    strip->ok = ok;
}

// Rows per strip below which one core does the whole image.
constexpr int kRowsPerStrip = 128;
constexpr int kMaxStrips = 4;

bool compressedImageData(const QImage& rows, qsizetype rowBytes, QByteArray* data)
{
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const int count = std::clamp(rows.height() / kRowsPerStrip, 1, std::min(kMaxStrips, cores));
    std::vector<Strip> strips(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        strips[static_cast<std::size_t>(i)].firstRow =
            static_cast<int>(static_cast<qint64>(rows.height()) * i / count);
        strips[static_cast<std::size_t>(i)].endRow =
            static_cast<int>(static_cast<qint64>(rows.height()) * (i + 1) / count);
    }
    try {
        // Joined however this block is left: a thread that cannot start must not end the program.
        std::vector<std::jthread> helpers;
        for (int i = 1; i < count; ++i)
            helpers.emplace_back(deflateStrip, std::cref(rows), rowBytes, i + 1 == count,
                                 &strips[static_cast<std::size_t>(i)]);
        deflateStrip(rows, rowBytes, count == 1, &strips[0]);
        for (std::jthread& helper : helpers)
            helper.join();
        // zlib's header (deflate, 32 KiB window, fastest), the strips, then the Adler-32 of all rows.
        data->clear();
        data->append(char(0x78)).append(char(0x01));
        uLong adler = 1;
        for (const Strip& strip : strips) {
            if (!strip.ok)
                return false;
            data->append(strip.deflated);
            adler = adler32_combine(adler, strip.adler, static_cast<z_off_t>(strip.length));
        }
        for (int shift = 24; shift >= 0; shift -= 8)
            data->append(static_cast<char>((adler >> shift) & 0xff));
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// Everything after setjmp stays plain data, so that a longjmp out of libpng leaks and skips nothing.
bool writePng(Sink* sink, const QImage& rows, bool alpha, const std::vector<png_text>& texts,
              const QByteArray& imageData)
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
    png_write_info(png, info);
    // The image data goes in chunks of at most 1 MiB, as libpng's own writer splits it.
    static const png_byte idat[5] = {'I', 'D', 'A', 'T', '\0'};
    static const png_byte iend[5] = {'I', 'E', 'N', 'D', '\0'};
    constexpr qsizetype kChunk = 1 << 20;
    for (qsizetype at = 0; at < imageData.size(); at += kChunk)
        png_write_chunk(png, idat, reinterpret_cast<png_const_bytep>(imageData.constData()) + at,
                        static_cast<size_t>(std::min(kChunk, imageData.size() - at)));
    png_write_chunk(png, iend, nullptr, 0);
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
        out->clear();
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
    QByteArray imageData;
    if (!compressedImageData(rows, static_cast<qsizetype>(rows.width()) * (alpha ? 4 : 3), &imageData)) {
        if (error)
            *error = translated("There is not enough memory to encode the image.");
        return false;
    }
    out->reserve(imageData.size() + 4096);
    Sink sink{out, {}, false};
    if (writePng(&sink, rows, alpha, texts, imageData))
        return true;
    out->clear();
    if (error)
        *error =
            sink.outOfMemory
                ? translated("There is not enough memory to encode the image.")
                : translated("The image could not be encoded: %1").arg(QString::fromLatin1(sink.message));
    return false;
}
