#pragma once

#include <QIODevice>
#include <QList>
#include <QString>
#include <functional>

// SafeFileWriter: the one way Pelion writes a file (documents, exports, recovery copies, pelion-doc's
// output, the plug-in's DICOM files). Nothing else in the code base writes a file that a user keeps.
//
// The bytes go into a hidden temporary file beside the target (".<name>.XXXXXX"), written unbuffered with
// every write(2) checked, then fdatasync(2)ed and checked; only then is the file put in place:
//   - Mode::Replace: commit() replaces the target atomically with rename(2) (a symbolic link is followed,
//     so the file it points to is replaced; the old file's permissions are kept);
//   - Mode::ClaimName: commit() never replaces anything: it claims the first free name of "<stem>.<ext>",
//     "<stem> 2.<ext>", "<stem> 3.<ext>", ... with a no-replace rename (renameat2 RENAME_NOREPLACE, or a
//     hard link where the file system has no such rename), so that writers racing for one name each get
//     their own.
// On any failure (a full disk, a quota, a folder that cannot be written) the target and every existing
// file stay exactly as they were, the temporary file is removed, and errorString() is what the system said
// (strerror of the errno, e.g. "No space left on device"); errorNumber() is that errno.
//
// Replacing a file also removes complete or partial temporary files that an earlier writer of the same
// target left behind when it was killed: only names of the exact form above whose random part has this
// writer's signature, that are regular files of this user with no other link, and that no live writer
// holds (each writer holds an exclusive flock(2) on its temporary file until it is done).
//
// The object owns its temporary file: destroying it without a successful commit removes it.
class SafeFileWriter : public QIODevice
{
    Q_OBJECT
public:
    enum class Mode
    {
        Replace,  // commit() replaces the file at path
        ClaimName // commit() claims the first free numbered name of path, never replacing a file
    };
    // The name to try for the number-th attempt at claiming fileName (number 1 is the first try).
    using Numbering = std::function<QString(const QString& fileName, int number)>;
    // Numbers tried before giving up on finding a free name, unless set otherwise.
    static constexpr int kMaximumNumber = 9999;

    explicit SafeFileWriter(const QString& path, Mode mode = Mode::Replace, QObject* parent = nullptr);
    ~SafeFileWriter() override;

    // The names tried when claiming, numbers 1 to maximumNumber; numberedFileName unless set.
    void setNumbering(Numbering numbering, int maximumNumber = kMaximumNumber);

    // Makes the file readable and writable by its owner only (mode 0600) from the moment its temporary
    // file is created, whatever the umask and whatever the mode of a file it replaces; for secrets. Set
    // before open().
    void setOwnerOnly(bool ownerOnly) { m_ownerOnly = ownerOnly; }

    // Creates the temporary file; only QIODevice::WriteOnly is supported.
    bool open(OpenMode mode = QIODevice::WriteOnly) override;
    bool isSequential() const override { return true; }

    // Starts writing what was written so far to the disk (sync_file_range) without waiting for it, so that
    // the flush later (syncToDisk, commit) waits less, and the flushes of several files share the disk's
    // work. Changes nothing else; a failure here is met again by the flush.
    void startWriteback();

    // Flushes what was written to the disk now (fdatasync) instead of at commit, so that the wait for the
    // disk can overlap other work; write nothing more afterwards. False, with errorString(), when the disk
    // refused: the writer has then failed, and commit() fails with that error without flushing again.
    bool syncToDisk();

    // Puts what was written in place (see Mode); committedPath() says where. False, with errorString(),
    // on any failure; the temporary file is gone either way.
    bool commit();
    // Throws what was written away and removes the temporary file.
    void discard();

    // The file as given to the constructor, and where the data went after a successful commit.
    QString path() const { return m_path; }
    QString committedPath() const { return m_committedPath; }
    bool isCommitted() const { return m_done && !m_committedPath.isEmpty(); }
    int errorNumber() const { return m_errorNumber; }

    // Several writers of one mode committed as one: all of them are synced before the first is put in
    // place. Replacing: each replaces its file in turn; when one fails, those before it stay committed
    // (see isCommitted()). Claiming: one number is found for which every writer's name is free (numbered
    // by the first writer's numbering), so "<a> 2.pdf" and "<a> 2.png" go together, and a failure leaves no
    // claimed name behind. The writer that failed carries the error (errorNumber() not 0).
    static bool commitAll(const QList<SafeFileWriter*>& writers);

    // "<stem>.<ext>" for number 1, then "<stem> <number>.<ext>"; ext is the last suffix ("a.b.pdf" -> "a.b").
    static QString numberedFileName(const QString& fileName, int number);

    // Writes data to path in one go. False with the system's reason in *error; *committedPath is where
    // the file went.
    static bool writeFile(const QString& path, const QByteArray& data, QString* error,
                          Mode mode = Mode::Replace, QString* committedPath = nullptr);

    // Whether fileName is one of this writer's temporary names for target fileName (both without folder).
    static bool isTemporaryNameFor(const QString& fileName, const QString& targetFileName);

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    enum class Claim
    {
        None,
        Renamed,
        Linked,
        Placeholder
    };
    bool fail(int error);
    bool failWith(int error, const QString& message);
    bool sync();
    bool replace();
    // Claims name in the target folder: true, or false with *taken set when the name is taken, or false
    // with the error recorded.
    bool claim(const QString& name, bool* taken);
    void unclaim();
    void finish();
    void removeTemporary();
    void removeLeftovers() const;
    static bool claimTogether(const QList<SafeFileWriter*>& writers);

    QString m_path;
    Mode m_mode;
    Numbering m_numbering;
    int m_maximumNumber = kMaximumNumber;
    QString m_target; // the file replaced (the path with a symbolic link followed) or the first name claimed
    QString m_folder;
    QString m_temporary;
    QString m_committedPath;
    int m_fd = -1;
    int m_errorNumber = 0;
    bool m_writeFailed = false;
    bool m_synced = false;
    bool m_done = false;
    bool m_ownerOnly = false;
    Claim m_claim = Claim::None;
};
