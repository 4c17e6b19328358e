/*
 * Holds tag, value representation and values as given, without checking them.
 */
#include "viewer/DCMAttribute.h"

DCMAttribute::DCMAttribute(const DCMAttributeTag& tag, const QString& vr, const QVariantList& values)
    : m_tag(tag), m_vr(vr), m_values(values)
{
}

DCMAttribute::~DCMAttribute() = default;
