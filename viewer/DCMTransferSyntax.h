#pragma once

#include <QString>

// A DICOM transfer syntax, by its UID. Objects are written only in the uncompressed little endian
// syntaxes.
class DCMTransferSyntax
{
public:
    // 1.2.840.10008.1.2.1
    static DCMTransferSyntax ExplicitVRLittleEndianTransferSyntax();
    // 1.2.840.10008.1.2
    static DCMTransferSyntax ImplicitVRLittleEndianTransferSyntax();

    QString transferSyntax() const { return m_uid; }
    QString name() const;

    bool operator==(const DCMTransferSyntax& other) const = default;

private:
    explicit DCMTransferSyntax(QString uid) : m_uid(std::move(uid)) {}

    QString m_uid;
};
