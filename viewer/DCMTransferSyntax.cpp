/*
 * Makes the two uncompressed little endian syntaxes from their UIDs and finds a syntax's readable
 * name by comparing it with them.
 */
#include "viewer/DCMTransferSyntax.h"

DCMTransferSyntax DCMTransferSyntax::ExplicitVRLittleEndianTransferSyntax()
{
    return DCMTransferSyntax(QStringLiteral("1.2.840.10008.1.2.1"));
}

DCMTransferSyntax DCMTransferSyntax::ImplicitVRLittleEndianTransferSyntax()
{
    return DCMTransferSyntax(QStringLiteral("1.2.840.10008.1.2"));
}

QString DCMTransferSyntax::name() const
{
    if (*this == ExplicitVRLittleEndianTransferSyntax())
        return QStringLiteral("Explicit VR Little Endian");
    if (*this == ImplicitVRLittleEndianTransferSyntax())
        return QStringLiteral("Implicit VR Little Endian");
    // A UID that matches neither syntax serves as its own name.
    return m_uid;
}
