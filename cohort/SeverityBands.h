#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

class UserDefaults;

// A range of total scores with a name, such as 18 to 22 "mild". Either end may be open.
struct SeverityBand
{
    QString label;
    std::optional<std::int64_t> lowest;
    std::optional<std::int64_t> highest;

    bool contains(std::int64_t score) const
    {
        return (!lowest || score >= *lowest) && (!highest || score <= *highest);
    }
    bool operator==(const SeverityBand&) const = default;
};

// The severity bands of the clinic table and the cohort graph: one centre's published convention by
// default, kept as a registered user default that the user may override (only editing writes it).
namespace SeverityBands {

// The user default's key. Its value is a list of "lowest;highest;label" texts, an empty end being open.
inline constexpr const char* kDefaultsKey = "Severity Bands";

// 23-25 "normal", 18-22 "mild", 13-17 "moderate", 12 and below "severe", with labels in the user's
// language.
QList<SeverityBand> defaultBands();
// Registers defaultBands() in the registration domain (in memory; nothing is written).
void registerDefaults(UserDefaults& defaults);
// The user's bands, else the registered ones, else defaultBands(); rows that cannot be read are left out.
QList<SeverityBand> bands(const UserDefaults& defaults);
// Stores the user's bands (an edit); storing the registered bands again removes the user's value.
void setBands(UserDefaults& defaults, const QList<SeverityBand>& bands);

QStringList toStrings(const QList<SeverityBand>& bands);
QList<SeverityBand> fromStrings(const QStringList& texts);

// The first band holding score, nullptr when none does.
const SeverityBand* bandFor(const QList<SeverityBand>& bands, std::int64_t score);

// Why a table cannot be used (a band without a label, one whose lowest is above its highest, two that
// overlap), empty when it can.
QString problemWith(const QList<SeverityBand>& bands);

} // namespace SeverityBands
