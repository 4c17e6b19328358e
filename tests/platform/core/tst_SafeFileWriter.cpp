// The one way files are written: whole or not at all, with the system's reason on a full disk, never
// replacing a file when a name is claimed, and cleaning up after a writer that was killed.
#include "platform/core/SafeFileWriter.h"
#include "tests/support/FullFileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/file.h>
#include <sys/stat.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sets up files without the class under test. flush() is part of the result because write() may
// only fill the buffer, and a full disk would then go unnoticed.
bool plainWrite(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.flush();
}

QStringList allNames(const QString& folder)
{
    // Hidden shows the temporary files, whose names start with a dot, and System lists links that
    // lead nowhere. Sorting by name lets the tests compare with fixed lists.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

} // namespace

class tst_SafeFileWriter : public QObject
{
    Q_OBJECT

private slots:
    void replacesWholeAndKeepsPermissions();
    void replacesTheFileALinkPointsTo();
    void fullDiskKeepsTheOldFile_data();
    void fullDiskKeepsTheOldFile();
    void claimsTheNextFreeName();
    void claimsOneNumberForAGroup();
    void claimOnAFullDiskLeavesNothing();
    void syncedBeforeTheCommit();
    void removesOnlyLeftoversOfKilledWriters();
    void numberedNames_data();
    void numberedNames();
};

void tst_SafeFileWriter::replacesWholeAndKeepsPermissions()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.pelion"));
    QVERIFY(plainWrite(path, "old"));
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));

    SafeFileWriter writer(path);
    QVERIFY(writer.open());
    // Written in pieces, as DCMTK writes; nothing shows until the commit.
    QCOMPARE(writer.write("new "), 4);
    QCOMPARE(writer.write(QByteArray(100000, 'x')), 100000);
    QCOMPARE(readAll(path), QByteArray("old"));
    QCOMPARE(allNames(dir.path()).size(), 2); // the document and the hidden temporary file
    QVERIFY2(writer.commit(), qPrintable(writer.errorString()));
    QCOMPARE(writer.committedPath(), QFileInfo(path).absoluteFilePath());
    QCOMPARE(readAll(path), QByteArray("new ") + QByteArray(100000, 'x'));
    struct stat status;
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
    // The mask drops the file type bits. 0600 is the owner's read and write set above, carried
    // over to the new file.
    QCOMPARE(status.st_mode & 07777, 0600u);
    QCOMPARE(allNames(dir.path()), QStringList{QStringLiteral("doc.pelion")});
}

void tst_SafeFileWriter::replacesTheFileALinkPointsTo()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("real")));
    const QString real = dir.filePath(QStringLiteral("real/doc.pelion"));
    const QString link = dir.filePath(QStringLiteral("link.pelion"));
    QVERIFY(plainWrite(real, "old"));
    QVERIFY(QFile::link(real, link));
    QString error;
    QVERIFY2(SafeFileWriter::writeFile(link, "new", &error), qPrintable(error));
    // Renaming onto the link's own name would have put a plain file in its place. The link has to
    // stay and the file behind it has to change.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readAll(real), QByteArray("new"));
}

void tst_SafeFileWriter::fullDiskKeepsTheOldFile_data()
{
    QTest::addColumn<bool>("claim");
    QTest::addColumn<int>("size");
    QTest::newRow("replace, small") << false << 1;
    // 2 << 20 is 2 MiB, eight times the 256 KiB disk. The one-byte rows fail only because the disk
    // has been filled first.
    QTest::newRow("replace, larger than the disk") << false << (2 << 20);
    QTest::newRow("claim, small") << true << 1;
    QTest::newRow("claim, larger than the disk") << true << (2 << 20);
}

