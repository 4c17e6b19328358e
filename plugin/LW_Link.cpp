#include "plugin/LW_Link.h"

#include "platform/core/BitmapImageRep.h"
#include "platform/core/MainThread.h"
#include "platform/core/SystemLog.h"
#include "viewer/BrowserController.h"
#include "viewer/DCMAttributeTag.h"
#include "viewer/DCMCalendarDate.h"
#include "viewer/DCMObject.h"
#include "viewer/DCMPixelDataAttribute.h"
#include "viewer/DCMTransferSyntax.h"

#include <QDir>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

const QString LW_Link::kImageKey = QStringLiteral("JPEG");
const QString LW_Link::kNameKey = QStringLiteral("Name");
const QString LW_Link::kIdentifierKey = QStringLiteral("Identifier");
const QString LW_Link::kDescriptionKey = QStringLiteral("StudyDescription");
const QString LW_Link::kDateOfBirthKey = QStringLiteral("DateOfBirth");

namespace {

// Incoming files are numbered from here; the importer takes them away, so the first few are reused.
constexpr int kFirstFileNumber = 10000;
constexpr int kMaximumFileIndex = 100000;

std::optional<QString> textEntry(const QVariantMap& userInfo, const QString& key)
{
    const QVariant value = userInfo.value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

// True when every detail the answer carries has the type it should: texts for the name, identifier
// and description, a date for the birth date. An answer with any other value is malformed as a whole.
bool detailsAreWellFormed(const QVariantMap& userInfo)
{
    for (const QString& key : {LW_Link::kNameKey, LW_Link::kIdentifierKey, LW_Link::kDescriptionKey}) {
        if (userInfo.contains(key) && userInfo.value(key).typeId() != QMetaType::QString)
            return false;
    }
    return !userInfo.contains(LW_Link::kDateOfBirthKey) ||
           userInfo.value(LW_Link::kDateOfBirthKey).typeId() == qMetaTypeId<Date>();
}

// The bitmap's pixel bytes as 8-bit samples, row after row, either meshed (the samples of a pixel
// together) or, for a planar bitmap, plane after plane; samples is how many samples each pixel keeps
// (an alpha sample, always the last, is dropped by asking for one less). The samples are gathered in
// place, at the start of the bitmap's own memory (every sample moves towards the start, never past one
// still to be read), so a large image is never held twice; the result is a view of that memory, valid
// while the bitmap lives, whose pixels the bitmap no longer describes. Nothing when the bitmap holds
// fewer bytes than its description says.
std::optional<QByteArray> gatherPixels(BitmapImageRep& bitmap, int samples)
{
    const int h = bitmap.pixelsHigh();
    const int w = bitmap.pixelsWide();
    const int r = bitmap.bytesPerRow();
    const int b = bitmap.bitsPerPixel();
    const qint64 length = qint64(w) * h * samples;
    const qint64 sourceLength = bitmap.bitmapDataLength();
    if (length <= 0 || length > std::numeric_limits<int>::max())
        return std::nullopt;
    const auto view = [&](const uchar* data) {
        return QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(length));
    };

    if (bitmap.isPlanar()) {
        // Each plane is h rows of r bytes, of which the first w hold the row's samples.
        if (qint64(r) * h * samples > sourceLength || r < w)
            return std::nullopt;
        uchar* data = bitmap.mutableBitmapData();
        uchar* out = data;
        for (int plane = 0; plane < samples; ++plane) {
            const uchar* planeStart = data + qint64(plane) * r * h;
            for (int y = 0; y < h; ++y) {
                std::memmove(out, planeStart + qint64(y) * r, size_t(w));
                out += w;
            }
        }
        return view(data);
    }

    const qint64 rowLength = qint64(w) * samples;
    if (qint64(r) * h > sourceLength)
        return std::nullopt;
    if (b == 8 * samples) {
        // Whole rows: nothing between the pixels, only padding at the end of each row.
        if (r < rowLength)
            return std::nullopt;
        uchar* data = bitmap.mutableBitmapData();
        if (r > rowLength) {
            for (int y = 1; y < h; ++y)
                std::memmove(data + qint64(y) * rowLength, data + qint64(y) * r, size_t(rowLength));
        }
        return view(data);
    }

    // Pixel by pixel: the first `samples` bytes of every pixel of p bytes.
    const int p = b / 8;
    if (p < samples)
        return std::nullopt;
    const qint64 available = qint64(r) * h;
    if (qint64(h - 1) * r + qint64(w - 1) * p + samples > available)
        return std::nullopt; // a pixel would be skipped, and the frame would fall short
    uchar* data = bitmap.mutableBitmapData();
    uchar* out = data;
    for (int y = 0; y < h; ++y) {
        const uchar* row = data + qint64(y) * r;
        if (samples == 3 && p == 4) {
            // The common case (colour decoded into 32-bit pixels): each pixel is read as one 4-byte word
            // and stored as one, and the output advances by 3, so the next pixel overwrites the fourth
            // byte. The store ends at or before the end of the pixel just read, so nothing unread is
            // overwritten; the last pixel of the image stores only 3 bytes.
            const int last = y + 1 == h ? w - 1 : w;
            for (int x = 0; x < last; ++x) {
                std::uint32_t pixel;
                std::memcpy(&pixel, row, 4);
                std::memcpy(out, &pixel, 4);
                out += 3;
                row += 4;
            }
            if (last < w) {
                std::memmove(out, row, 3);
                out += 3;
            }
        } else {
            for (int x = 0; x < w; ++x) {
                std::memmove(out, row, size_t(samples));
                out += samples;
                row += p;
            }
        }
    }
    return view(data);
}

} // namespace

