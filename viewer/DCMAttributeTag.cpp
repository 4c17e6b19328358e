/*
 * Translates between the viewer's attribute names, tag numbers and value representations. Names go
 * through kDictionary in both directions: tagWithName uses a hash built from it, while name
 * searches the table itself. vr asks DCMTK's data dictionary instead, so it can answer for tags
 * that have no name here. An invalid tag yields an empty name and an empty value representation.
 */
#include "viewer/DCMAttributeTag.h"

#include <QHash>
#include <algorithm>
#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dctag.h>
#include <utility>

namespace {

// The viewer's dictionary: its names (the older DICOM keywords) for the tags that it and its
// plug-ins set. DCMTK knows these tags by their current keywords ("PatientName"), hence a table.
const std::pair<const char*, DcmTagKey> kDictionary[] = {
    {"SpecificCharacterSet", DCM_SpecificCharacterSet},
    {"ImageType", DCM_ImageType},
    {"InstanceCreationDate", DCM_InstanceCreationDate},
    {"InstanceCreationTime", DCM_InstanceCreationTime},
    {"SOPClassUID", DCM_SOPClassUID},
    {"SOPInstanceUID", DCM_SOPInstanceUID},
    {"StudyDate", DCM_StudyDate},
    {"SeriesDate", DCM_SeriesDate},
    {"ContentDate", DCM_ContentDate},
    {"StudyTime", DCM_StudyTime},
    {"SeriesTime", DCM_SeriesTime},
    {"ContentTime", DCM_ContentTime},
    {"AccessionNumber", DCM_AccessionNumber},
    {"Modality", DCM_Modality},
    {"ConversionType", DCM_ConversionType},
    {"Manufacturer", DCM_Manufacturer},
    {"InstitutionName", DCM_InstitutionName},
    {"ReferringPhysiciansName", DCM_ReferringPhysicianName},
    {"StudyDescription", DCM_StudyDescription},
    {"SeriesDescription", DCM_SeriesDescription},
    {"PatientsName", DCM_PatientName},
    {"PatientID", DCM_PatientID},
    {"PatientsBirthDate", DCM_PatientBirthDate},
    {"PatientsSex", DCM_PatientSex},
    {"DateofSecondaryCapture", DCM_DateOfSecondaryCapture},
    {"TimeofSecondaryCapture", DCM_TimeOfSecondaryCapture},
    {"StudyInstanceUID", DCM_StudyInstanceUID},
    {"SeriesInstanceUID", DCM_SeriesInstanceUID},
    {"StudyID", DCM_StudyID},
    {"SeriesNumber", DCM_SeriesNumber},
    {"InstanceNumber", DCM_InstanceNumber},
    {"PatientOrientation", DCM_PatientOrientation},
    {"Laterality", DCM_Laterality},
    {"BodyPartExamined", DCM_BodyPartExamined},
    {"SamplesperPixel", DCM_SamplesPerPixel},
    {"PhotometricInterpretation", DCM_PhotometricInterpretation},
    {"PlanarConfiguration", DCM_PlanarConfiguration},
    {"NumberofFrames", DCM_NumberOfFrames},
    {"Rows", DCM_Rows},
    {"Columns", DCM_Columns},
    {"BitsAllocated", DCM_BitsAllocated},
    {"BitsStored", DCM_BitsStored},
    {"HighBit", DCM_HighBit},
    {"PixelRepresentation", DCM_PixelRepresentation},
    {"BurnedInAnnotation", DCM_BurnedInAnnotation},
    {"PixelData", DCM_PixelData},
};

// Built on the first call and constant afterwards; C++ makes the initialisation of a local static
// thread-safe, so no lock is needed.
const QHash<QString, DcmTagKey>& tagsByName()
{
    static const QHash<QString, DcmTagKey> table = [] {
        QHash<QString, DcmTagKey> t;
        for (const auto& [name, key] : kDictionary)
            t.insert(QString::fromLatin1(name), key);
        return t;
    }();
    return table;
}

} // namespace

// Any pair of numbers counts as valid, whether or not the dictionary knows it. A valid tag can
// therefore have an empty name.
DCMAttributeTag::DCMAttributeTag(std::uint16_t group, std::uint16_t element)
    : m_group(group), m_element(element), m_valid(true)
{
}

DCMAttributeTag DCMAttributeTag::tagWithName(const QString& name)
{
    // The match is exact and case-sensitive: "PatientsName" is found, the current keyword
    // "PatientName" is not.
    const auto it = tagsByName().constFind(name);
    if (it == tagsByName().constEnd())
        return {};
    return DCMAttributeTag(it->getGroup(), it->getElement());
}

QStringList DCMAttributeTag::names()
{
    QStringList list;
    for (const auto& entry : kDictionary)
        list.append(QString::fromLatin1(entry.first));
    return list;
}

QString DCMAttributeTag::name() const
{
    if (!m_valid)
        return {};
    const DcmTagKey key(m_group, m_element);
    // A linear search is enough for a table this short, and saves a second hash that would have to
    // be kept in step with the first.
    const auto it = std::find_if(std::begin(kDictionary), std::end(kDictionary),
                                 [&](const auto& entry) { return entry.second == key; });
    return it == std::end(kDictionary) ? QString() : QString::fromLatin1(it->first);
}

// Some DCMTK codes stand for a choice between representations that the tag alone does not settle.
// They are replaced by one concrete representation, because a name such as "ox" is not valid in a
// DICOM file.
QString DCMAttributeTag::vr() const
{
    if (!m_valid)
        return {};
    const DcmTag tag(m_group, m_element);
    switch (tag.getEVR()) {
    // DCMTK's dictionary has no entry for the tag; the empty result tells the caller so.
    case EVR_UNKNOWN:
    case EVR_UNKNOWN2B:
        return {};
    case EVR_ox:
    case EVR_px: // Pixel Data: OB for 8-bit samples, which is what the viewer writes
        return QStringLiteral("OB");
    // Either US or SS, depending on the pixel representation; the unsigned form is chosen.
    case EVR_xs:
        return QStringLiteral("US");
    // Lookup table data, which may be US, SS or OW; the word form is chosen.
    case EVR_lt:
        return QStringLiteral("OW");
    default:
        return QString::fromLatin1(tag.getVRName());
    }
}

// Each number is padded to four hexadecimal digits. toUpper affects the letters alone: 0x7fe0 and
// 0x0010 give "(7FE0,0010)".
QString DCMAttributeTag::stringValue() const
{
    return QStringLiteral("(%1,%2)")
        .arg(m_group, 4, 16, QLatin1Char('0'))
        .arg(m_element, 4, 16, QLatin1Char('0'))
        .toUpper();
}