void tst_SafeFileWriter::fullDiskKeepsTheOldFile()
{
    QFETCH(bool, claim);
    QFETCH(int, size);
    FullFileSystem disk(256 * 1024);
    PELION_REQUIRE_FILE_SYSTEM(disk);
    const QString path = disk.filePath(QStringLiteral("doc.pelion"));
    const QByteArray old(5000, 'o');
    QVERIFY(plainWrite(path, old));
    // The old file is written while there is room. The names are listed after filling, so the
    // filler file is among them.
    QVERIFY(disk.fill());
    const QStringList before = allNames(disk.path());

    QString error;
    QString committed;
    const auto mode = claim ? SafeFileWriter::Mode::ClaimName : SafeFileWriter::Mode::Replace;
    // Neither mode may leave anything behind: no committed path, no temporary file, and the 5000
    // old bytes unchanged.
    QVERIFY(!SafeFileWriter::writeFile(path, QByteArray(size, 'n'), &error, mode, &committed));
    QCOMPARE(error, QStringLiteral("No space left on device"));
    QVERIFY(committed.isEmpty());
    QCOMPARE(readAll(path), old);
    QCOMPARE(allNames(disk.path()), before);

    // With room again the same write goes through.
    QVERIFY(disk.empty());
    QVERIFY2(SafeFileWriter::writeFile(path, "n", &error, mode, &committed), qPrintable(error));
    QCOMPARE(readAll(committed), QByteArray("n"));
    // doc.pelion exists, so claiming goes on to number 2 while replacing keeps the name.
    QCOMPARE(QFileInfo(committed).fileName(),
             claim ? QStringLiteral("doc 2.pelion") : QStringLiteral("doc.pelion"));
}

void tst_SafeFileWriter::claimsTheNextFreeName()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("AB Score.pdf"));
    QVERIFY(plainWrite(path, "first"));
    // A link to nowhere takes its name like any file.
    QVERIFY(
        QFile::link(dir.filePath(QStringLiteral("nowhere")), dir.filePath(QStringLiteral("AB Score 2.pdf"))));
    QString committed;
    QString error;
    QVERIFY2(SafeFileWriter::writeFile(path, "second", &error, SafeFileWriter::Mode::ClaimName, &committed),
             qPrintable(error));
    QCOMPARE(committed, dir.filePath(QStringLiteral("AB Score 3.pdf")));
    QCOMPARE(readAll(path), QByteArray("first"));
    QCOMPARE(readAll(committed), QByteArray("second"));
    // Had the claim opened the link's name for writing, the link would have been followed and this
    // file created.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("nowhere"))));

    // Another numbering, as the plug-in's incoming names.
    SafeFileWriter numbered(dir.filePath(QStringLiteral("unused")), SafeFileWriter::Mode::ClaimName);
    numbered.setNumbering([](const QString&, int n) {
        return n == 1 ? QStringLiteral("AB Score.pdf") : QStringLiteral("IM%1").arg(n);
    });
    QVERIFY(numbered.open() && numbered.write("third") == 5 && numbered.commit());
    QCOMPARE(numbered.committedPath(), dir.filePath(QStringLiteral("IM2")));
    QCOMPARE(allNames(dir.path()),
             (QStringList{QStringLiteral("AB Score 2.pdf"), QStringLiteral("AB Score 3.pdf"),
                          QStringLiteral("AB Score.pdf"), QStringLiteral("IM2")}));
}

// commitAll needs one number that is free for every writer: 1 fails on AB.png, 2 on AB 2.pdf, 3
// fits both. The final listing also shows that no half-claimed AB.pdf or AB 2.png stays behind.
void tst_SafeFileWriter::claimsOneNumberForAGroup()
{
    QTemporaryDir dir;
    // "AB.pdf" is free but "AB.png" is not, "AB 2.pdf" is taken: the pair goes to 3.
    for (const char* name : {"AB.png", "AB 2.pdf"})
        QVERIFY(plainWrite(dir.filePath(QString::fromLatin1(name)), "taken"));
    SafeFileWriter pdf(dir.filePath(QStringLiteral("AB.pdf")), SafeFileWriter::Mode::ClaimName);
    SafeFileWriter png(dir.filePath(QStringLiteral("AB.png")), SafeFileWriter::Mode::ClaimName);
    QVERIFY(pdf.open() && png.open());
    QCOMPARE(pdf.write("pdf"), 3);
    QCOMPARE(png.write("png"), 3);
    QVERIFY(SafeFileWriter::commitAll({&pdf, &png}));
    QCOMPARE(pdf.committedPath(), dir.filePath(QStringLiteral("AB 3.pdf")));
    QCOMPARE(png.committedPath(), dir.filePath(QStringLiteral("AB 3.png")));
    QCOMPARE(allNames(dir.path()), (QStringList{QStringLiteral("AB 2.pdf"), QStringLiteral("AB 3.pdf"),
                                                QStringLiteral("AB 3.png"), QStringLiteral("AB.png")}));
    QCOMPARE(readAll(dir.filePath(QStringLiteral("AB.png"))), QByteArray("taken"));
}

