// pelion-doc show FILE: the patient and the examinations as readable text.
#include "tools/pelion-doc/PelionDoc.h"

namespace pelion_doc {

namespace {

// A text from the file as it may be shown on a terminal: control characters (escape sequences of a
// hostile file included) are written as \uXXXX; line breaks continue on an indented line.
QString printable(const QString& text, const QString& indent)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\n')
            result += QLatin1Char('\n') + indent;
        else if (u == u'\t')
            result += c;
        else if (u < 0x20 || (u >= 0x7f && u < 0xa0))
            result += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        else
            result += c;
    }
    return result;
}

QString textOrAbsent(const std::optional<QString>& text, const QString& indent)
{
    // The quotes tell an empty text, shown as "", from a missing one.
    return text ? QLatin1Char('"') + printable(*text, indent) + QLatin1Char('"') : QStringLiteral("(absent)");
}

QString dateOrAbsent(const std::optional<Date>& date)
{
    if (!date)
        return QStringLiteral("(absent)");
    // An empty ISO text stands for a date that cannot be written that way; the raw seconds are
    // shown then, with 17 significant digits, enough to identify the double exactly.
    const QString iso = date->toIsoString();
    return iso.isEmpty() ? QStringLiteral("%1 s after 2001-01-01")
                               .arg(date->timeIntervalSinceReferenceDate(), 0, 'g', 17)
                         : iso;
}

} // namespace

int runShow(const QStringList& arguments)
{
    const auto patient = readDocument(arguments.at(0));
    QString out;
    if (!patient) {
        out = QStringLiteral("No patient (the document's root object is nil).\n");
    } else {
        // As wide as the label column, so that a further line of the reference starts under its
        // opening quote. The note's label is one character narrower and gets its own indent.
        const QString indent = QStringLiteral("                  ");
        out += QStringLiteral("Reference:        %1\n").arg(textOrAbsent(patient->referenceString(), indent));
        out += QStringLiteral("Birth date:       %1\n").arg(dateOrAbsent(patient->birthDate()));
        out += QStringLiteral("Examinations:     %1\n").arg(patient->brRecordsArray().size());
        qsizetype n = 0;
        for (const BRRecordPtr& r : patient->brRecordsArray()) {
            // The total counts down from 25: scores of 1, 2, 0, 1 and 1 add up to 5 and print as
            // 20. Nothing is clamped, so scores outside the usual range show in the total too.
            const std::int64_t sum = r->airTrapping() + r->linearMarkings() + r->nodularCystic() +
                                     r->largeLesions() + r->generalSeverity();
            out += QStringLiteral("\n%1. Exam date:    %2\n").arg(++n).arg(dateOrAbsent(r->examDate()));
            out += QStringLiteral("   Note:         %1\n")
                       .arg(textOrAbsent(r->note(), QStringLiteral("                 ")));
            out +=
                QStringLiteral("   Air trapping %1, linear markings %2, nodular cystic %3, large lesions %4, "
                               "general severity %5; total score %6\n")
                    .arg(r->airTrapping())
                    .arg(r->linearMarkings())
                    .arg(r->nodularCystic())
                    .arg(r->largeLesions())
                    .arg(r->generalSeverity())
                    .arg(25 - sum);
        }
    }
    // Nothing is printed until the whole text is built, so a document that cannot be read leaves
    // standard output empty.
    writeStandardOutput(out.toUtf8());
    return kOk;
}

} // namespace pelion_doc
