#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The secret behind de-identified research exports: pseudonyms for identifiers and a shift of every date
// per patient, both derived from one random key kept in a key file of its owner's only. The same key
// gives the same pseudonym and shift in every export, so follow-up exports join; without the key neither
// can be worked back. The key itself never leaves this class: no accessor hands it out, and no message
// quotes the file's content.
class ResearchKey
{
public:
    // The largest shift, in days either way.
    static constexpr int kMaximumDayShift = 364;

    // Reads the key in path; when there is no such file, first creates it with a new random key,
    // readable and writable by its owner only (mode 0600) from the moment it appears, without ever
    // replacing a file another process created meanwhile. Absent with the reason in *error when the file
    // cannot be read, created, or does not hold a key. *created tells whether this call made the file.
    static std::optional<ResearchKey> openOrCreate(const QString& path, QString* error,
                                                   bool* created = nullptr);

    // The key file's text for a key: 64 hexadecimal digits and a line feed.
    static QByteArray keyFileText(const QByteArray& key);
    // A key read from a key file's text; absent when it is not one.
    static std::optional<ResearchKey> fromKeyFileText(const QByteArray& text);

    // The pseudonym of an identifier: the first 16 hexadecimal digits of HMAC-SHA-256 of its UTF-8 text
    // under the key. An absent or empty identifier stays empty (there is nothing to join on).
    QString pseudonym(const std::optional<QString>& identifier) const;
    // The patient's date shift, whole days from -kMaximumDayShift to +kMaximumDayShift, from a second
    // HMAC under the same key, so it cannot be told from the pseudonym.
    int dayShift(const std::optional<QString>& identifier) const;

private:
    explicit ResearchKey(QByteArray key) : m_key(std::move(key)) {}
    QByteArray mac(const QByteArray& message) const;

    QByteArray m_key;
};
