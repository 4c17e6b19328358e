/*
 * Parses archive addresses and delivers files to a DICOM archive from a worker thread. enqueue
 * puts a file into the outgoing folder, then its path into m_queue; run waits for paths and calls
 * sendQueued, which takes up to 64 per association and hands each result to report. m_mutex guards
 * m_queue, m_stopping and m_maximumRetry and is not held during file or network work. start has to
 * come first, since it makes the folder enqueue links into and launches the thread. The queue
 * lives in memory, so the folder is what carries undelivered files over to the next run.
 */
#include "viewer/ArchiveStore.h"

#include "platform/link/SystemLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmnet/dimse.h>
#include <dcmtk/dcmnet/scu.h>
#include <map>
#include <unistd.h>
#include <vector>

namespace {

// Seconds. Also the pause that run returns to after a success, and the lower bound of the maximum
// pause.
constexpr double kFirstRetry = 1.0;
constexpr Sint32 kConnectionTimeoutSeconds = 10;
constexpr Uint32 kAssociationTimeoutSeconds = 30;
// Takes effect because sendQueued selects DIMSE_NONBLOCKING; in blocking mode DCMTK would wait for
// a reply without a limit.
constexpr Uint32 kMessageTimeoutSeconds = 60;
// One association carries at most this many files, so a long queue is confirmed in steps.
constexpr size_t kFilesPerAssociation = 64;

// Four hexadecimal digits, padded with zeros: 0 gives "0x0000", 0xb007 gives "0xB007". The prefix
// is added after toUpper, so its x stays small.
QString statusText(Uint16 status)
{
    return QStringLiteral("0x") + QString::number(status, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

// The first free name for fileName in folder: fileName, then "base-1.ext", "base-2.ext"...
QString freePath(const QString& folder, const QString& fileName)
{
    const QFileInfo info(fileName);
    // The dot belongs to the suffix, so a name without one gets no stray dot: "IM1" becomes
    // "IM1-1", while "a.b.dcm" becomes "a.b-1.dcm".
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 0;; ++n) {
        const QString name =
            n == 0 ? fileName : QStringLiteral("%1-%2%3").arg(info.completeBaseName()).arg(n).arg(suffix);
        const QString path = QDir(folder).filePath(name);
        if (!QFileInfo::exists(path))
            return path;
    }
}

} // namespace

// error must not be null here, unlike in start and enqueue: each failure writes through it
// unchecked.
std::optional<ArchiveAddress> ArchiveAddress::fromString(const QString& text, QString* error)
{
    // The host part is greedy, so the last colon separates the port. That lets IPv6 addresses
    // through: "PACS@[::1]:11112" gives the host "[::1]", whose brackets are then stripped.
    static const QRegularExpression form(QStringLiteral("^([^@]+)@(.+):(\\d{1,5})$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch()) {
        *error = QStringLiteral("\"%1\" is not of the form AET@HOST:PORT").arg(text);
        return std::nullopt;
    }
    ArchiveAddress address;
    address.aeTitle = match.captured(1).trimmed();
    address.host = match.captured(2);
    if (address.host.startsWith(QLatin1Char('[')) && address.host.endsWith(QLatin1Char(']')))
        address.host = address.host.mid(1, address.host.size() - 2);
    // The two ranges leave out 0x5C, the backslash. The title was trimmed before, so one of blanks
    // alone is empty by now and fails the minimum length.
    static const QRegularExpression title(QStringLiteral("^[\\x20-\\x5B\\x5D-\\x7E]{1,16}$"));
    if (!title.match(address.aeTitle).hasMatch()) {
        *error = QStringLiteral("\"%1\" is not an AE title (1 to 16 characters of ASCII, no backslash)")
                     .arg(address.aeTitle);
        return std::nullopt;
    }
    // Five digits at most, so toInt cannot overflow, but 99999 still gets this far and needs the
    // range check before the cast to 16 bits. The host can be empty only when it was "[]".
    const int port = match.captured(3).toInt();
    if (port < 1 || port > 65535 || address.host.isEmpty()) {
        *error = QStringLiteral("\"%1\" has no valid host and port").arg(text);
        return std::nullopt;
    }
    address.port = quint16(port);
    return address;
}

// The brackets of an IPv6 host are not put back; fromString still reads the result, as it splits
// at the last colon.
QString ArchiveAddress::toString() const
{
    return QStringLiteral("%1@%2:%3").arg(aeTitle, host).arg(port);
}

ArchiveStore::ArchiveStore(ArchiveAddress archive, QString callingAETitle, QString outgoingDirectory,
                           QObject* parent)
    : QObject(parent), m_archive(std::move(archive)), m_callingAETitle(std::move(callingAETitle)),
      m_outgoing(QDir(outgoingDirectory).absolutePath())
{
}

// The flag is set under the mutex so that the worker cannot miss it between testing its condition
// and going to sleep. sendQueued does not look at the flag, so the join lasts until a batch in
// progress has ended. Files still queued stay in the outgoing folder.
ArchiveStore::~ArchiveStore()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void ArchiveStore::setMaximumRetryInterval(double seconds)
{
    std::lock_guard lock(m_mutex);
    // A maximum below the first pause would make the pauses shrink after the first failure.
    m_maximumRetry = std::max(seconds, kFirstRetry);
}

bool ArchiveStore::start(QString* error)
{
    if (!QDir().mkpath(m_outgoing)) {
        if (error != nullptr)
            *error = QStringLiteral("cannot create the outgoing folder %1").arg(m_outgoing);
        return false;
    }
    // What an earlier run could not deliver goes first, oldest first.
    const QFileInfoList left =
        QDir(m_outgoing).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Time | QDir::Reversed);
    {
        std::lock_guard lock(m_mutex);
        for (const QFileInfo& file : left)
            m_queue.push_back(file.absoluteFilePath());
    }
    // A second call must not assign to a running std::thread, which would terminate the program.
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
    m_wake.notify_all();
    return true;
}

// Tries a hard link first, then a copy. The path is queued after the file is in place, because
// sendQueued drops queued paths whose file does not exist.
bool ArchiveStore::enqueue(const QString& importedPath, QString* error)
{
    const QString target = freePath(m_outgoing, QFileInfo(importedPath).fileName());
    // A hard link costs nothing and is the same file; across file systems, a copy.
    bool kept =
        ::link(QFile::encodeName(importedPath).constData(), QFile::encodeName(target).constData()) == 0;
    // errno is read before the copy is tried, as that may overwrite it. If the copy fails too, the
    // message gives both reasons.
    QString reason = kept ? QString() : QString::fromLocal8Bit(std::strerror(errno));
    if (!kept) {
        QFile source(importedPath);
        kept = source.copy(target);
        if (!kept)
            reason += QStringLiteral("; copy: ") + source.errorString();
    }
    if (!kept) {
        const QString message = QStringLiteral("not queued for %1: %2 cannot be kept in %3 (%4)")
                                    .arg(m_archive.toString(), importedPath, m_outgoing, reason);
        SystemLog::log(message);
        if (error != nullptr)
            *error = message;
        return false;
    }
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(target);
    }
    m_wake.notify_all();
    return true;
}

