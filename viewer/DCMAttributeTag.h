#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

// A DICOM attribute tag, known by the name the viewer's dictionary gives it ("PatientsName",
// "SamplesperPixel", ...), which are the older DICOM keywords, not DCMTK's current ones. Only names in
// that dictionary map to tags; any other name gives an invalid tag.
class DCMAttributeTag
{
public:
    DCMAttributeTag() = default; // invalid
    DCMAttributeTag(std::uint16_t group, std::uint16_t element);

    // The tag the viewer's dictionary gives this name; invalid for an unknown name.
    static DCMAttributeTag tagWithName(const QString& name);
    // Every name of the dictionary.
    static QStringList names();

    bool isValid() const { return m_valid; }
    std::uint16_t group() const { return m_group; }
    std::uint16_t element() const { return m_element; }
    // The dictionary's name of the tag, empty when it has none.
    QString name() const;
    // The value representation of the tag in the DICOM data dictionary ("PN", "US", "OB", ...), empty
    // for an invalid or unknown tag.
    QString vr() const;
    // "(0010,0010)".
    QString stringValue() const;

    bool operator==(const DCMAttributeTag& other) const = default;

private:
    std::uint16_t m_group = 0;
    std::uint16_t m_element = 0;
    bool m_valid = false;
};
