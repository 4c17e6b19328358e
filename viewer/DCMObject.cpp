/*
 * Builds, loads, edits and writes DICOM objects on top of DCMTK. Attribute values come in as
 * QVariants and pass through setValues, which checks them against the dictionary and the text
 * rules and puts a finished DCMTK element into the data set. Pixel data given through setAttribute
 * stays outside the data set as shared buffers, and Private::write appends it by hand after DCMTK
 * has written the rest. Both ways of writing to disk call prepareWrite first, because write relies
 * on the size and order it has checked. Failures end up as text in one shared error string, read
 * through errorString.
 */
#include "viewer/DCMObject.h"

#include "viewer/DCMAttribute.h"
#include "viewer/DCMAttributeTag.h"
#include "viewer/DCMCalendarDate.h"
#include "viewer/DCMPixelDataAttribute.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextBoundaryFinder>
#include <QUuid>
#include <cmath>
#include <cstring>
#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcdicent.h>
#include <dcmtk/dcmdata/dcdict.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcostrma.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <limits>

namespace {

constexpr const char* kUtf8CharacterSet = "ISO_IR 192";

// A UID of the "2.25." form: the decimal value of a random (version 4) UUID, so no UID root has to
// be registered and no two objects share one.
QString newUid()
{
    // RFC 4122 order puts the most significant byte first, so shifting left by 8 for each of the
    // 16 bytes yields the UUID as one 128-bit number.
    const QByteArray bytes = QUuid::createUuid().toRfc4122();
    unsigned __int128 value = 0;
    for (const char byte : bytes)
        value = (value << 8) | static_cast<unsigned char>(byte);
    // Decimal digits come out lowest first, hence the prepend. 128 bits give at most 39 digits, so
    // with the five characters of the prefix a UID has at most 44 of the 64 characters allowed.
    QByteArray digits;
    // The test stands at the end so that a value of 0 would still give the digit 0.
    do {
        digits.prepend(static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    } while (value != 0);
    return QStringLiteral("2.25.") + QString::fromLatin1(digits);
}

// DCMTK writes into this, so the file can be any QIODevice (a temporary file for atomic writes).
class DeviceConsumer : public DcmConsumer
{
public:
    // The device is borrowed: it must be open for writing and outlive the consumer.
    explicit DeviceConsumer(QIODevice* device) : m_device(device) {}
    OFBool good() const override { return m_status.good(); }
    OFCondition status() const override { return m_status; }
    // Nothing is buffered here, so there is never anything left to flush.
    OFBool isFlushed() const override { return OFTrue; }
    // A device has no fixed room to report, so a constant 1 GiB is offered while writes succeed.
    // After a failure the answer is 0, which tells DCMTK to stop.
    offile_off_t avail() const override { return m_status.good() ? offile_off_t(1) << 30 : 0; }
    offile_off_t write(const void* buffer, offile_off_t length) override
    {
        // The first failure sticks: later calls write nothing, so no bytes can land after a gap.
        if (m_status.bad())
            return 0;
        const qint64 written = m_device->write(static_cast<const char*>(buffer), length);
        // A short write counts as a failure too. The bytes that did get out are reported, and -1
        // from the device becomes 0 because DCMTK expects a count.
        if (written != length) {
            m_status = EC_InvalidStream;
            return written < 0 ? 0 : written;
        }
        return length;
    }
    void flush() override {}

private:
    QIODevice* m_device;
    OFCondition m_status = EC_Normal;
};

// The constructor of DcmOutputStream is protected, so a subclass is needed to make a stream on a
// consumer of our own.
class DeviceOutputStream : public DcmOutputStream
{
public:
    explicit DeviceOutputStream(DcmConsumer* consumer) : DcmOutputStream(consumer) {}
};

// How a text value representation is checked before DCMTK sees it. maxChars is the limit in bytes
// of the value as written (UTF-8 for texts outside ASCII), per component group for PN, as validators
// count it; 0 means unlimited.
struct TextRule
{
    DcmEVR vr;
    int maxChars;
    bool multiValued; // a backslash separates values, so it may not appear inside one
    bool unicode;     // affected by SpecificCharacterSet, so UTF-8 text is allowed
    bool controls;    // TAB, LF, FF and CR allowed (free text)
};

// Lengths count bytes, not characters: an LO value of 64 bytes holds 64 ASCII letters but only 32
// letters such as "é", which take two bytes each in UTF-8. A representation without a row here is
// not treated as text by setValues or textFittedForAttribute.
const TextRule kTextRules[] = {
    {EVR_AE, 16, true, false, false}, {EVR_AS, 4, true, false, false},  {EVR_CS, 16, true, false, false},
    {EVR_DA, 18, true, false, false}, {EVR_DS, 16, true, false, false}, {EVR_DT, 26, true, false, false},
    {EVR_IS, 12, true, false, false}, {EVR_LO, 64, true, true, false},  {EVR_LT, 10240, false, true, true},
    {EVR_PN, 64, true, true, false},  {EVR_SH, 16, true, true, false},  {EVR_ST, 1024, false, true, true},
    {EVR_TM, 28, true, false, false}, {EVR_UC, 0, true, true, false},   {EVR_UI, 64, true, false, false},
    {EVR_UR, 0, false, false, false}, {EVR_UT, 0, false, true, true},
};

// Null means that the representation is not a text one; callers use this to choose their path.
const TextRule* textRule(DcmEVR vr)
{
    for (const TextRule& rule : kTextRules) {
        if (rule.vr == vr)
            return &rule;
    }
    return nullptr;
}

// These four are stored as binary numbers. IS is an integer too but is written as text, so it goes
// through textOf instead.
bool isIntegerVR(DcmEVR vr)
{
    return vr == EVR_US || vr == EVR_SS || vr == EVR_UL || vr == EVR_SL;
}

// Compares the stored type rather than asking whether the variant can convert, since a QString
// converts to a number as well and has to be handled apart.
bool isNumericType(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// An integer from an integer, an integral real or a decimal text.
bool integerValue(const QVariant& value, long long* out)
{
    bool ok = false;
    // Reals come before the general numeric case so that 3.0 is taken as 3 while 2.5 is refused
    // instead of being turned into an integer silently.
    if (value.metaType().id() == QMetaType::Double || value.metaType().id() == QMetaType::Float) {
        const double d = value.toDouble();
        // The bound lies just under the largest long long (about 9.22e18), which keeps the cast
        // below defined.
        if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.0e18)
            return false;
        *out = static_cast<long long>(d);
        return true;
    }
    // Unsigned 64-bit values need their own check, as one above the signed maximum would otherwise
    // come out negative.
    if (value.metaType().id() == QMetaType::ULongLong) {
        const qulonglong u = value.toULongLong(&ok);
        if (!ok || u > static_cast<qulonglong>(std::numeric_limits<long long>::max()))
            return false;
        *out = static_cast<long long>(u);
        return true;
    }
    if (isNumericType(value)) {
        *out = value.toLongLong(&ok);
        return ok;
    }
    // Spaces around the number are accepted, but " 42 " passes and "42.0" does not: the text must
    // be a plain integer. An empty text fails as well.
    if (value.metaType().id() == QMetaType::QString) {
        *out = value.toString().trimmed().toLongLong(&ok);
        return ok;
    }
    return false;
}

// The dictionary's value multiplicity of the tag; any count when the dictionary does not know it.
void dictionaryVM(const DcmTagKey& key, int* minimum, int* maximum)
{
    *minimum = 1;
    *maximum = -1;
    // The entry belongs to the global dictionary, so it is read only between rdlock and rdunlock,
    // and the numbers are copied out. DCMTK also uses -1 for an open maximum, which matches the
    // default above.
    const DcmDataDictionary& dictionary = dcmDataDict.rdlock();
    if (const DcmDictEntry* entry = dictionary.findEntry(key, nullptr)) {
        *minimum = entry->getVMMin();
        *maximum = entry->getVMMax();
    }
    dcmDataDict.rdunlock();
}

// The longest start of text, ending on a character (grapheme) boundary, that takes at most maxBytes
// bytes of UTF-8.
QString cutToBytes(const QString& text, int maxBytes)
{
    if (text.toUtf8().size() <= maxBytes)
        return text;
    // Cutting the UTF-8 bytes directly could split a character, or part a letter from its
    // combining accent, so whole graphemes are added while they fit. With "aéb" and 2 bytes, "a"
    // takes 1 and "é" would make 3, so "a" is kept.
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    qsizetype kept = 0;
    qsizetype bytes = 0;
    // toNextBoundary gives -1 after the end of the text, which ends the loop.
    for (qsizetype next = boundaries.toNextBoundary(); next > 0; next = boundaries.toNextBoundary()) {
        const qsizetype more = QStringView(text).mid(kept, next - kept).toUtf8().size();
        if (bytes + more > maxBytes)
            break;
        bytes += more;
        kept = next;
    }
    return text.left(kept);
}

} // namespace

// Changes a text so that it meets the character and length rules that setValues enforces by
// refusing. The text counts as one value, so a backslash that would separate values is replaced.
// An unknown name, or an attribute that is not text, returns the text as it came with changes left
// empty. Formats such as those of dates or UIDs are not looked at.
QString DCMObject::textFittedForAttribute(const QString& text, const QString& name, QString* changes)
{
    if (changes != nullptr)
        changes->clear();
    const DCMAttributeTag tag = DCMAttributeTag::tagWithName(name);
    if (!tag.isValid())
        return text;
    const DcmEVR vr = DcmTag(DcmTagKey(tag.group(), tag.element())).getEVR();
    const TextRule* rule = textRule(vr);
    if (rule == nullptr)
        return text;

    // Characters are replaced before anything is measured: a "?" takes one byte where the original
    // took two or more, so less may have to be cut.
    QString fitted = text;
    int replaced = 0;
    for (QChar& c : fitted) {
        const char16_t u = c.unicode();
        const bool control = u < 0x20 || u == 0x7F;
        const bool freeTextControl = u == '\t' || u == '\n' || u == '\f' || u == '\r';
        if ((control && !(rule->controls && freeTextControl)) || (u == '\\' && rule->multiValued)) {
            c = QLatin1Char(' ');
            ++replaced;
        } else if (u > 0x7F && !rule->unicode) {
            c = QLatin1Char('?');
            ++replaced;
        }
    }
    // Only a person name is split, because its length limit holds for each component group and not
    // for the whole value.
    QStringList groups = vr == EVR_PN ? fitted.split(QLatin1Char('=')) : QStringList{fitted};
    if (groups.size() > 3) {
        // A name has at most three component groups (alphabetic, ideographic, phonetic).
        replaced += int(groups.size()) - 3;
        // Surplus groups are joined to the third with spaces: "a=b=c=d" becomes "a=b=c d", and the
        // one lost "=" counts as one replaced character.
        groups = QStringList{groups.at(0), groups.at(1), groups.mid(2).join(QLatin1Char(' '))};
    }
    bool cut = false;
    if (rule->maxChars > 0) {
        for (QString& group : groups) {
            // A cut only ever shortens the group, so comparing the sizes is enough to detect it.
            const QString kept = cutToBytes(group, rule->maxChars);
            if (kept.size() != group.size()) {
                group = kept;
                cut = true;
            }
        }
    }
    fitted = groups.join(QLatin1Char('='));
    // The byte counts compare the given text with the final one, so they include what the
    // replacements saved as well as the cut.
    if (changes != nullptr) {
        QStringList what;
        if (replaced > 0)
            what.append(QStringLiteral("%1 character(s) it cannot hold replaced").arg(replaced));
        if (cut)
            what.append(QStringLiteral("cut from %1 to %2 bytes")
                            .arg(text.toUtf8().size())
                            .arg(fitted.toUtf8().size()));
        *changes = what.join(QStringLiteral(", "));
    }
    return fitted;
}

namespace {
} // namespace

struct DCMObject::Private
{
    // Holds the meta header and the data set. After a load it holds the file's pixel data too.
    DcmFileFormat fileFormat;
    // Pixel data set by a caller, null otherwise. While it is set, the data set must hold no
    // PixelData element, or the file would get two.
    std::shared_ptr<DCMPixelDataAttribute> pixelData;
    // The reason for the latest failure. The setters do not clear it on success, so it is
    // meaningful only right after a call that failed.
    QString error;

