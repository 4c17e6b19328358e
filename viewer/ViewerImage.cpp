/*
 * Loads a DICOM file through DCMTK and turns a fixed set of its attributes into a hash from key
 * path to QVariant, which then answers every lookup. The file loader checks the path, parses,
 * requires a SOP Class UID, converts the texts to UTF-8 and only then copies values out, so the
 * DCMTK objects can go away when it returns. Texts are stored as strings, dates as Date values
 * built from local time. Blank or unparsable values are left out instead of being stored empty. A
 * second factory skips the file and takes a ready-made hash.
 */
#include "viewer/ViewerImage.h"

#include "platform/core/Date.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>

namespace {

// Values larger than this stay on disk: an image object needs the study's details, not its pixels.
constexpr Uint32 kMaxReadLength = 4096;

// Decodes as UTF-8, so non-ASCII text comes out right only after the dataset's convertToUTF8(). An
// absent attribute and one holding only padding both give an empty string, which callers treat as
// "no value".
QString textValue(DcmDataset* dataset, const DcmTagKey& key)
{
    OFString value;
    if (dataset->findAndGetOFStringArray(key, value).bad())
        return {};
    return QString::fromUtf8(value.c_str(), static_cast<qsizetype>(value.length())).trimmed();
}

// DA "YYYYMMDD" (also the old "YYYY.MM.DD"); an invalid QDate for anything else.
QDate dicomDate(QString text)
{
    // Dots go first so that both forms meet the length check: "1970.01.02" becomes "19700102".
    // Impossible days such as "20230230" pass that check but fail in fromString.
    text.remove(QLatin1Char('.'));
    if (text.size() != 8)
        return {};
    return QDate::fromString(text, QStringLiteral("yyyyMMdd"));
}

// TM "HH", "HHMM", "HHMMSS", "HHMMSS.F{1,6}" (also with colons); false for anything else.
bool dicomTime(QString text, QTime* time, int* microseconds)
{
    text.remove(QLatin1Char(':'));
    // The groups are nested, so a part can appear only if the one before it does: "10.5" is
    // refused, while "1030" gives 10:30:00.
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d\\d)(?:(\\d\\d)(?:(\\d\\d)(?:\\.(\\d{1,6}))?)?)?$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return false;
    const int hours = match.captured(1).toInt();
    const int minutes = match.captured(2).isEmpty() ? 0 : match.captured(2).toInt();
    // DICOM allows second 60 for a leap second, but QTime does not; 60 is lowered to 59 so the
    // time is not rejected.
    const int seconds = match.captured(3).isEmpty() ? 0 : std::min(match.captured(3).toInt(), 59);
    *time = QTime(hours, minutes, seconds);
    *microseconds =
        match.captured(4).isEmpty() ? 0 : match.captured(4).leftJustified(6, QLatin1Char('0')).toInt();
    // The pattern checks digits, not ranges, so "2500" gets this far and fails here. Both outputs
    // have been written by then, so a caller must not use them after false. The fraction is padded
    // on the right: ".5" becomes "500000", half a second.
    return time->isValid();
}

// Microseconds travel separately because QTime keeps only milliseconds; they are added to the
// whole epoch seconds as a fraction.
QVariant localMoment(const QDate& date, const QTime& time, int microseconds)
{
    const QDateTime local(date, time, Qt::LocalTime);
    if (!local.isValid())
        return {};
    return QVariant::fromValue(
        Date::fromTimeIntervalSince1970(static_cast<double>(local.toSecsSinceEpoch()) + microseconds / 1e6));
}

} // namespace

ViewerImage::ViewerImage(QHash<QString, QVariant> values) : m_values(std::move(values)) {}