// The worker's loop: sleep until there is work, send one batch, and pause after a failure.
// Stopping is tested before the queue, so the thread ends even while files wait.
void ArchiveStore::run()
{
    double pause = kFirstRetry;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping)
                return;
        }
        // Called without the lock, so enqueue is not held up by the network. After a success the
        // loop goes straight on to the next batch: 150 files go as 64, 64 and 22.
        if (sendQueued()) {
            pause = kFirstRetry;
            continue;
        }
        std::unique_lock lock(m_mutex);
        // The condition tests m_stopping alone, so a newly queued file does not cut the pause
        // short, whereas destruction does.
        m_wake.wait_for(lock, std::chrono::duration<double>(pause), [this] { return m_stopping; });
        if (m_stopping)
            return;
        // Still under the lock, as setMaximumRetryInterval may write the maximum from another
        // thread. With the default of 60 the pauses are 1, 2, 4, 8, 16, 32, 60, 60 seconds.
        pause = std::min(pause * 2, m_maximumRetry);
    }
}

// Runs on the worker thread, so the signals are emitted there; receivers living in another thread
// get them through their event loop with the default connection type. A retry carries no path.
void ArchiveStore::report(Outcome outcome, const QString& path, const QString& message)
{
    SystemLog::log(message);
    switch (outcome) {
    case Outcome::Stored:
        emit stored(path, message);
        break;
    case Outcome::Refused:
        emit refused(path, message);
        break;
    case Outcome::Retry:
        emit retrying(message);
        break;
    }
}