void tst_SafeFileWriter::claimOnAFullDiskLeavesNothing()
{
    FullFileSystem disk(256 * 1024);
    PELION_REQUIRE_FILE_SYSTEM(disk);
    // The first file fits, the second does not: neither may be left under its name.
    SafeFileWriter pdf(disk.filePath(QStringLiteral("AB.pdf")), SafeFileWriter::Mode::ClaimName);
    SafeFileWriter png(disk.filePath(QStringLiteral("AB.png")), SafeFileWriter::Mode::ClaimName);
    QVERIFY(pdf.open() && png.open());
    // Written before the disk is filled, so this writer has no error of its own; only its partner
    // fails.
    QCOMPARE(pdf.write(QByteArray(1000, 'p')), 1000);
    QVERIFY(disk.fill());
    // The failure shows at the write itself, and commitAll has to refuse the pair for it.
    QCOMPARE(png.write(QByteArray(1000, 'q')), -1);
    QVERIFY(!SafeFileWriter::commitAll({&pdf, &png}));
    QCOMPARE(png.errorNumber(), ENOSPC);
    QCOMPARE(png.errorString(), QStringLiteral("No space left on device"));
    QVERIFY(!pdf.isCommitted() && !png.isCommitted());
    // Both writers are still alive here, so the temporary files were gone by the end of the failed
    // commit and not through the destructors.
    QCOMPARE(allNames(disk.path()), QStringList{QStringLiteral("filler")});
}

void tst_SafeFileWriter::syncedBeforeTheCommit()
{
    // One file flushed while the other is still being written (an export's PDF while its PNG encodes);
    // the commit then puts both in place. A writer whose bytes the disk refused stays failed.
    FullFileSystem disk(256 * 1024);
    PELION_REQUIRE_FILE_SYSTEM(disk);
    SafeFileWriter pdf(disk.filePath(QStringLiteral("AB.pdf")), SafeFileWriter::Mode::ClaimName);
    SafeFileWriter png(disk.filePath(QStringLiteral("AB.png")), SafeFileWriter::Mode::ClaimName);
    QVERIFY(pdf.open() && pdf.write(QByteArray(1000, 'p')) == 1000);
    pdf.startWriteback();
    QVERIFY(png.open() && png.write(QByteArray(2000, 'q')) == 2000);
    png.startWriteback();
    QVERIFY2(pdf.syncToDisk(), qPrintable(pdf.errorString()));
    QVERIFY(png.syncToDisk());
    QVERIFY(SafeFileWriter::commitAll({&pdf, &png}));
    QCOMPARE(readAll(pdf.committedPath()), QByteArray(1000, 'p'));
    QCOMPARE(readAll(png.committedPath()), QByteArray(2000, 'q'));

    SafeFileWriter refused(disk.filePath(QStringLiteral("CD.png")), SafeFileWriter::Mode::ClaimName);
    // Opened while there is room, so it is the write that fails and not the creation of the
    // temporary file.
    QVERIFY(refused.open());
    QVERIFY(disk.fill());
    QCOMPARE(refused.write(QByteArray(1000, 'r')), -1);
    // Starting writeback on a failed writer must do no harm, and neither the sync nor the commit
    // may turn the failure into success. The error number of the write stays.
    refused.startWriteback();
    QVERIFY(!refused.syncToDisk());
    QVERIFY(!refused.commit());
    QCOMPARE(refused.errorNumber(), ENOSPC);
    QCOMPARE(allNames(disk.path()),
             (QStringList{QStringLiteral("AB.pdf"), QStringLiteral("AB.png"), QStringLiteral("filler")}));
}