    // Returns false so that a check can store its reason and leave in one statement.
    bool fail(const QString& message)
    {
        error = message;
        return false;
    }
    bool setValues(const DCMAttributeTag& tag, const QString& givenVR, const QVariantList& values);
    bool textOf(const QVariant& value, DcmEVR vr, QString* text);
    bool write(QIODevice* device, E_TransferSyntax transferSyntax);
    // Whether the object can be written in that syntax to path (a file name in an existing folder).
    bool prepareWrite(const DCMTransferSyntax& transferSyntax, const QString& path, E_TransferSyntax* xfer);
    // Opens, writes and commits file, with the reason in error on failure.
    bool writeSafely(SafeFileWriter& file, E_TransferSyntax transferSyntax);
};

DCMObject::DCMObject() : d(std::make_unique<Private>()) {}

DCMObject::~DCMObject() = default;

// Makes an object with the identifying and pixel-describing attributes filled in. Rows, Columns
// and the pixels are for the caller to set. Unsupported combinations give null.
std::shared_ptr<DCMObject> DCMObject::secondaryCaptureObjectWithBitDepth(int bitDepth, int samplesPerPixel,
                                                                         int numberOfFrames)
{
    // Accepted are gray with 8 or 16 bits and RGB with 8 bits per sample.
    if ((bitDepth != 8 && bitDepth != 16) || (samplesPerPixel != 1 && samplesPerPixel != 3) ||
        numberOfFrames < 1 || (samplesPerPixel == 3 && bitDepth != 8))
        return nullptr;
    std::shared_ptr<DCMObject> object(new DCMObject);
    DcmDataset* dataset = object->d->fileFormat.getDataset();
    // These helpers write straight to DCMTK without the checks of setValues, so they are meant for
    // the fixed, plain ASCII values used here.
    auto text = [&](const DcmTagKey& key, const QString& value) {
        dataset->putAndInsertString(key, value.toLatin1().constData());
    };
    auto number = [&](const DcmTagKey& key, int value) { dataset->putAndInsertUint16(key, Uint16(value)); };

    text(DCM_SOPClassUID, QString::fromLatin1(UID_SecondaryCaptureImageStorage));
    text(DCM_SOPInstanceUID, newUid());
    text(DCM_StudyInstanceUID, newUid());
    text(DCM_SeriesInstanceUID, newUid());
    text(DCM_Modality, QStringLiteral("OT"));
    text(DCM_ConversionType, QStringLiteral("WSD"));
    // Type 2 (and Laterality, type 2C, which validators expect here): present, empty until someone
    // knows better.
    for (const DcmTagKey& key : {DCM_PatientName, DCM_PatientID, DCM_PatientBirthDate, DCM_PatientSex,
                                 DCM_StudyDate, DCM_StudyTime, DCM_ReferringPhysicianName, DCM_StudyID,
                                 DCM_AccessionNumber, DCM_PatientOrientation, DCM_Laterality})
        dataset->insertEmptyElement(key);
    // A new series of its own, holding this one image.
    text(DCM_SeriesNumber, QStringLiteral("1"));
    // Like SeriesNumber, an IS attribute, so the number is passed as text.
    text(DCM_InstanceNumber, QStringLiteral("1"));

    number(DCM_SamplesPerPixel, samplesPerPixel);
    text(DCM_PhotometricInterpretation,
         samplesPerPixel == 1 ? QStringLiteral("MONOCHROME2") : QStringLiteral("RGB"));
    // Applies only to several samples per pixel. 0 means interleaved, so frames must hold R, G, B,
    // R, G, B and not one plane after another.
    if (samplesPerPixel > 1)
        number(DCM_PlanarConfiguration, 0);
    if (numberOfFrames > 1)
        text(DCM_NumberOfFrames, QString::number(numberOfFrames));
    // Samples are unsigned and fill their whole allocation: 16 bits give BitsStored 16 and HighBit
    // 15.
    number(DCM_BitsAllocated, bitDepth);
    number(DCM_BitsStored, bitDepth);
    number(DCM_HighBit, bitDepth - 1);
    number(DCM_PixelRepresentation, 0);
    return object;
}

// Returns null on failure, with the reason in error if given; there is no object to ask for
// errorString then.
std::shared_ptr<DCMObject> DCMObject::objectWithContentsOfFile(const QString& path, QString* error)
{
    std::shared_ptr<DCMObject> object(new DCMObject);
    // Values longer than 4096 bytes are not read now but fetched from the file when first needed,
    // so the file has to stay in place while the object is in use. The transfer syntax is
    // detected, and files without a meta header are accepted.
    const OFCondition status = object->d->fileFormat.loadFile(
        OFFilename(QFile::encodeName(path).constData()), EXS_Unknown, EGL_noChange, 4096, ERM_autoDetect);
    if (status.bad()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, QString::fromLatin1(status.text()));
        return nullptr;
    }
    // The rest of the class reads and writes texts as UTF-8, so loaded texts have to be brought to
    // that encoding first. The pixel data stays in the data set, and pixelDataAttribute stays null
    // for a loaded object.
    object->d->fileFormat.getDataset()->convertToUTF8();
    return object;
}

