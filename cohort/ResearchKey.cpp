#include "cohort/ResearchKey.h"

#include "platform/core/SafeFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QtEndian>
#include <cctype>
#include <cerrno>

namespace {

constexpr int kKeyBytes = 32;
// Messages of the second HMAC start with this, so a shift never equals part of a pseudonym.
const char kDayShiftLabel[] = "pelion date shift\0";

// Writes a new key file at path, private from its first moment and whole or not at all, never replacing a
// file: one that another process created meanwhile is left to be read. False with *error; *exists when
// path appeared meanwhile.
bool createKeyFile(const QString& path, const QByteArray& text, QString* error, bool* exists)
{
    *exists = false;
    SafeFileWriter writer(path, SafeFileWriter::Mode::ClaimName);
    writer.setOwnerOnly(true);
    // This name or none: a key under another name would not be found again.
    writer.setNumbering([](const QString& fileName, int) { return fileName; });
    if (writer.open() && writer.write(text) == text.size() && writer.commit())
        return true;
    *exists = writer.errorNumber() == EEXIST && QFileInfo::exists(path);
    *error = writer.errorString();
    return false;
}

} // namespace

QByteArray ResearchKey::keyFileText(const QByteArray& key)
{
    return key.toHex() + '\n';
}

std::optional<ResearchKey> ResearchKey::fromKeyFileText(const QByteArray& text)
{
    const QByteArray digits = text.trimmed();
    if (digits.size() != 2 * kKeyBytes)
        return std::nullopt;
    for (const char c : digits) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    }
    return ResearchKey(QByteArray::fromHex(digits));
}

std::optional<ResearchKey> ResearchKey::openOrCreate(const QString& path, QString* error, bool* created)
{
    if (created)
        *created = false;
    if (path.isEmpty()) {
        *error = QStringLiteral("no key file named");
        return std::nullopt;
    }
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
        QByteArray key(kKeyBytes, Qt::Uninitialized);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(key.data()), kKeyBytes / 4);
        bool exists = false;
        QString reason;
        if (createKeyFile(path, keyFileText(key), &reason, &exists)) {
            if (created)
                *created = true;
            return ResearchKey(key);
        }
        if (!exists) {
            *error = QStringLiteral("cannot create the key file: %1").arg(reason);
            return std::nullopt;
        }
        // Another export created it meanwhile: use that one.
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the key file: %1").arg(file.errorString());
        return std::nullopt;
    }
    // A key file is 65 bytes; anything much larger is not one (and is not read into memory).
    const QByteArray text = file.read(256);
    std::optional<ResearchKey> key = fromKeyFileText(text);
    if (!key)
        *error = QStringLiteral("not a key file (it must hold 64 hexadecimal digits)");
    return key;
}

QByteArray ResearchKey::mac(const QByteArray& message) const
{
    return QMessageAuthenticationCode::hash(message, m_key, QCryptographicHash::Sha256);
}

QString ResearchKey::pseudonym(const std::optional<QString>& identifier) const
{
    if (!identifier || identifier->isEmpty())
        return QString();
    return QString::fromLatin1(mac(identifier->toUtf8()).toHex().left(16));
}

int ResearchKey::dayShift(const std::optional<QString>& identifier) const
{
    QByteArray message(kDayShiftLabel, sizeof kDayShiftLabel - 1);
    message += identifier.value_or(QString()).toUtf8();
    const quint64 value = qFromBigEndian<quint64>(mac(message).constData());
    constexpr quint64 kChoices = 2 * kMaximumDayShift + 1;
    return static_cast<int>(value % kChoices) - kMaximumDayShift;
}
