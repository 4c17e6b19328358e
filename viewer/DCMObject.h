#pragma once

#include "platform/core/SafeFileWriter.h"
#include "viewer/DCMTransferSyntax.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>

class DCMAttribute;
class DCMPixelDataAttribute;
class DcmFileFormat;

// A DICOM object (data set with file meta information) on DCMTK. Attributes are set by the viewer's
// attribute names; values are checked against the tag's value representation and refused (false,
// reason in errorString()) when they do not fit. Texts that are not ASCII make the object UTF-8
// ("ISO_IR 192"). The object owns its DCMTK data set and its pixel data attribute.
class DCMObject
{
public:
    ~DCMObject();
    DCMObject(const DCMObject&) = delete;
    DCMObject& operator=(const DCMObject&) = delete;

    // A new Secondary Capture Image object with bits allocated/stored = bitDepth (8 or 16),
    // samplesPerPixel (1, MONOCHROME2, or 3, RGB) and numberOfFrames (1 or more), carrying everything else a
    // valid file needs: new "2.25." UIDs for SOP instance, study and series, ConversionType "WSD", Modality
    // "OT", series and instance number 1 and the other type 2 attributes (empty). RGB takes 8 bits only.
    // nullptr for values outside those ranges.
    static std::shared_ptr<DCMObject> secondaryCaptureObjectWithBitDepth(int bitDepth, int samplesPerPixel,
                                                                         int numberOfFrames);
    // Reads a DICOM file (pixel data is left on disk); nullptr and a reason in *error when DCMTK
    // cannot read it.
    static std::shared_ptr<DCMObject> objectWithContentsOfFile(const QString& path, QString* error = nullptr);

    // The text as the named attribute can hold it: control characters the attribute does not allow,
    // and backslashes where they would separate values, become spaces; characters outside ASCII
    // become "?" where the attribute takes ASCII only; a name keeps at most three component groups;
    // each value (each component group of a name) is cut, on a character boundary, to the
    // attribute's limit in bytes of UTF-8 (the character set texts outside ASCII are written in).
    // *changes says what was changed, empty when nothing was. Texts of other attributes and of
    // unknown names come back as they are.
    static QString textFittedForAttribute(const QString& text, const QString& name,
                                          QString* changes = nullptr);

    // Sets the attribute of that name to the values (one list entry per value). False, and nothing
    // changed, for an unknown name or values the attribute cannot take.
    bool setAttributeValues(const QVariantList& values, const QString& name);
    // Removes the attribute of that name; false for an unknown name. Removing one the object lacks is
    // no error.
    bool removeAttributeWithName(const QString& name);
    // Sets an attribute built by the caller; a DCMPixelDataAttribute becomes the object's pixel data.
    bool setAttribute(const std::shared_ptr<DCMAttribute>& attribute);

    // The attribute's values as texts (integers and dates in their DICOM text form); an empty list
    // when the object lacks it or the name is unknown.
    QStringList attributeValuesWithName(const QString& name) const;
    // The first of them, or an invalid QVariant.
    QVariant attributeValueWithName(const QString& name) const;
    std::shared_ptr<DCMPixelDataAttribute> pixelDataAttribute() const;

    // Writes the object as a DICOM file (Part 10, with file meta information) in an uncompressed
    // transfer syntax; quality is for compressed syntaxes and unused. atomically: the file is written
    // through SafeFileWriter (a hidden temporary name in the same folder, synced, renamed over path only
    // once complete), so readers see the old file or the whole new one, and a full disk leaves the old one.
    // Otherwise path is written in place (and removed again when the write fails). False, with a reason
    // in errorString() (the system's, e.g. "No space left on device"), on any failure.
    bool writeToFile(const QString& path, const DCMTransferSyntax& transferSyntax, int quality,
                     bool atomically);
    // Writes the object like writeToFile atomically, under the first free name that numbering gives
    // (firstPath first, at most maximumNumber tries), never replacing a file: writers racing for a name
    // each get their own. The path written, or empty with a reason in errorString().
    QString writeToFreeName(const QString& firstPath, const SafeFileWriter::Numbering& numbering,
                            int maximumNumber, const DCMTransferSyntax& transferSyntax);

    QString errorString() const;

    // The DCMTK object, for readers that need more than this class offers.
    DcmFileFormat* dcmFileFormat() const;

private:
    DCMObject();
    struct Private;
    std::unique_ptr<Private> d;
};