QString LW_Link::incomingFileName(int index)
{
    return QStringLiteral("JTD%1%2.dcm").arg(kFirstFileNumber).arg(index);
}

void LW_Link::doLinkFromLW(const DistributedNotification& notification)
{
    const QVariant image = notification.userInfo.value(kImageKey);
    if (image.typeId() != QMetaType::QByteArray || !detailsAreWellFormed(notification.userInfo))
        return;
    std::unique_ptr<BitmapImageRep> bitmap = BitmapImageRep::imageRepWithData(image.toByteArray());
    if (!bitmap)
        return;
    writeSecondaryCapture(std::move(bitmap), notification.userInfo);
}

QString LW_Link::writeSecondaryCapture(std::unique_ptr<BitmapImageRep> decoded, const QVariantMap& userInfo)
{
    // Declared first, so it outlives the DICOM object, whose pixel data is a view of its memory.
    const std::unique_ptr<BitmapImageRep> bitmap = std::move(decoded);
    if (!bitmap || !detailsAreWellFormed(userInfo))
        return QString();
    const std::optional<QString> name = textEntry(userInfo, kNameKey);
    const std::optional<QString> identifier = textEntry(userInfo, kIdentifierKey);
    const std::optional<QString> description = textEntry(userInfo, kDescriptionKey);

    // One reading of the clock for both, so a conversion at midnight cannot get the next day's date
    // with the old day's time.
    const Date now = ThreadClock::current().now();
    const DCMCalendarDate studyDate = DCMCalendarDate::dicomDateWithDate(now);
    const DCMCalendarDate studyTime = DCMCalendarDate::dicomTimeWithDate(now);
    const QVariant birth = userInfo.value(kDateOfBirthKey);
    const DCMCalendarDate birthDate = DCMCalendarDate::dicomDateWithDate(birth);

    const int h = bitmap->pixelsHigh();
    const int w = bitmap->pixelsWide();
    const bool planar = bitmap->isPlanar();
    // The alpha channel is dropped: the object is made for the colour (or grey) samples only.
    const int s = bitmap->samplesPerPixel() - (bitmap->hasAlpha() ? 1 : 0);
    if (h <= 0 || w <= 0 || s <= 0)
        return QString();
    const qint64 declaredLength = qint64(w) * h * s;
    if (declaredLength > std::numeric_limits<int>::max())
        return QString();

    SystemLog::log(QStringLiteral("rep: %1").arg(bitmap->description()));

    const std::shared_ptr<DCMObject> dcmObject = DCMObject::secondaryCaptureObjectWithBitDepth(8, s, 1);
    if (!dcmObject)
        return QString();

    bool ok = true;
    auto set = [&](const QVariant& value, const QString& attribute) {
        ok = dcmObject->setAttributeValues(QVariantList{value}, attribute) && ok;
    };
    // The standard allows PlanarConfiguration only where there is more than one sample.
    if (s > 1)
        set(planar ? 1 : 0, QStringLiteral("PlanarConfiguration"));
    if (name)
        set(*name, QStringLiteral("PatientsName"));
    if (identifier)
        set(*identifier, QStringLiteral("PatientID"));
    if (birth.isValid())
        set(QVariant::fromValue(birthDate), QStringLiteral("PatientsBirthDate"));
    if (description) {
        set(*description, QStringLiteral("StudyDescription"));
        set(*description, QStringLiteral("SeriesDescription"));
    }
    set(QVariant::fromValue(studyDate), QStringLiteral("StudyDate"));
    set(QVariant::fromValue(studyTime), QStringLiteral("StudyTime"));
    set(QVariant::fromValue(studyDate), QStringLiteral("SeriesDate"));
    set(QVariant::fromValue(studyTime), QStringLiteral("SeriesTime"));
    set(h, QStringLiteral("Rows"));
    set(w, QStringLiteral("Columns"));
    set(s, QStringLiteral("SamplesperPixel"));
    set(s > 1 ? QStringLiteral("RGB") : QStringLiteral("MONOCHROME2"),
        QStringLiteral("PhotometricInterpretation"));
    set(0, QStringLiteral("PixelRepresentation"));
    set(7, QStringLiteral("HighBit"));
    set(8, QStringLiteral("BitsAllocated"));
    set(8, QStringLiteral("BitsStored"));

    const DCMTransferSyntax syntax = DCMTransferSyntax::ExplicitVRLittleEndianTransferSyntax();
    auto pixelData = std::make_shared<DCMPixelDataAttribute>(
        DCMAttributeTag::tagWithName(QStringLiteral("PixelData")), QStringLiteral("OB"), declaredLength,
        QByteArray(), QString(), syntax, dcmObject.get(), false);
    // The frame is a view of the bitmap's memory: the bitmap stays until the object is written.
    const std::optional<QByteArray> pixels = gatherPixels(*bitmap, s);
    if (!pixels || pixels->size() != declaredLength)
        return QString();
    pixelData->addFrame(*pixels);
    ok = dcmObject->setAttribute(pixelData) && ok;
    if (!ok) {
        SystemLog::log(QStringLiteral("image not stored: %1").arg(dcmObject->errorString()));
        return QString();
    }

    BrowserController* browser = BrowserController::currentBrowser();
    if (browser == nullptr)
        return QString();
    const QString folder = browser->documentsDirectory() + QStringLiteral("/INCOMING.noindex");
    // Written completely under a hidden name the importer ignores, then put under the first free incoming
    // name without replacing any (one the importer has not taken yet stays as it is), so the importer sees
    // the whole file or none; a full disk leaves nothing behind.
    const QString path = dcmObject->writeToFreeName(
        folder + QLatin1Char('/') + incomingFileName(1),
        [](const QString&, int index) { return incomingFileName(index); }, kMaximumFileIndex, syntax);
    if (path.isEmpty())
        SystemLog::log(QStringLiteral("image not stored in %1: %2").arg(folder, dcmObject->errorString()));
    return path;
}
