#pragma once

#include "viewer/DCMAttributeTag.h"

#include <QString>
#include <QVariantList>

// One attribute to be set on a DICOM object: its tag, its value representation and its values, as
// the caller gives them (texts, integers, DCMCalendarDate, Date, byte arrays). The object checks and
// converts them when the attribute is set on it.
class DCMAttribute
{
public:
    DCMAttribute(const DCMAttributeTag& tag, const QString& vr, const QVariantList& values = {});
    virtual ~DCMAttribute();

    DCMAttributeTag attrTag() const { return m_tag; }
    QString vr() const { return m_vr; }
    virtual QVariantList values() const { return m_values; }
    void setValues(const QVariantList& values) { m_values = values; }

private:
    DCMAttributeTag m_tag;
    QString m_vr;
    QVariantList m_values;
};