// Replaces the whole value of an attribute. An empty list leaves the attribute present but without
// a value; removeAttributeWithName takes it out entirely.
bool DCMObject::setAttributeValues(const QVariantList& values, const QString& name)
{
    const DCMAttributeTag tag = DCMAttributeTag::tagWithName(name);
    if (!tag.isValid())
        return d->fail(QStringLiteral("unknown attribute name \"%1\"").arg(name));
    if (DcmTagKey(tag.group(), tag.element()) == DCM_PixelData) {
        auto pixels = std::make_shared<DCMPixelDataAttribute>(
            tag, tag.vr(), 0, QByteArray(), QString(),
            DCMTransferSyntax::ExplicitVRLittleEndianTransferSyntax(), this, false);
        // Each byte array becomes one frame, in the order of the list.
        for (const QVariant& value : values) {
            if (value.metaType().id() != QMetaType::QByteArray)
                return d->fail(QStringLiteral("PixelData takes byte arrays"));
            pixels->addFrame(value.toByteArray());
        }
        return setAttribute(pixels);
    }
    return d->setValues(tag, QString(), values);
}

// Removing an attribute that is not there counts as success; only an unknown name fails.
bool DCMObject::removeAttributeWithName(const QString& name)
{
    const DCMAttributeTag tag = DCMAttributeTag::tagWithName(name);
    if (!tag.isValid())
        return d->fail(QStringLiteral("unknown attribute name \"%1\"").arg(name));
    const DcmTagKey key(tag.group(), tag.element());
    // Pixel data can be in either place, set by a caller or loaded into the data set, so both are
    // cleared.
    if (key == DCM_PixelData)
        d->pixelData.reset();
    d->fileFormat.getDataset()->findAndDeleteElement(key);
    return true;
}

