#pragma once

// A real, small file system that a test fills to the last byte: a tmpfs mounted in a temporary folder.
// Mounting needs root (as on CI); elsewhere available() is false and the test skips with skipReason().
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

class FullFileSystem
{
public:
    explicit FullFileSystem(qint64 sizeBytes = qint64(1) << 20)
    {
        m_mountPoint = m_dir.filePath(QStringLiteral("disk"));
        if (!m_dir.isValid() || !QDir().mkpath(m_mountPoint)) {
            m_reason = QStringLiteral("no temporary folder for the file system");
            return;
        }
        if (::geteuid() != 0) {
            m_reason = QStringLiteral("a full file system needs root to mount a tmpfs (as on CI)");
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(sizeBytes) + ",mode=0755";
        if (::mount("tmpfs", QFile::encodeName(m_mountPoint).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    options.constData()) != 0) {
            m_reason =
                QStringLiteral("cannot mount a tmpfs: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        m_mounted = true;
    }
    ~FullFileSystem()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_mountPoint).constData(), MNT_DETACH);
    }
    FullFileSystem(const FullFileSystem&) = delete;
    FullFileSystem& operator=(const FullFileSystem&) = delete;

    bool available() const { return m_mounted; }
    QString skipReason() const { return m_reason; }
    QString path() const { return m_mountPoint; }
    QString filePath(const QString& name) const { return m_mountPoint + QLatin1Char('/') + name; }

    // Takes every free byte, like `cat /dev/zero > filler`: true once a write fails with ENOSPC.
    bool fill()
    {
        const int fd = ::open(QFile::encodeName(filePath(QStringLiteral("filler"))).constData(),
                              O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const QByteArray block(64 * 1024, '\0');
        bool full = false;
        for (;;) {
            const ssize_t n = ::write(fd, block.constData(), static_cast<size_t>(block.size()));
            if (n < 0) {
                full = errno == ENOSPC;
                break;
            }
            if (n < block.size())
                continue; // the last partial block; the next write meets the end
        }
        // Single bytes too, so no partly used block is left.
        while (::write(fd, "", 1) == 1) {
        }
        ::close(fd);
        return full;
    }
    // Frees the room again.
    bool empty() { return QFile::remove(filePath(QStringLiteral("filler"))); }

private:
    QTemporaryDir m_dir;
    QString m_mountPoint;
    QString m_reason;
    bool m_mounted = false;
};

// Skips the test visibly when no full file system can be had.
#define PELION_REQUIRE_FILE_SYSTEM(fs)                                                                       \
    do {                                                                                                     \
        if (!(fs).available())                                                                               \
            QSKIP(qPrintable((fs).skipReason()));                                                            \
    } while (false)
