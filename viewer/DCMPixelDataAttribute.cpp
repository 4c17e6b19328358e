/*
 * Keeps pixel data as a list of frames, which the constructor may seed with one and addFrame()
 * extends; the value's length and the frame values are worked out from that list at each call,
 * while the declared length is stored without being compared with it.
 */
#include "viewer/DCMPixelDataAttribute.h"

DCMPixelDataAttribute::DCMPixelDataAttribute(const DCMAttributeTag& tag, const QString& vr,
                                             std::int64_t length, const QByteArray& data, const QString&,
                                             const DCMTransferSyntax& transferSyntax, DCMObject* dcmObject,
                                             bool decodeData)
    : DCMAttribute(tag, vr), m_declaredLength(length), m_transferSyntax(transferSyntax),
      m_dcmObject(dcmObject), m_decodeData(decodeData)
{
    // An empty initial array adds no frame, so values() then gives an empty list rather than one
    // empty entry.
    if (!data.isEmpty())
        m_frames.append(data);
}

DCMPixelDataAttribute::~DCMPixelDataAttribute() = default;

void DCMPixelDataAttribute::addFrame(const QByteArray& frame)
{
    m_frames.append(frame);
}

std::int64_t DCMPixelDataAttribute::valueLength() const
{
    std::int64_t total = 0;
    for (const QByteArray& frame : m_frames)
        total += frame.size();
    return total;
}

QVariantList DCMPixelDataAttribute::values() const
{
    QVariantList values;
    for (const QByteArray& frame : m_frames)
        values.append(frame);
    return values;
}