// Sends pixel data to its separate place and everything else through setValues, with the
// attribute's own value representation.
bool DCMObject::setAttribute(const std::shared_ptr<DCMAttribute>& attribute)
{
    if (!attribute)
        return d->fail(QStringLiteral("no attribute"));
    const DCMAttributeTag tag = attribute->attrTag();
    if (!tag.isValid())
        return d->fail(QStringLiteral("attribute without a valid tag"));
    if (auto pixels = std::dynamic_pointer_cast<DCMPixelDataAttribute>(attribute)) {
        if (DcmTagKey(tag.group(), tag.element()) != DCM_PixelData)
            return d->fail(QStringLiteral("pixel data under the tag %1").arg(tag.stringValue()));
        if (pixels->vr() != QLatin1String("OB") && pixels->vr() != QLatin1String("OW"))
            return d->fail(
                QStringLiteral("pixel data with the value representation \"%1\"").arg(pixels->vr()));
        // Drops pixel data that came with a loaded file, which would otherwise be written in
        // addition to the new one. remove hands over ownership, and deleting null is harmless when
        // there was none.
        delete d->fileFormat.getDataset()->remove(DCM_PixelData);
        // The attribute is shared, not copied, so what it holds at the time of writing is what
        // reaches the file.
        d->pixelData = pixels;
        return true;
    }
    if (DcmTagKey(tag.group(), tag.element()) == DCM_PixelData)
        return d->fail(QStringLiteral("pixel data is set as a DCMPixelDataAttribute"));
    return d->setValues(tag, attribute->vr(), attribute->values());
}