void tst_SafeFileWriter::removesOnlyLeftoversOfKilledWriters()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.pelion"));
    QVERIFY(plainWrite(path, "old"));
    // Both consist of a dot, the document's name, a dot and six characters that mix upper case,
    // lower case and digits.
    const QStringList leftovers{QStringLiteral(".doc.pelion.Ab3xYz"), QStringLiteral(".doc.pelion.9qQ000")};
    // None of these may go. backup and 201224 have six characters but lack the mix; the next three
    // lack the leading dot, have more after the six or belong to another document. Hard1x, Link1x
    // and Busy1x do have the form and are kept for what they are: a file with a second name, a
    // link and a locked file.
    const QStringList kept{QStringLiteral(".doc.pelion.backup"),   QStringLiteral(".doc.pelion.201224"),
                           QStringLiteral("doc.pelion.Ab3xYz"),    QStringLiteral(".doc.pelion.Ab3xYz.old"),
                           QStringLiteral(".other.pelion.Ab3xYz"), QStringLiteral(".doc.pelion.Hard1x"),
                           QStringLiteral(".doc.pelion.Link1x"),   QStringLiteral(".doc.pelion.Busy1x"),
                           QStringLiteral("doc.pelion.hardlink")};
    // Link1x is left out because a plain file under that name would stop QFile::link below.
    for (const QString& name : leftovers + kept) {
        if (name != QLatin1String(".doc.pelion.Link1x"))
            QVERIFY(plainWrite(dir.filePath(name), "x"));
    }
    // The loop made this one as a plain file too. It has to go first, as link() fails on an
    // existing name.
    QVERIFY(QFile::remove(dir.filePath(QStringLiteral("doc.pelion.hardlink"))));
    QVERIFY(::link(QFile::encodeName(dir.filePath(QStringLiteral(".doc.pelion.Hard1x"))).constData(),
                   QFile::encodeName(dir.filePath(QStringLiteral("doc.pelion.hardlink"))).constData()) == 0);
    QVERIFY(QFile::link(path, dir.filePath(QStringLiteral(".doc.pelion.Link1x"))));
    // A writer at work holds its temporary file locked.
    QFile busy(dir.filePath(QStringLiteral(".doc.pelion.Busy1x")));
    QVERIFY(busy.open(QIODevice::ReadOnly));
    // flock locks belong to the open file, so this one also stands against the writer below
    // although both are in one process. A read-only handle is enough.
    QCOMPARE(::flock(busy.handle(), LOCK_EX), 0);

    QVERIFY(SafeFileWriter::isTemporaryNameFor(leftovers.first(), QStringLiteral("doc.pelion")));
    QString error;
    QVERIFY2(SafeFileWriter::writeFile(path, "new", &error), qPrintable(error));
    // Everything in kept plus the document itself, sorted as allNames sorts.
    QStringList expected = kept;
    expected << QStringLiteral("doc.pelion");
    expected.sort();
    QCOMPARE(allNames(dir.path()), expected);
    QCOMPARE(readAll(path), QByteArray("new"));
}

// Number 1 leaves the name as it is. Later numbers go after a space before the last dot, so
// A.B.png with 12 gives A.B 12.png.
void tst_SafeFileWriter::numberedNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("expected");
    QTest::newRow("first") << QStringLiteral("AB Score.pdf") << 1 << QStringLiteral("AB Score.pdf");
    QTest::newRow("second") << QStringLiteral("AB Score.pdf") << 2 << QStringLiteral("AB Score 2.pdf");
    QTest::newRow("two dots") << QStringLiteral("A.B.png") << 12 << QStringLiteral("A.B 12.png");
    QTest::newRow("no suffix") << QStringLiteral("AB") << 3 << QStringLiteral("AB 3");
    // A leading dot starts a hidden name and not a suffix, so the number goes to the end.
    QTest::newRow("hidden") << QStringLiteral(".AB") << 3 << QStringLiteral(".AB 3");
}

void tst_SafeFileWriter::numberedNames()
{
    QFETCH(QString, name);
    QFETCH(int, number);
    QFETCH(QString, expected);
    QCOMPARE(SafeFileWriter::numberedFileName(name, number), expected);
}

QTEST_GUILESS_MAIN(tst_SafeFileWriter)
#include "tst_SafeFileWriter.moc"