// Works in three steps: read each file's meta information and sort out the unusable, negotiate one
// association for the rest, then send them one by one. True means that run may go on at once, even
// if files were refused; false means that at least one file still waits and a pause is due.
bool ArchiveStore::sendQueued()
{
    // A copy of the front of the queue. The entries themselves stay queued until done removes
    // them, so a batch that fails keeps its place.
    std::vector<QString> batch;
    {
        std::lock_guard lock(m_mutex);
        for (size_t i = 0; i < m_queue.size() && i < kFilesPerAssociation; ++i)
            batch.push_back(m_queue[i]);
    }
    // Erases by value, not by position, since enqueue may have added entries meanwhile.
    auto done = [this](const QString& path) {
        std::lock_guard lock(m_mutex);
        m_queue.erase(std::remove(m_queue.begin(), m_queue.end(), path), m_queue.end());
    };
    const QString archive = m_archive.toString();
    // Takes a file out of the queue for good. freePath keeps an earlier refused file of the same
    // name from being overwritten. If the move fails, the file stays where it is and leaves the
    // queue all the same, so the next run's start picks it up again.
    auto refuse = [&](const QString& path, const QString& why) {
        const QString refusedFolder = QDir(m_outgoing).filePath(QStringLiteral("refused"));
        QDir().mkpath(refusedFolder);
        const QString refusedPath = freePath(refusedFolder, QFileInfo(path).fileName());
        const bool moved = QFile::rename(path, refusedPath);
        done(path);
        report(Outcome::Refused, moved ? refusedPath : path,
               QStringLiteral("%1 refused by %2: %3; kept in %4")
                   .arg(QFileInfo(path).fileName(), archive, why, moved ? refusedFolder : m_outgoing));
    };

    // Each file's class and transfer syntax, for the presentation contexts to propose.
    struct Item
    {
        QString path;
        OFString sopClass;
        OFString transferSyntax;
    };
    std::vector<Item> items;
    // Keyed by SOP class, so files of one class share a context. A batch of 64 files needs at most
    // 64 contexts, within the 128 that DICOM allows in one association.
    std::map<OFString, OFList<OFString>> contexts;
    for (const QString& path : batch) {
        if (!QFileInfo::exists(path)) {
            done(path); // taken away by hand meanwhile
            continue;
        }
        // Reads the meta header alone, not the data set, so large images cost little here.
        DcmMetaInfo meta;
        OFString sopClass;
        OFString transferSyntax;
        if (meta.loadFile(OFFilename(QFile::encodeName(path).constData())).bad() ||
            meta.findAndGetOFString(DCM_MediaStorageSOPClassUID, sopClass).bad() || sopClass.empty() ||
            meta.findAndGetOFString(DCM_TransferSyntaxUID, transferSyntax).bad() || transferSyntax.empty()) {
            refuse(path, QStringLiteral("not a DICOM file with file meta information"));
            continue;
        }
        items.push_back({path, sopClass, transferSyntax});
        OFList<OFString>& syntaxes = contexts[sopClass];
        // The file's own syntax comes first, then the two uncompressed ones, each listed once per
        // class: a file already in explicit little endian adds two entries, a compressed one
        // three.
        for (const OFString& syntax : {transferSyntax, OFString(UID_LittleEndianExplicitTransferSyntax),
                                       OFString(UID_LittleEndianImplicitTransferSyntax)}) {
            if (std::find(syntaxes.begin(), syntaxes.end(), syntax) == syntaxes.end())
                syntaxes.push_back(syntax);
        }
    }
    // The whole batch was dropped or refused, so no connection is needed; true lets run look at
    // the queue again without a pause.
    if (items.empty())
        return true;

    DcmSCU scu;
    scu.setAETitle(m_callingAETitle.toLatin1().constData());
    scu.setPeerAETitle(m_archive.aeTitle.toLatin1().constData());
    scu.setPeerHostName(m_archive.host.toLatin1().constData());
    scu.setPeerPort(m_archive.port);
    scu.setConnectionTimeout(kConnectionTimeoutSeconds);
    scu.setACSETimeout(kAssociationTimeoutSeconds);
    scu.setDIMSEBlockingMode(DIMSE_NONBLOCKING);
    scu.setDIMSETimeout(kMessageTimeoutSeconds);
    // The contexts have to be added before the negotiation, which proposes them to the archive.
    for (const auto& [sopClass, syntaxes] : contexts)
        scu.addPresentationContext(sopClass, syntaxes);
    OFCondition condition = scu.initNetwork();
    if (condition.good())
        condition = scu.negotiateAssociation();
    // No file was sent, so all items remain queued. The count in the message covers this batch,
    // not the whole queue.
    if (condition.bad()) {
        report(Outcome::Retry, QString(),
               QStringLiteral("%1 not reachable: %2; %3 file(s) wait in %4")
                   .arg(archive, QString::fromLatin1(condition.text()))
                   .arg(items.size())
                   .arg(m_outgoing));
        return false;
    }

    // Cleared by the two failures that end the batch early. A refusal leaves it true, since
    // waiting would not change the answer.
    bool allSent = true;
    for (const Item& item : items) {
        const QString name = QFileInfo(item.path).fileName();
        const T_ASC_PresentationContextID context =
            scu.findAnyPresentationContextID(item.sopClass, item.transferSyntax);
        // Valid context IDs are odd, so 0 means that the archive accepted no context fitting this
        // file. The others in the batch may still fit.
        if (context == 0) {
            refuse(item.path,
                   QStringLiteral("it takes no %1 objects").arg(QString::fromLatin1(item.sopClass.c_str())));
            continue;
        }
        Uint16 status = 0;
        condition = scu.sendSTORERequest(context, OFFilename(QFile::encodeName(item.path).constData()),
                                         nullptr, status);
        // The exchange itself failed, so status says nothing about the file. It and those after it
        // stay queued.
        if (condition.bad()) {
            report(Outcome::Retry, QString(),
                   QStringLiteral("%1 not sent to %2: %3; it waits in %4")
                       .arg(name, archive, QString::fromLatin1(condition.text()), m_outgoing));
            allSent = false;
            break;
        }
        // The mask keeps the top digit, so any 0xBxxx counts as a warning: 0xB007 & 0xF000 is
        // 0xB000.
        if (status == STATUS_Success || (status & 0xF000) == 0xB000) {
            // Confirmed (a warning status still means stored): only now does the file leave.
            QFile::remove(item.path);
            done(item.path);
            report(Outcome::Stored, item.path,
                   QStringLiteral("%1 stored by %2 (status %3)").arg(name, archive, statusText(status)));
        } else if ((status & 0xFF00) == STATUS_STORE_Refused_OutOfResources) {
            report(Outcome::Retry, QString(),
                   QStringLiteral("%1 not stored by %2, out of resources (status %3); it waits in %4")
                       .arg(name, archive, statusText(status), m_outgoing));
            allSent = false;
            break;
        } else {
            // Any other status concerns the file itself, for example 0xA900 or 0xC000, so the loop
            // goes on with the next one.
            refuse(item.path, QStringLiteral("status %1").arg(statusText(status)));
        }
    }
    // The connection may already be gone after a failed send. An orderly release ends a completed
    // batch, an abort one that was broken off.
    if (scu.isConnected()) {
        if (allSent)
            scu.releaseAssociation();
        else
            scu.abortAssociation();
    }
    return allSent;
}