// Turns one value into the text DCMTK is to store. It checks only the type and, for numbers, the
// range; characters, length and format are checked by setValues afterwards.
bool DCMObject::Private::textOf(const QVariant& value, DcmEVR vr, QString* text)
{
    const bool isCalendarDate = value.metaType() == QMetaType::fromType<DCMCalendarDate>();
    const bool isDate = value.metaType() == QMetaType::fromType<Date>();
    // Dates and times also come as plain texts or numbers. Those pass through this block untouched
    // and are converted at the end, so the integer 20240131 becomes "20240131".
    if (vr == EVR_DA || vr == EVR_TM) {
        const auto wanted = vr == EVR_DA ? DCMCalendarDate::Kind::Date : DCMCalendarDate::Kind::Time;
        DCMCalendarDate date;
        if (isCalendarDate)
            date = value.value<DCMCalendarDate>();
        else if (isDate)
            date = vr == EVR_DA ? DCMCalendarDate::dicomDateWithDate(value)
                                : DCMCalendarDate::dicomTimeWithDate(value);
        if (isCalendarDate || isDate) {
            if (!date.isNull() && date.kind() != wanted)
                return fail(QStringLiteral("a time given for a date or a date for a time"));
            if (isDate && date.isNull())
                return fail(QStringLiteral("a date outside the years 1 to 9999"));
            *text = date.dateString(); // a null DCMCalendarDate leaves the value empty
            return true;
        }
    }
    // Only DA and TM take date objects. Even DT refuses them and needs a text.
    if (isCalendarDate || isDate)
        return fail(QStringLiteral("a date given for the value representation %1")
                        .arg(QString::fromLatin1(DcmVR(vr).getVRName())));
    // The number is rebuilt from its value, so " 007 " is stored as "7", while 2147483648 is
    // refused as one above the 32-bit maximum.
    if (vr == EVR_IS) {
        long long number = 0;
        if (!integerValue(value, &number) || number < std::numeric_limits<Sint32>::min() ||
            number > std::numeric_limits<Sint32>::max())
            return fail(QStringLiteral("\"%1\" is not a 32-bit integer").arg(value.toString()));
        *text = QString::number(number);
        return true;
    }
    if (vr == EVR_DS && isNumericType(value)) {
        const double number = value.toDouble();
        if (!std::isfinite(number))
            return fail(QStringLiteral("a decimal that is not finite"));
        // DS allows 16 characters, so digits are dropped until the text fits. One third takes 18
        // characters at 16 digits and 17 at 15 digits, and fits at 14 digits as
        // "0.33333333333333". A value like 0.1 fits at once, since trailing zeros are not written.
        for (int precision = 16; precision > 0; --precision) {
            *text = QString::number(number, 'g', precision);
            if (text->size() <= 16)
                return true;
        }
        return fail(QStringLiteral("a decimal that does not fit 16 characters"));
    }
    if (value.metaType().id() == QMetaType::QString) {
        *text = value.toString();
        return true;
    }
    if (isNumericType(value)) {
        *text = value.toString();
        return true;
    }
    return fail(QStringLiteral("a value of type %1 for a text attribute")
                    .arg(QString::fromLatin1(value.metaType().name() ? value.metaType().name() : "(none)")));
}

