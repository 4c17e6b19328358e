#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class ResearchKey;

// The examinations of many documents as one de-identified CSV table (ExaminationTable under a key), as
// the clinic window exports them for research. May run on any thread.
struct ResearchTable
{
    QByteArray csv;
    int patients = 0;
    int examinations = 0;
    // "path: reason" for each file that is not in the table, with the clinic table's reasons.
    QStringList problems;

    // Reads the files in this order; a file that cannot be read, or holds no patient, is left out and
    // named under problems.
    static ResearchTable make(const QStringList& files, const ResearchKey& key, bool keepNotes);
};
