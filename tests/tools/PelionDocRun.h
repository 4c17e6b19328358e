#pragma once

// Running pelion-doc as a program from a test, and the files it reads and writes.
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QtTest>
#include <functional>

namespace pelion_doc_test {

struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the program to its end (a minute at most: a dialog waiting for a user would never end). inChild,
// if given, runs in the new process before the program starts (only what is safe after fork).
inline Run pelionDoc(const QStringList& arguments,
                     const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                     const std::function<void()>& inChild = {})
{
    QProcess process;
    process.setProcessEnvironment(environment);
    if (inChild)
        process.setChildProcessModifier(inChild);
    process.start(QStringLiteral(PELION_DOC_PROGRAM), arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// A document file made from its JSON description by the program's from-json command.
inline bool makeDocument(const QString& path, const QByteArray& json)
{
    const QString jsonPath = path + QStringLiteral(".json");
    return writeFile(jsonPath, json) &&
           pelionDoc({QStringLiteral("from-json"), jsonPath, path}).exitCode == 0 && QFile::remove(jsonPath);
}

// The records of an RFC 4180 text (CRLF between records, quoted fields may hold anything).
inline QList<QStringList> parseCsv(const QString& text, QString* error)
{
    QList<QStringList> records;
    QStringList record;
    QString field;
    qsizetype i = 0;
    bool atFieldStart = true;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (atFieldStart && c == QLatin1Char('"')) {
            ++i;
            while (true) {
                if (i >= text.size()) {
                    *error = QStringLiteral("unterminated quoted field");
                    return {};
                }
                if (text.at(i) == QLatin1Char('"')) {
                    if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                        field += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text.at(i++);
            }
            atFieldStart = false;
            continue;
        }
        if (c == QLatin1Char(',')) {
            record << field;
            field.clear();
            atFieldStart = true;
            ++i;
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) {
            record << field;
            records << record;
            record.clear();
            field.clear();
            atFieldStart = true;
            i += 2;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            *error = QStringLiteral("bare quote or line break at %1").arg(i);
            return {};
        } else {
            field += c;
            atFieldStart = false;
            ++i;
        }
    }
    if (!record.isEmpty() || !field.isEmpty())
        *error = QStringLiteral("last record without CRLF");
    return records;
}

} // namespace pelion_doc_test