// Builds and checks a separate element first and inserts it only at the end, so a refused value
// leaves the data set as it was.
bool DCMObject::Private::setValues(const DCMAttributeTag& tag, const QString& givenVR,
                                   const QVariantList& values)
{
    const DcmTagKey key(tag.group(), tag.element());
    DcmTag dcmTag(key);
    // The dictionary's representation is used unless the attribute brings a different one, which
    // must be a standard one.
    if (!givenVR.isEmpty() && givenVR != tag.vr()) {
        const DcmVR vr(givenVR.toLatin1().constData());
        if (!vr.isStandard() || vr.getEVR() == EVR_UNKNOWN)
            return fail(QStringLiteral("unknown value representation \"%1\"").arg(givenVR));
        dcmTag.setVR(vr);
    }
    const DcmEVR vr = dcmTag.getEVR();
    if (vr == EVR_UNKNOWN || vr == EVR_UNKNOWN2B)
        return fail(QStringLiteral("the tag %1 is not in the DICOM dictionary").arg(tag.stringValue()));
    const QString tagName = tag.name().isEmpty() ? tag.stringValue() : tag.name();

    int vmMin = 1;
    int vmMax = -1;
    dictionaryVM(key, &vmMin, &vmMax);
    // An empty list passes whatever the minimum, as it stands for an attribute without a value.
    // ImageType, for example, needs at least 2 values: none is accepted, one is refused.
    if (!values.isEmpty() && (values.size() < vmMin || (vmMax >= 0 && values.size() > vmMax)))
        return fail(QStringLiteral("%1 takes %2 to %3 values, not %4")
                        .arg(tagName)
                        .arg(vmMin)
                        .arg(vmMax < 0 ? QStringLiteral("any number of") : QString::number(vmMax))
                        .arg(values.size()));

    DcmElement* created = nullptr;
    if (DcmItem::newDicomElementWithVR(created, dcmTag).bad() || created == nullptr)
        return fail(QStringLiteral("DCMTK cannot make an element for %1").arg(tagName));
    // Owns the element so that each early return below frees it.
    std::unique_ptr<DcmElement> element(created);
    bool unicode = false;

    if (isIntegerVR(vr)) {
        long long lowest = 0;
        long long highest = 0;
        switch (vr) {
        case EVR_US:
            highest = 0xFFFF;
            break;
        case EVR_SS:
            lowest = -32768;
            highest = 32767;
            break;
        case EVR_UL:
            highest = 0xFFFFFFFFLL;
            break;
        default:
            lowest = std::numeric_limits<Sint32>::min();
            highest = std::numeric_limits<Sint32>::max();
            break;
        }
        for (qsizetype i = 0; i < values.size(); ++i) {
            long long number = 0;
            // The range is checked before the casts below, which would wrap: 65536 as a Uint16
            // would be stored as 0.
            if (!integerValue(values.at(i), &number) || number < lowest || number > highest)
                return fail(
                    QStringLiteral("%1 cannot take the value \"%2\"").arg(tagName, values.at(i).toString()));
            // Values are put in rising order, because DCMTK can extend the element only by the
            // position right after the last one.
            const auto position = static_cast<unsigned long>(i);
            OFCondition status;
            switch (vr) {
            case EVR_US:
                status = element->putUint16(Uint16(number), position);
                break;
            case EVR_SS:
                status = element->putSint16(Sint16(number), position);
                break;
            case EVR_UL:
                status = element->putUint32(Uint32(number), position);
                break;
            default:
                status = element->putSint32(Sint32(number), position);
                break;
            }
            if (status.bad())
                return fail(QStringLiteral("%1: %2").arg(tagName, QString::fromLatin1(status.text())));
        }
    } else if (vr == EVR_OB || vr == EVR_OW || vr == EVR_UN) {
        // Binary data is a single value whatever its length, so a second array is refused instead
        // of being appended.
        if (values.size() > 1 ||
            (values.size() == 1 && values.first().metaType().id() != QMetaType::QByteArray))
            return fail(QStringLiteral("%1 takes one byte array").arg(tagName));
        const QByteArray bytes = values.isEmpty() ? QByteArray() : values.first().toByteArray();
        if (vr == EVR_OW && bytes.size() % 2 != 0)
            return fail(QStringLiteral("%1 takes 16-bit words").arg(tagName));
        if (!bytes.isEmpty() && element
                                    ->putUint8Array(reinterpret_cast<const Uint8*>(bytes.constData()),
                                                    static_cast<unsigned long>(bytes.size()))
                                    .bad())
            return fail(QStringLiteral("DCMTK refused the bytes of %1").arg(tagName));
    } else if (const TextRule* rule = textRule(vr)) {
        QStringList texts;
        for (const QVariant& value : values) {
            QString text;
            // textOf does not know which attribute it works for, so its reason gets the name in
            // front here.
            if (!textOf(value, vr, &text)) {
                error = tagName + QStringLiteral(": ") + error;
                return false;
            }
            // Applies the rules that textFittedForAttribute uses, but refuses where that method
            // would replace.
            for (const QChar c : text) {
                const char16_t u = c.unicode();
                const bool control = u < 0x20 || u == 0x7F;
                const bool freeTextControl = u == '\t' || u == '\n' || u == '\f' || u == '\r';
                if (control && !(rule->controls && freeTextControl))
                    return fail(QStringLiteral("%1: control characters are not allowed").arg(tagName));
                if (u == '\\' && rule->multiValued)
                    return fail(QStringLiteral("%1: a value may not hold a backslash").arg(tagName));
                // Being non-ASCII matters beyond this check: it switches off DCMTK's format check
                // below and makes the data set declare UTF-8.
                if (u > 0x7F) {
                    if (!rule->unicode)
                        return fail(QStringLiteral("%1: only ASCII characters are allowed").arg(tagName));
                    unicode = true;
                }
            }
            if (rule->maxChars > 0) {
                const QStringList groups = vr == EVR_PN ? text.split(QLatin1Char('=')) : QStringList{text};
                for (const QString& group : groups) {
                    if (group.toUtf8().size() > rule->maxChars)
                        return fail(QStringLiteral("%1: a value longer than %2 bytes")
                                        .arg(tagName)
                                        .arg(rule->maxChars));
                }
            }
            texts.append(text);
        }
        // The backslash is DICOM's separator, so "A" and "B" are stored as one string of three
        // characters. This is why a multi-valued representation may not have a backslash inside a
        // value.
        const QByteArray joined = texts.join(QLatin1Char('\\')).toUtf8();
        if (!joined.isEmpty()) {
            if (element->putString(joined.constData(), static_cast<Uint32>(joined.size())).bad())
                return fail(QStringLiteral("DCMTK refused the value of %1").arg(tagName));
            // DCMTK checks formats (dates, UIDs, code strings) for ASCII only; the rules above did the rest.
            if (!unicode) {
                // The count was already checked against the dictionary, so any number is allowed
                // here. OFFalse refuses the old date form with dots, "YYYY.MM.DD".
                const OFCondition status = element->checkValue("1-n", OFFalse);
                if (status.bad())
                    return fail(
                        QStringLiteral("%1: \"%2\" (%3)")
                            .arg(tagName, texts.join(QLatin1Char('\\')), QString::fromLatin1(status.text())));
            }
        }
        // Any other declaration would make readers misread the stored bytes. An empty list is
        // refused here too.
        if (key == DCM_SpecificCharacterSet && texts != QStringList{QString::fromLatin1(kUtf8CharacterSet)})
            return fail(QStringLiteral("texts are kept as UTF-8, so the character set is \"ISO_IR 192\""));
    } else {
        // Reached by representations such as FL, FD, AT and SQ.
        return fail(QStringLiteral("%1: the value representation %2 is not supported")
                        .arg(tagName, QString::fromLatin1(DcmVR(vr).getVRName())));
    }

    DcmDataset* dataset = fileFormat.getDataset();
    // OFTrue replaces an existing element with the same tag.
    if (dataset->insert(element.get(), OFTrue).bad())
        return fail(QStringLiteral("DCMTK refused to insert %1").arg(tagName));
    // The data set owns the element from here on; keeping it in the unique_ptr would delete it
    // twice.
    element.release();
    // Done only after a successful insert, and only when needed: ASCII text has the same bytes in
    // UTF-8, so it needs no declaration.
    if (unicode)
        dataset->putAndInsertString(DCM_SpecificCharacterSet, kUtf8CharacterSet);
    return true;
}

