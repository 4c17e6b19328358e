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
#include <QFile>
#include <QUuid>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <unistd.h>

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
// (an alpha sample, always the last, is dropped by asking for one less). Nothing when the bitmap holds
// fewer bytes than its description says.
std::optional<QByteArray> copyPixels(const BitmapImageRep& bitmap, int samples)
{
    const int h = bitmap.pixelsHigh();
    const int w = bitmap.pixelsWide();
    const int r = bitmap.bytesPerRow();
    const int b = bitmap.bitsPerPixel();
    const qint64 length = qint64(w) * h * samples;
    const qint64 sourceLength = bitmap.bitmapDataLength();
    const uchar* source = bitmap.bitmapData();
    if (source == nullptr || length <= 0 || length > std::numeric_limits<int>::max())
        return std::nullopt;

    QByteArray pixels(qsizetype(length), Qt::Uninitialized);
    uchar* out = reinterpret_cast<uchar*>(pixels.data());

    if (bitmap.isPlanar()) {
        // Each plane is h rows of r bytes, of which the first w hold the row's samples.
        if (qint64(r) * h * samples > sourceLength || r < w)
            return std::nullopt;
        for (int plane = 0; plane < samples; ++plane) {
            const uchar* planeStart = source + qint64(plane) * r * h;
            for (int y = 0; y < h; ++y) {
                std::memcpy(out, planeStart + qint64(y) * r, size_t(w));
                out += w;
            }
        }
        return pixels;
    }

    const qint64 rowLength = qint64(w) * samples;
    if (qint64(r) * h > sourceLength)
        return std::nullopt;
    if (b == 8 * samples) {
        // Whole rows: nothing between the pixels, only padding at the end of each row.
        if (r < rowLength)
            return std::nullopt;
        for (int y = 0; y < h; ++y) {
            std::memcpy(out, source + qint64(y) * r, size_t(rowLength));
            out += rowLength;
        }
        return pixels;
    }

    // Pixel by pixel: the first `samples` bytes of every pixel of p bytes.
    const int p = b / 8;
    if (p < samples)
        return std::nullopt;
    const qint64 available = qint64(r) * h;
    for (int y = 0; y < h; ++y) {
        const uchar* row = source + qint64(y) * r;
        const qint64 rowOffset = qint64(y) * r;
        if (rowOffset + qint64(w - 1) * p + samples > available)
            return std::nullopt; // a pixel would be skipped, and the frame would fall short
        if (samples == 3 && p == 4) {
            // The common case (colour decoded into 32-bit pixels), kept simple for the compiler.
            for (int x = 0; x < w; ++x) {
                out[0] = row[0];
                out[1] = row[1];
                out[2] = row[2];
                out += 3;
                row += 4;
            }
        } else {
            for (int x = 0; x < w; ++x) {
                std::memcpy(out, row, size_t(samples));
                out += samples;
                row += p;
            }
        }
    }
    return pixels;
}

// Moves the finished file at temporary into folder under the first free incoming name, never
// replacing a file there (one the importer has not taken yet stays as it is). The new path, or empty.
QString moveIntoPlace(const QString& temporary, const QString& folder, QString* error)
{
    const QByteArray from = QFile::encodeName(temporary);
    for (int index = 1; index <= kMaximumFileIndex; ++index) {
        const QString path = folder + QLatin1Char('/') + LW_Link::incomingFileName(index);
        const QByteArray to = QFile::encodeName(path);
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
            return path;
        if (errno == EEXIST)
            continue;
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
            *error = QString::fromLocal8Bit(std::strerror(errno));
            return QString();
        }
        // A file system without no-replace renames: a hard link fails on an existing name just the same.
        if (::link(from.constData(), to.constData()) == 0) {
            ::unlink(from.constData());
            return path;
        }
        if (errno == EEXIST)
            continue;
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return QString();
    }
    *error = QStringLiteral("no free file name");
    return QString();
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

QString LW_Link::writeSecondaryCapture(std::unique_ptr<BitmapImageRep> bitmap, const QVariantMap& userInfo)
{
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
    std::optional<QByteArray> pixels = copyPixels(*bitmap, s);
    // The decoded bitmap is the largest thing held; the frame has what the file needs.
    bitmap.reset();
    if (!pixels || pixels->size() != declaredLength)
        return QString();
    pixelData->addFrame(*pixels);
    pixels.reset();
    ok = dcmObject->setAttribute(pixelData) && ok;
    if (!ok) {
        SystemLog::log(QStringLiteral("image not stored: %1").arg(dcmObject->errorString()));
        return QString();
    }

    BrowserController* browser = BrowserController::currentBrowser();
    if (browser == nullptr)
        return QString();
    const QString folder = browser->documentsDirectory() + QStringLiteral("/INCOMING.noindex");
    // Written completely under a name the importer ignores, then moved to a free incoming name.
    const QString temporary = folder + QStringLiteral("/.JTD-") +
                              QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".dcm");
    if (!dcmObject->writeToFile(temporary, syntax, 0, true)) {
        SystemLog::log(QStringLiteral("image not stored in %1: %2").arg(folder, dcmObject->errorString()));
        QFile::remove(temporary);
        return QString();
    }
    QString error;
    const QString path = moveIntoPlace(temporary, folder, &error);
    if (path.isEmpty()) {
        SystemLog::log(QStringLiteral("image not stored in %1: %2").arg(folder, error));
        QFile::remove(temporary);
    }
    return path;
}
