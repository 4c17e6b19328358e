#pragma once

#include "viewer/DCMAttribute.h"
#include "viewer/DCMTransferSyntax.h"

#include <QByteArray>
#include <QList>
#include <cstdint>

class DCMObject;

// The pixel data of a DICOM object, one byte array per frame, kept as given (shared, not copied) and
// written after the object's other attributes. The declared length is what the caller announced;
// the written value is the frames one after the other (padded to an even length).
class DCMPixelDataAttribute : public DCMAttribute
{
public:
    // tag: normally tagWithName("PixelData"); vr: "OB" or "OW"; length: the declared value length;
    // data: an initial value (a null array for none); specificCharacterSet: unused for pixels (a null
    // text for none); dcmObject: the object it belongs to (not owned); decodeData: compressed pixels
    // are not supported, so this only records the wish.
    DCMPixelDataAttribute(const DCMAttributeTag& tag, const QString& vr, std::int64_t length,
                          const QByteArray& data, const QString& specificCharacterSet,
                          const DCMTransferSyntax& transferSyntax, DCMObject* dcmObject, bool decodeData);
    ~DCMPixelDataAttribute() override;

    void addFrame(const QByteArray& frame);

    const QList<QByteArray>& frames() const { return m_frames; }
    // Sum of the frames' sizes.
    std::int64_t valueLength() const;
    std::int64_t declaredLength() const { return m_declaredLength; }
    DCMTransferSyntax transferSyntax() const { return m_transferSyntax; }
    DCMObject* dcmObject() const { return m_dcmObject; }
    QVariantList values() const override;

private:
    std::int64_t m_declaredLength;
    DCMTransferSyntax m_transferSyntax;
    DCMObject* m_dcmObject;
    bool m_decodeData;
    QList<QByteArray> m_frames;
};