// Reads the values as text, numbers included, from the top level of the data set only. An unknown
// name, an absent attribute and an empty one all give an empty list. Pixel data set by a caller is
// not found here.
QStringList DCMObject::attributeValuesWithName(const QString& name) const
{
    const DCMAttributeTag tag = DCMAttributeTag::tagWithName(name);
    if (!tag.isValid())
        return {};
    DcmElement* element = nullptr;
    if (d->fileFormat.getDataset()->findAndGetElement(DcmTagKey(tag.group(), tag.element()), element).bad() ||
        element == nullptr)
        return {};
    QStringList values;
    const unsigned long count = element->getVM();
    // The length test keeps an empty element from yielding one empty string.
    for (unsigned long i = 0; i < count && element->getLength() > 0; ++i) {
        OFString value;
        if (element->getOFString(value, i).good())
            values.append(QString::fromUtf8(value.c_str(), static_cast<qsizetype>(value.length())));
    }
    return values;
}

// Gives the first value only; an invalid QVariant means that there is none.
QVariant DCMObject::attributeValueWithName(const QString& name) const
{
    const QStringList values = attributeValuesWithName(name);
    return values.isEmpty() ? QVariant() : QVariant(values.first());
}

std::shared_ptr<DCMPixelDataAttribute> DCMObject::pixelDataAttribute() const
{
    return d->pixelData;
}

// Writes to a device that is already open and leaves closing or committing to the caller.
// prepareWrite must have succeeded before, for the same transfer syntax.
bool DCMObject::Private::write(QIODevice* device, E_TransferSyntax transferSyntax)
{
    DeviceConsumer consumer(device);
    {
        DeviceOutputStream stream(&consumer);
        // DCMTK keeps the progress of a write inside its elements. transferInit resets it, so the
        // same object can be written more than once.
        fileFormat.transferInit();
        // The meta header is made anew, so it matches the syntax chosen now and not that of a
        // loaded file.
        const OFCondition status = fileFormat.write(stream, transferSyntax, EET_ExplicitLength, nullptr,
                                                    EGL_withoutGL, EPD_noChange, 0, 0, 0, EWM_createNewMeta);
        fileFormat.transferEnd();
        stream.flush();
        if (status.bad())
            return fail(
                QStringLiteral("DCMTK cannot write the object: %1").arg(QString::fromLatin1(status.text())));
        if (consumer.status().bad())
            return fail(QStringLiteral("cannot write: %1").arg(device->errorString()));
    }
    if (!pixelData)
        return true;

    // The pixel data goes last, straight from the caller's buffers: no copy of an image that may be
    // hundreds of megabytes.
    const std::int64_t length = pixelData->valueLength();
    // DICOM values have an even length: 5 bytes are announced as 6 and followed by one zero byte.
    const bool pad = length % 2 != 0;
    const std::int64_t padded = length + (pad ? 1 : 0);
    QByteArray header;
    // Both supported syntaxes are little endian, so the low byte goes first whatever the machine's
    // own order: the group 0x7FE0 is written as E0 7F.
    auto append16 = [&](quint16 v) {
        header.append(char(v & 0xFF));
        header.append(char(v >> 8));
    };
    auto append32 = [&](quint32 v) {
        append16(quint16(v & 0xFFFF));
        append16(quint16(v >> 16));
    };
    append16(0x7FE0);
    append16(0x0010);
    // Explicit VR puts the two letters and two reserved zero bytes between tag and length, making
    // a header of 12 bytes; implicit VR has only tag and length, 8 bytes.
    if (transferSyntax == EXS_LittleEndianExplicit) {
        header.append(pixelData->vr().toLatin1());
        append16(0);
    }
    // The cast loses nothing, since prepareWrite limits the length to 0xFFFFFFFD, at most
    // 0xFFFFFFFE after padding.
    append32(static_cast<quint32>(padded));
    if (device->write(header) != header.size())
        return fail(QStringLiteral("cannot write: %1").arg(device->errorString()));
    for (const QByteArray& frame : pixelData->frames()) {
        if (device->write(frame) != frame.size())
            return fail(QStringLiteral("cannot write: %1").arg(device->errorString()));
    }
    if (pad && device->write("\0", 1) != 1)
        return fail(QStringLiteral("cannot write: %1").arg(device->errorString()));
    return true;
}

