#include "platform/widgets/PngEncoder.h"

#include "platform/core/CoreBudget.h"

#include <QBuffer>
#include <QColorSpace>
#include <QCoreApplication>
#include <QImageWriter>
#include <algorithm>
#include <atomic>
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
// strip's start, so the pieces compress as the whole would. How the image is cut into strips depends on its
// height alone, never on the cores free, so that one image always gives the same bytes.
struct Strip
{
    int firstRow = 0;
    int endRow = 0;
    QByteArray deflated;
    uLong adler = 1;
    uLong length = 0;
    bool ok = false;
};

// The rows as the file stores them (8-bit RGB or RGBA), packed by the strips themselves: an opaque 32-bit
// image (the export's) is read as it is, so that the conversion runs on the strips' cores too; any other
// format is converted whole first.
struct Rows
{
    const QImage& image;
    qsizetype rowBytes;
    bool packRgb32;

    void pack(int y, unsigned char* out) const
    {
        if (!packRgb32) {
            std::memcpy(out, image.constScanLine(y), static_cast<std::size_t>(rowBytes));
            return;
        }
        const auto* pixel = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0, width = image.width(); x < width; ++x, out += 3) {
            out[0] = static_cast<unsigned char>(qRed(pixel[x]));
            out[1] = static_cast<unsigned char>(qGreen(pixel[x]));
            out[2] = static_cast<unsigned char>(qBlue(pixel[x]));
        }
    }
};

void deflateStrip(const Rows& rows, bool last, Strip* strip)
{
    const auto rowBytes = static_cast<std::size_t>(rows.rowBytes);
    std::vector<unsigned char> filtered(rowBytes + 1);
    std::vector<unsigned char> above(rowBytes);
    std::vector<unsigned char> row(rowBytes);
    z_stream stream{};
    if (deflateInit2(&stream, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_RLE) != Z_OK)
        return;
    QByteArray& out = strip->deflated;
    bool ok = true;
    if (strip->firstRow > 0)
        rows.pack(strip->firstRow - 1, above.data());
    for (int y = strip->firstRow; y < strip->endRow && ok; ++y) {
        rows.pack(y, row.data());
        filtered[0] = PNG_FILTER_VALUE_UP;
        if (y > 0) {
            for (std::size_t i = 0; i < rowBytes; ++i)
                filtered[i + 1] = static_cast<unsigned char>(row[i] - above[i]);
        } else {
            std::memcpy(filtered.data() + 1, row.data(), rowBytes);
        }
        row.swap(above);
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

bool compressedImageData(const Rows& rows, QByteArray* data)
{
    const int height = rows.image.height();
    const int count = std::clamp(height / kRowsPerStrip, 1, kMaxStrips);
    std::vector<Strip> strips(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        strips[static_cast<std::size_t>(i)].firstRow =
            static_cast<int>(static_cast<qint64>(height) * i / count);
        strips[static_cast<std::size_t>(i)].endRow =
            static_cast<int>(static_cast<qint64>(height) * (i + 1) / count);
    }
    // The calling thread deflates too; helpers only on cores that nobody else computes on.
    std::atomic<int> next{0};
    auto work = [&] {
        for (int i = next.fetch_add(1); i < count; i = next.fetch_add(1))
            deflateStrip(rows, i + 1 == count, &strips[static_cast<std::size_t>(i)]);
    };
    try {
        const CoreBudget::Claim cores(count - 1);
        {
            // Joined however this block is left: a thread that cannot start must not end the program.
            std::vector<std::jthread> helpers;
            for (int i = 0; i < cores.count(); ++i)
                helpers.emplace_back(work);
            work();
        }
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
    const bool packRgb32 = image.format() == QImage::Format_RGB32;
    const QImage rows =
        packRgb32 ? image : image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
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
    const Rows packed{rows, static_cast<qsizetype>(rows.width()) * (alpha ? 4 : 3), packRgb32};
    if (!compressedImageData(packed, &imageData)) {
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
