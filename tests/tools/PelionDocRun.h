#pragma once

// Running pelion-doc as a program from a test, and the files it reads and writes.
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QtTest>

namespace pelion_doc_test {

struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the program to its end (a minute at most: a dialog waiting for a user would never end).
inline Run pelionDoc(const QStringList& arguments,
                     const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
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

} // namespace pelion_doc_test
