#include "plugin/LW_Link.h"

#include "platform/link/BitmapImageRep.h"
#include "platform/link/MainThread.h"
#include "platform/link/SystemLog.h"
#include "viewer/BrowserController.h"
#include "viewer/DCMAttributeTag.h"
#include "viewer/DCMCalendarDate.h"
#include "viewer/DCMObject.h"
#include "viewer/DCMPixelDataAttribute.h"
#include "viewer/DCMTransferSyntax.h"
#include "viewer/ViewerController.h"
#include "viewer/ViewerImage.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

const QString LW_Link::kImageKey = QStringLiteral("JPEG");
const QString LW_Link::kNameKey = QStringLiteral("Name");
const QString LW_Link::kIdentifierKey = QStringLiteral("Identifier");
const QString LW_Link::kDescriptionKey = QStringLiteral("StudyDescription");
const QString LW_Link::kDateOfBirthKey = QStringLiteral("DateOfBirth");
const QString LW_Link::kStudyInstanceUIDKey = QStringLiteral("StudyInstanceUID");
const QString LW_Link::kAccessionNumberKey = QStringLiteral("AccessionNumber");

namespace {

// Incoming files are numbered from here; the importer takes them away, so the first few are reused.
constexpr int kFirstFileNumber = 10000;
constexpr int kMaximumFileIndex = 100000;

void dropAnswer(const QString& reason)
{
    SystemLog::log(QStringLiteral("answer dropped: %1").arg(reason));
}

QString typeName(const QVariant& value)
{
    const char* name = value.metaType().name();
    return QString::fromLatin1(name != nullptr ? name : "unknown");
}

// Why the entry at key is not of the type wanted ("a text", "data", "a date"); nothing when it is
// absent or right. unreadableKeys: keys that arrived in a form with no value here, by their signature.
std::optional<QString> wrongType(const QVariantMap& userInfo, const QMap<QString, QString>& unreadableKeys,
                                 const QString& key, int typeId, const char* wanted)
{
    if (unreadableKeys.contains(key))
        return QStringLiteral("%1 is not %2 (D-Bus type %3)")
            .arg(key, QLatin1String(wanted), unreadableKeys.value(key));
    if (userInfo.contains(key) && userInfo.value(key).typeId() != typeId)
        return QStringLiteral("%1 is not %2 (%3)")
            .arg(key, QLatin1String(wanted), typeName(userInfo.value(key)));
    return std::nullopt;
}

// Why the answer cannot be filed under any patient: a name, identifier or birth date of the wrong type
// would file it under a patient it does not belong to, so none of them is guessed or left out.
std::optional<QString> identityProblem(const QVariantMap& userInfo,
                                       const QMap<QString, QString>& unreadableKeys)
{
    if (auto problem = wrongType(userInfo, unreadableKeys, LW_Link::kNameKey, QMetaType::QString, "a text"))
        return problem;
    if (auto problem =
            wrongType(userInfo, unreadableKeys, LW_Link::kIdentifierKey, QMetaType::QString, "a text"))
        return problem;
    return wrongType(userInfo, unreadableKeys, LW_Link::kDateOfBirthKey, qMetaTypeId<Date>(), "a date");
}

// An optional text entry: nothing when absent; nothing, with a note, when of another type.
std::optional<QString> optionalText(const QVariantMap& userInfo, const QString& key, QStringList* notes)
{
    if (!userInfo.contains(key))
        return std::nullopt;
    const QVariant value = userInfo.value(key);
    if (value.typeId() != QMetaType::QString) {
        notes->append(QStringLiteral("%1 ignored, not a text (%2)").arg(key, typeName(value)));
        return std::nullopt;
    }
    return value.toString();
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

bool LW_Link::isValidUID(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^(0|[1-9][0-9]*)(\\.(0|[1-9][0-9]*))+$"));
    return text.size() <= 64 && pattern.match(text).hasMatch();
}

void LW_Link::doLinkFromLW(const DistributedNotification& notification)
{
    const QVariantMap& userInfo = notification.userInfo;
    if (auto problem =
            wrongType(userInfo, notification.unreadableKeys, kImageKey, QMetaType::QByteArray, "data")) {
        dropAnswer(*problem);
        return;
    }
    if (!userInfo.contains(kImageKey)) {
        dropAnswer(QStringLiteral("no %1 entry with the image").arg(kImageKey));
        return;
    }
    if (auto problem = identityProblem(userInfo, notification.unreadableKeys)) {
        dropAnswer(*problem);
        return;
    }
    QString error;
    std::unique_ptr<BitmapImageRep> bitmap =
        BitmapImageRep::imageRepWithData(userInfo.value(kImageKey).toByteArray(), &error);
    if (!bitmap) {
        dropAnswer(error);
        return;
    }
    writeSecondaryCapture(std::move(bitmap), userInfo);
}

QString LW_Link::writeSecondaryCapture(std::unique_ptr<BitmapImageRep> decoded, const QVariantMap& userInfo)
{
    // Declared first, so it outlives the DICOM object, whose pixel data is a view of its memory.
    const std::unique_ptr<BitmapImageRep> bitmap = std::move(decoded);
    if (!bitmap) {
        dropAnswer(QStringLiteral("no image"));
        return QString();
    }
    if (auto problem = identityProblem(userInfo, {})) {
        dropAnswer(*problem);
        return QString();
    }
    QStringList notes; // what was changed on the way, logged in one line
    // Each text fitted to what its attribute can hold; the image is worth more than the exact text.
    auto fitted = [&](const std::optional<QString>& text, const QString& attribute, const QString& key) {
        if (!text)
            return text;
        QString change;
        const QString result = DCMObject::textFittedForAttribute(*text, attribute, &change);
        if (!change.isEmpty())
            notes.append(QStringLiteral("%1: %2").arg(key, change));
        return std::optional<QString>(result);
    };
    const std::optional<QString> name =
        fitted(optionalText(userInfo, kNameKey, &notes), QStringLiteral("PatientsName"), kNameKey);
    const std::optional<QString> identifier =
        fitted(optionalText(userInfo, kIdentifierKey, &notes), QStringLiteral("PatientID"), kIdentifierKey);
    const std::optional<QString> description = fitted(optionalText(userInfo, kDescriptionKey, &notes),
                                                      QStringLiteral("StudyDescription"), kDescriptionKey);

    // The study the image came from, when the answer names one that can be a study's UID.
    std::optional<QString> studyUID = optionalText(userInfo, kStudyInstanceUIDKey, &notes);
    if (studyUID && !isValidUID(*studyUID)) {
        notes.append(QStringLiteral("%1 ignored, not a valid UID").arg(kStudyInstanceUIDKey));
        studyUID.reset();
    }
    std::optional<QString> accessionNumber;
    std::optional<QString> studyID;
    std::optional<QString> bodyPart;
    std::optional<QString> laterality;
    if (studyUID) {
        accessionNumber = fitted(optionalText(userInfo, kAccessionNumberKey, &notes),
                                 QStringLiteral("AccessionNumber"), kAccessionNumberKey);
        // The study's own ID, when the viewer has the study open: the archive's study then shows it.
        if (ViewerController* viewer = viewerController()) {
            for (const std::shared_ptr<ViewerImage>& image : viewer->fileList()) {
                if (image &&
                    image->valueForKeyPath(QStringLiteral("series.study.studyInstanceUID")).toString() ==
                        *studyUID) {
                    const QVariant id = image->valueForKeyPath(QStringLiteral("series.study.id"));
                    if (id.typeId() == QMetaType::QString)
                        studyID = DCMObject::textFittedForAttribute(id.toString(), QStringLiteral("StudyID"));
                    // What the chart is about is the radiograph's body part (and side, for a paired one).
                    const QVariant part = image->valueForKeyPath(QStringLiteral("series.bodyPartExamined"));
                    if (part.typeId() == QMetaType::QString)
                        bodyPart = part.toString();
                    const QVariant side = image->valueForKeyPath(QStringLiteral("series.laterality"));
                    if (side.typeId() == QMetaType::QString)
                        laterality = side.toString();
                    break;
                }
            }
        }
    }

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
    if (h <= 0 || w <= 0 || (s != 1 && s != 3)) {
        dropAnswer(QStringLiteral("an image of %1 × %2 pixels with %3 samples").arg(w).arg(h).arg(s));
        return QString();
    }
    const qint64 declaredLength = qint64(w) * h * s;
    if (declaredLength > std::numeric_limits<int>::max()) {
        dropAnswer(QStringLiteral("an image of 2 GiB or more"));
        return QString();
    }

    SystemLog::log(QStringLiteral("rep: %1").arg(bitmap->description()));

    const std::shared_ptr<DCMObject> dcmObject = DCMObject::secondaryCaptureObjectWithBitDepth(8, s, 1);
    if (!dcmObject) {
        dropAnswer(QStringLiteral("no secondary-capture object for %1 samples").arg(s));
        return QString();
    }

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
    if (studyUID) {
        // Filed into the source study: its UID and accession number, a series of its own (the
        // factory's new series UID), and marked as a derived image that shows the patient's name.
        set(*studyUID, QStringLiteral("StudyInstanceUID"));
        if (accessionNumber)
            set(*accessionNumber, QStringLiteral("AccessionNumber"));
        if (studyID)
            set(*studyID, QStringLiteral("StudyID"));
        if (bodyPart) {
            // With the body part known, an empty Laterality would claim a paired one of unknown side.
            set(*bodyPart, QStringLiteral("BodyPartExamined"));
            if (laterality)
                set(*laterality, QStringLiteral("Laterality"));
            else
                ok = dcmObject->removeAttributeWithName(QStringLiteral("Laterality")) && ok;
        }
        ok = dcmObject->setAttributeValues({QStringLiteral("DERIVED"), QStringLiteral("SECONDARY")},
                                           QStringLiteral("ImageType")) &&
             ok;
        set(QStringLiteral("YES"), QStringLiteral("BurnedInAnnotation"));
    }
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
    if (!pixels || pixels->size() != declaredLength) {
        dropAnswer(QStringLiteral("the bitmap holds fewer bytes than its description says"));
        return QString();
    }
    pixelData->addFrame(*pixels);
    ok = dcmObject->setAttribute(pixelData) && ok;
    if (!ok) {
        dropAnswer(dcmObject->errorString());
        return QString();
    }

    BrowserController* browser = BrowserController::currentBrowser();
    if (browser == nullptr) {
        dropAnswer(QStringLiteral("the viewer has no browser, so no incoming folder"));
        return QString();
    }
    const QString folder = browser->documentsDirectory() + QStringLiteral("/INCOMING.noindex");
    // Written completely under a hidden name the importer ignores, then put under the first free incoming
    // name without replacing any (one the importer has not taken yet stays as it is), so the importer sees
    // the whole file or none; a full disk leaves nothing behind.
    const QString path = dcmObject->writeToFreeName(
        folder + QLatin1Char('/') + incomingFileName(1),
        [](const QString&, int index) { return incomingFileName(index); }, kMaximumFileIndex, syntax);
    if (path.isEmpty()) {
        dropAnswer(QStringLiteral("not stored in %1: %2").arg(folder, dcmObject->errorString()));
        return QString();
    }
    if (!notes.isEmpty())
        SystemLog::log(QStringLiteral("%1 stored with changes: %2")
                           .arg(QFileInfo(path).fileName(), notes.join(QStringLiteral("; "))));
    return path;
}