std::shared_ptr<ViewerImage> ViewerImage::imageWithContentsOfFile(const QString& path, QString* error)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        if (error)
            *error = QStringLiteral("%1: no such file").arg(path);
        return nullptr;
    }
    DcmFileFormat file;
    // Transfer syntax and the presence of a file meta header are both left for DCMTK to detect, so
    // a bare dataset without the header can load too.
    const OFCondition status =
        file.loadFile(OFFilename(QFile::encodeName(info.absoluteFilePath()).constData()), EXS_Unknown,
                      EGL_noChange, kMaxReadLength, ERM_autoDetect);
    if (status.bad()) {
        if (error)
            *error = QStringLiteral("%1: not a DICOM file DCMTK can read (%2)")
                         .arg(path, QString::fromLatin1(status.text()));
        return nullptr;
    }
    DcmDataset* dataset = file.getDataset();
    // Every stored DICOM object names its class; without one, the bytes merely happened to parse.
    if (textValue(dataset, DCM_SOPClassUID).isEmpty()) {
        if (error)
            *error = QStringLiteral("%1: not a DICOM object (no SOP Class UID)").arg(path);
        return nullptr;
    }
    // Texts are answered as Unicode; a character set DCMTK cannot convert leaves the bytes as they are.
    dataset->convertToUTF8();

    QHash<QString, QVariant> values;
    // Skipping empty texts keeps a blank attribute the same as a missing one: both later give an
    // invalid QVariant.
    auto insertText = [&](const QString& keyPath, const QString& text) {
        if (!text.isEmpty())
            values.insert(keyPath, text);
    };
    insertText(QStringLiteral("completePath"), info.absoluteFilePath());
    // The name in its DICOM form ("Doe^Jane"): it travels to the linked application and back into the
    // new object's PatientName, which must match the study's for the image to file with it.
    insertText(QStringLiteral("series.study.name"), textValue(dataset, DCM_PatientName));
    insertText(QStringLiteral("series.study.patientID"), textValue(dataset, DCM_PatientID));
    insertText(QStringLiteral("series.study.studyName"), textValue(dataset, DCM_StudyDescription));
    insertText(QStringLiteral("series.study.studyInstanceUID"), textValue(dataset, DCM_StudyInstanceUID));
    insertText(QStringLiteral("series.study.accessionNumber"), textValue(dataset, DCM_AccessionNumber));
    insertText(QStringLiteral("series.study.id"), textValue(dataset, DCM_StudyID));
    insertText(QStringLiteral("series.bodyPartExamined"), textValue(dataset, DCM_BodyPartExamined));
    insertText(QStringLiteral("series.laterality"), textValue(dataset, DCM_Laterality));
    insertText(QStringLiteral("series.seriesInstanceUID"), textValue(dataset, DCM_SeriesInstanceUID));
    insertText(QStringLiteral("series.name"), textValue(dataset, DCM_SeriesDescription));
    insertText(QStringLiteral("series.modality"), textValue(dataset, DCM_Modality));

    const QDate birthDate = dicomDate(textValue(dataset, DCM_PatientBirthDate));
    if (birthDate.isValid()) {
        const QVariant birth = localMoment(birthDate, QTime(0, 0), 0);
        if (birth.isValid())
            values.insert(QStringLiteral("series.study.dateOfBirth"), birth);
    }
    const QDate studyDate = dicomDate(textValue(dataset, DCM_StudyDate));
    if (studyDate.isValid()) {
        QTime time(0, 0);
        int micros = 0;
        // A missing or malformed study time still leaves a usable date, at local midnight. The
        // reset is needed because dicomTime may have stored an out-of-range time before failing.
        if (!dicomTime(textValue(dataset, DCM_StudyTime), &time, &micros)) {
            time = QTime(0, 0);
            micros = 0;
        }
        const QVariant study = localMoment(studyDate, time, micros);
        if (study.isValid())
            values.insert(QStringLiteral("series.study.date"), study);
    }
    // The constructor is private, so std::make_shared could not reach it.
    return std::shared_ptr<ViewerImage>(new ViewerImage(std::move(values)));
}

std::shared_ptr<ViewerImage> ViewerImage::imageWithValues(const QHash<QString, QVariant>& keyPathValues)
{
    // The values are taken as given: unlike the file path, nothing here drops empty texts.
    return std::shared_ptr<ViewerImage>(new ViewerImage(keyPathValues));
}

QVariant ViewerImage::valueForKeyPath(const QString& keyPath) const
{
    return m_values.value(keyPath);
}

QString ViewerImage::completePath() const
{
    // Gives an empty string when the image was built from values without this key.
    return m_values.value(QStringLiteral("completePath")).toString();
}