// Makes the checks that need no file, so that a refusal comes before an existing file is touched.
bool DCMObject::Private::prepareWrite(const DCMTransferSyntax& transferSyntax, const QString& path,
                                      E_TransferSyntax* xfer)
{
    if (transferSyntax == DCMTransferSyntax::ExplicitVRLittleEndianTransferSyntax())
        *xfer = EXS_LittleEndianExplicit;
    else if (transferSyntax == DCMTransferSyntax::ImplicitVRLittleEndianTransferSyntax())
        *xfer = EXS_LittleEndianImplicit;
    else
        return fail(
            QStringLiteral("the transfer syntax %1 is not supported").arg(transferSyntax.transferSyntax()));

    DcmDataset* dataset = fileFormat.getDataset();
    if (pixelData) {
        // The length field has 32 bits and 0xFFFFFFFF means "undefined length". The largest length
        // let through, 0xFFFFFFFD, is odd and pads to 0xFFFFFFFE, just below that mark.
        if (pixelData->valueLength() >= std::int64_t(0xFFFFFFFE))
            return fail(QStringLiteral("pixel data of 4 GiB or more"));
        // Pixel data is written after the data set, so nothing may follow it there.
        for (unsigned long i = 0; i < dataset->card(); ++i) {
            // Trailing padding (FFFC,FFFC) in a loaded file is one such element. The order of tags
            // in a data set must rise, so it could not come before the pixel data either.
            if (dataset->getElement(i)->getTag() > DCM_PixelData)
                return fail(
                    QStringLiteral("attributes after the pixel data (%1)")
                        .arg(QString::fromLatin1(dataset->getElement(i)->getTag().toString().c_str())));
        }
    }

    const QFileInfo target(path);
    if (target.fileName().isEmpty())
        return fail(QStringLiteral("no file name in \"%1\"").arg(path));
    if (!target.absoluteDir().exists())
        return fail(QStringLiteral("the folder %1 does not exist").arg(target.absolutePath()));
    return true;
}

bool DCMObject::Private::writeSafely(SafeFileWriter& file, E_TransferSyntax transferSyntax)
{
    const QString path = QFileInfo(file.path()).absoluteFilePath();
    if (!file.open())
        return fail(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    // On failure the method returns without a commit, so an incomplete file is not put under its
    // final name.
    if (!write(&file, transferSyntax)) {
        // When the file itself failed, its reason says more than DCMTK's general stream error and
        // replaces it. Otherwise the text set by write stays.
        if (file.errorNumber() != 0)
            error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    if (!file.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    error.clear();
    return true;
}

// Writes either through SafeFileWriter or straight into the target. False means that errorString
// has the reason.
bool DCMObject::writeToFile(const QString& path, const DCMTransferSyntax& transferSyntax, int quality,
                            bool atomically)
{
    Q_UNUSED(quality) // only compressed syntaxes have a quality
    E_TransferSyntax xfer = EXS_Unknown;
    if (!d->prepareWrite(transferSyntax, path, &xfer))
        return false;
    const QString absolutePath = QFileInfo(path).absoluteFilePath();

    // The direct way empties an existing file on opening, so its old contents are lost even if
    // writing fails later.
    if (!atomically) {
        QFile file(absolutePath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return d->fail(QStringLiteral("cannot write %1: %2").arg(absolutePath, file.errorString()));
        // flush is called by hand because QFile::close ignores the errors of its own flush, and a
        // full disk may show up only there.
        const bool written = d->write(&file, xfer) && file.flush();
        file.close();
        // Checked after close, so that an error reported on closing counts as well.
        if (!written || file.error() != QFileDevice::NoError) {
            if (d->error.isEmpty() || written)
                d->error = QStringLiteral("cannot write %1: %2").arg(absolutePath, file.errorString());
            // A partly written file is removed so that nobody takes it for a complete object.
            file.remove();
            return false;
        }
        d->error.clear();
        return true;
    }

    SafeFileWriter file(absolutePath);
    return d->writeSafely(file, xfer);
}

// Writes under firstPath or a numbered variant of it and returns the path really used, which
// callers must take instead of firstPath. An empty string means failure.
QString DCMObject::writeToFreeName(const QString& firstPath, const SafeFileWriter::Numbering& numbering,
                                   int maximumNumber, const DCMTransferSyntax& transferSyntax)
{
    E_TransferSyntax xfer = EXS_Unknown;
    if (!d->prepareWrite(transferSyntax, firstPath, &xfer))
        return QString();
    SafeFileWriter file(firstPath, SafeFileWriter::Mode::ClaimName);
    file.setNumbering(numbering, maximumNumber);
    return d->writeSafely(file, xfer) ? file.committedPath() : QString();
}

QString DCMObject::errorString() const
{
    return d->error;
}

// Gives direct access to the object's own DCMTK data, which stays owned by this object and is
// valid only as long as it lives. Pixel data set through setAttribute is not in it, and changes
// made this way skip the checks of setValues.
DcmFileFormat* DCMObject::dcmFileFormat() const
{
    return &d->fileFormat;
}
