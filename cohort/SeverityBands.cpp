/*
 * Keeps the table of named score ranges as a list of texts in the user defaults and looks scores
 * up in it. Reading goes through bands() and fromStrings(), writing through setBands() and
 * toStrings(). Neither path checks that the ranges make sense: problemWith() does that separately,
 * and where bands overlap bandFor() goes by list order.
 */
#include "cohort/SeverityBands.h"

#include "platform/core/UserDefaults.h"

#include <QCoreApplication>
#include <QVariant>

namespace SeverityBands {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("ClinicWindow", text);
}

std::optional<std::int64_t> readEnd(const QString& text, bool* ok)
{
    const QString trimmed = text.trimmed();
    *ok = true;
    // An empty end is open and valid, a malformed number is not; both return nullopt, so only *ok
    // tells them apart.
    if (trimmed.isEmpty())
        return std::nullopt;
    const std::int64_t value = trimmed.toLongLong(ok);
    return *ok ? std::optional<std::int64_t>(value) : std::nullopt;
}

} // namespace

QList<SeverityBand> defaultBands()
{
    return {{tr("normal"), 23, 25}, {tr("mild"), 18, 22}, {tr("moderate"), 13, 17}, {tr("severe"), {}, 12}};
}

void registerDefaults(UserDefaults& defaults)
{
    defaults.registerDefaults({{QString::fromLatin1(kDefaultsKey), toStrings(defaultBands())}});
}

QList<SeverityBand> bands(const UserDefaults& defaults)
{
    const QVariant value = defaults.objectForKey(QString::fromLatin1(kDefaultsKey));
    if (!value.isValid())
        return defaultBands();
    // QSettings gives back a one-item list as a plain text.
    return fromStrings(value.typeId() == QMetaType::QString ? QStringList{value.toString()}
                                                            : value.toStringList());
}

void setBands(UserDefaults& defaults, const QList<SeverityBand>& list)
{
    const QString key = QString::fromLatin1(kDefaultsKey);
    // The user's value is removed first so that bands() below reads what lies beneath it. A list
    // equal to that is then not stored, and later changes of the registered bands show through.
    defaults.removeObjectForKey(key);
    if (bands(defaults) != list)
        defaults.setObject(toStrings(list), key);
}

QStringList toStrings(const QList<SeverityBand>& list)
{
    QStringList texts;
    for (const SeverityBand& band : list) {
        // One arg() call fills all three places at once, so a label containing "%1" is kept as
        // typed.
        texts << QStringLiteral("%1;%2;%3")
                     .arg(band.lowest ? QString::number(*band.lowest) : QString(),
                          band.highest ? QString::number(*band.highest) : QString(), band.label);
    }
    return texts;
}

QList<SeverityBand> fromStrings(const QStringList& texts)
{
    QList<SeverityBand> list;
    for (const QString& text : texts) {
        // The label comes last and may itself hold ';'.
        const qsizetype first = text.indexOf(QLatin1Char(';'));
        const qsizetype second = first < 0 ? -1 : text.indexOf(QLatin1Char(';'), first + 1);
        if (second < 0)
            continue;
        bool lowOk = false;
        bool highOk = false;
        SeverityBand band;
        // "18;22;mild" splits at positions 2 and 5 into 18, 22 and "mild"; ";12;severe" has its
        // first separator at 0, which leaves the lowest end open.
        band.lowest = readEnd(text.left(first), &lowOk);
        band.highest = readEnd(text.mid(first + 1, second - first - 1), &highOk);
        band.label = text.mid(second + 1);
        if (lowOk && highOk)
            list << band;
    }
    return list;
}

const SeverityBand* bandFor(const QList<SeverityBand>& list, std::int64_t score)
{
    // The result points into the caller's list, so it holds only while that list lives unchanged.
    for (const SeverityBand& band : list) {
        if (band.contains(score))
            return &band;
    }
    return nullptr;
}

QString problemWith(const QList<SeverityBand>& list)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        const SeverityBand& band = list.at(i);
        if (band.label.trimmed().isEmpty())
            return tr("Every band needs a name.");
        if (band.lowest && band.highest && *band.lowest > *band.highest)
            return tr("The band \u201c%1\u201d ends below its start.").arg(band.label);
        for (qsizetype j = 0; j < i; ++j) {
            const SeverityBand& other = list.at(j);
            // Bands are apart only when one ends before the other starts: 13-17 and 18-22 pass
            // because 17 < 18, while 13-18 and 18-22 share 18. A missing end proves nothing, so
            // two bands both open at the bottom always overlap.
            const bool apart = (band.highest && other.lowest && *band.highest < *other.lowest) ||
                               (band.lowest && other.highest && *band.lowest > *other.highest);
            if (!apart)
                return tr("The bands \u201c%1\u201d and \u201c%2\u201d overlap.")
                    .arg(other.label, band.label);
        }
    }
    return QString();
}

} // namespace SeverityBands
