/*
 * Chooses the folder and the base name an export is written under. Identifier and label are
 * cleaned of troublesome characters and joined, and the result is numbered until neither a file in
 * the folder nor a held name stands in the way. A HeldName keeps its name in a set shared by the
 * whole process, from its construction to its destruction, with one mutex guarding the set.
 * startNumbering() then lets the file writer count on from the number found.
 */
#include "frameworks/loomwork/LoomworkExport.h"
#include "frameworks/loomwork/LoomworkExportSupport.h"
#include "platform/core/SafeFileWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <algorithm>
#include <mutex>

using namespace LoomworkExport::detail;

namespace {

constexpr int kMaxNumber = 9999;

QString& exportFolderOverride()
{
    // Empty means that no folder is set, and defaultExportFolder() then looks further.
    static QString folder;
    return folder;
}

// The names HeldName objects hold, as "<absolute folder>/<name>".
struct HeldNames
{
    std::mutex mutex;
    QSet<QString> keys;
};

HeldNames& heldNames()
{
    static HeldNames held;
    return held;
}

QString heldKey(const QString& folder, const QString& name)
{
    // The key carries no suffix, so holding a name keeps it for whatever suffixes another export
    // asks about.
    return QDir(folder).absoluteFilePath(name);
}

QString numberedBaseName(const QString& baseName, int number)
{
    return number == 1 ? baseName : QStringLiteral("%1 %2").arg(baseName).arg(number);
}

// The first number whose name is neither held nor taken in folder by a file of any suffix; 0 for none. The
// caller holds heldNames().mutex.
int firstFreeNumber(const QString& folder, const QString& baseName, const QStringList& suffixes)
{
    const QDir dir(folder);
    const QSet<QString>& held = heldNames().keys;
    // With "Plot.pdf" on disk and "Plot 2" held, numbers 1 and 2 are passed over and 3 is
    // returned.
    for (int n = 1; n <= kMaxNumber; ++n) {
        const QString name = numberedBaseName(baseName, n);
        if (held.contains(heldKey(folder, name)))
            continue;
        // One taken suffix rules the number out for all of them, so that files written together
        // can share a number.
        if (std::none_of(suffixes.cbegin(), suffixes.cend(),
                         [&](const QString& suffix) { return pathIsTaken(dir.filePath(name + suffix)); }))
            return n;
    }
    return 0;
}

bool isUnsafeCharacter(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format: // invisible: zero-width marks and the direction overrides that disguise names
    case QChar::Other_Surrogate:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

bool isSeparatorLike(char32_t c)
{
    // Path separators of every platform, and the characters other file systems refuse.
    return c == U'/' || c == U'\\' || c == U':' || c == U'*' || c == U'?' || c == U'"' || c == U'<' ||
           c == U'>' || c == U'|';
}

QString trimmedEnds(QString text)
{
    // A leading dot would hide the file on Unix, and a leading hyphen could be read as a command's
    // option. Hyphens at the end stay: "-.a-. " becomes "a-".
    qsizetype start = 0;
    while (start < text.size() && (text.at(start) == QLatin1Char('.') || text.at(start) == QLatin1Char(' ') ||
                                   text.at(start) == QLatin1Char('-')))
        ++start;
    qsizetype end = text.size();
    while (end > start && (text.at(end - 1) == QLatin1Char('.') || text.at(end - 1) == QLatin1Char(' ')))
        --end;
    return text.mid(start, end - start);
}

} // namespace

bool LoomworkExport::detail::pathIsTaken(const QString& path)
{
    const QFileInfo info(path);
    // exists() follows links and is false for one whose target is gone, yet such a link still
    // occupies the name.
    return info.exists() || info.isSymLink();
}

QString LoomworkExport::safeFileNameComponent(const QString& text, int maxUtf8Bytes)
{
    QString cleaned;
    cleaned.reserve(text.size());
    bool lastWasSpace = false;
    bool lastWasDot = false;
    // Going by code points keeps characters outside the basic plane whole. "Fig: 1/2" comes out as
    // "Fig- 1-2".
    for (const char32_t c : text.toUcs4()) {
        QString piece;
        if (isUnsafeCharacter(c) || QChar::isSpace(c))
            piece = QStringLiteral(" ");
        else if (isSeparatorLike(c))
            piece = QStringLiteral("-");
        else
            piece = QString::fromUcs4(&c, 1);
        const bool space = piece == QLatin1String(" ");
        const bool dot = piece == QLatin1String(".");
        // Runs of spaces or dots shrink to one, so "a..b" becomes "a.b". Hyphens are not merged.
        if ((space && lastWasSpace) || (dot && lastWasDot))
            continue;
        lastWasSpace = space;
        lastWasDot = dot;
        cleaned += piece;
    }
    cleaned = trimmedEnds(cleaned);

    // Cut whole characters only, then tidy the new end.
    if (cleaned.toUtf8().size() > maxUtf8Bytes) {
        QString cut;
        int bytes = 0;
        for (const char32_t c : cleaned.toUcs4()) {
            const QString character = QString::fromUcs4(&c, 1);
            const int size = static_cast<int>(character.toUtf8().size());
            // With a limit of 4, "ab éd" stops before the two-byte "é", as 3 + 2 exceeds 4. That
            // leaves "ab ", which is trimmed to "ab".
            if (bytes + size > maxUtf8Bytes)
                break;
            bytes += size;
            cut += character;
        }
        cleaned = trimmedEnds(cut);
    }
    return cleaned;
}

QString LoomworkExport::exportBaseName(const QString& identifier, const QString& label)
{
    // Identifier and label have a byte limit each, so a long identifier cannot crowd out the
    // label.
    QString name = safeFileNameComponent(identifier, kIdentifierBytes);
    if (name.isEmpty())
        name = tr("Untitled");
    const QString safeLabel = safeFileNameComponent(label, kLabelBytes);
    if (!safeLabel.isEmpty())
        name += QLatin1Char(' ') + safeLabel;
    return name;
}

void LoomworkExport::setExportFolder(const QString& folder)
{
    // Made absolute now, so that a later change of the working directory does not move it. An
    // empty folder clears the setting.
    exportFolderOverride() = folder.isEmpty() ? QString() : QDir(folder).absolutePath();
}

QString LoomworkExport::unusedBaseName(const QString& folder, const QString& baseName)
{
    const std::lock_guard lock(heldNames().mutex);
    // The name is only looked up, not held: it may be taken once the lock is released. Code that
    // goes on to write needs a HeldName.
    const int number = firstFreeNumber(folder, baseName, {QStringLiteral(".pdf"), QStringLiteral(".png")});
    return number == 0 ? QString() : numberedBaseName(baseName, number);
}

LoomworkExport::HeldName::HeldName(const QString& folder, const QString& baseName,
                                   const QStringList& suffixes)
{
    // Found and held in one step: two exports drawn at once never get one name.
    const std::lock_guard lock(heldNames().mutex);
    m_number = firstFreeNumber(folder, baseName, suffixes);
    // No number was free: name and key stay empty, and the destructor has nothing to release.
    if (m_number == 0)
        return;
    m_name = numberedBaseName(baseName, m_number);
    m_key = heldKey(folder, m_name);
    heldNames().keys.insert(m_key);
}

LoomworkExport::HeldName::~HeldName()
{
    if (m_key.isEmpty())
        return;
    const std::lock_guard lock(heldNames().mutex);
    heldNames().keys.remove(m_key);
}

void LoomworkExport::HeldName::startNumbering(SafeFileWriter& writer) const
{
    if (m_number <= 1)
        return;
    const int first = m_number;
    writer.setNumbering(
        [first](const QString& fileName, int number) {
            // The writer's number 1 stands for the number already found. If first is 3, its 2
            // gives 4, and the limit of 9999 - 3 + 1 = 9997 numbers ends at 9999 again.
            return SafeFileWriter::numberedFileName(fileName, first + number - 1);
        },
        kMaxNumber - first + 1);
}

QString LoomworkExport::defaultExportFolder(const QString& documentFileName)
{
    if (!exportFolderOverride().isEmpty())
        return exportFolderOverride();
    if (!documentFileName.isEmpty())
        return QFileInfo(documentFileName).absolutePath();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}
