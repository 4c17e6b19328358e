/*
 * Lets tests drive opening, editing, saving, reloading and recovery with no person at the screen.
 * TextDocument keeps its content twice, in a string and in a line edit, and its load, revert and
 * save hooks copy from one to the other. ScriptedUserInterface takes its answers from lists the
 * test fills beforehand and records questions and errors for checking. When a list is empty it
 * gives a fixed answer, so an unplanned question cannot block the run.
 */
#pragma once

// A one-line text document and a user interface that answers from queues, for the tests of what keeps
// documents safe (changes on disk, reload, autosave and recovery).
#include "platform/widgets/Document.h"
#include "platform/widgets/DocumentController.h"

#include <QDateTime>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QStringList>
#include <QTest>

namespace safety {

// These eight bytes open every valid test file: the text "mine" is stored as twelve bytes.
inline const QByteArray kHeader = QByteArrayLiteral("TESTDOC\n");

// Its file is a header line and the text. Typing is a committed edit of the text.
class TextDocument : public Document
{
public:
    QString text;
    // Null until loadWindowContents runs, and owned by the window. Code that can run earlier has
    // to check it.
    QLineEdit* field = nullptr;

    // Writes the string, not the field, so typed content must have been copied into text first, as
    // type and documentWillSave do.
    QByteArray dataRepresentationOfType(const QString&) override { return kHeader + text.toUtf8(); }
    bool loadDataRepresentation(const QByteArray& data, const QString&) override
    {
        if (!data.startsWith(kHeader))
            return false;
        text = QString::fromUtf8(data.mid(kHeader.size()));
        if (field)
            field->setText(text);
        return true;
    }
    // Whether files are opened decoded on another thread while the window is built.
    inline static bool decodeBesideWindow = false;
    // The flag is static: it applies to every TextDocument at once and stays set until a test puts
    // it back.
    bool decodesBesideWindow() const override { return decodeBesideWindow; }
    // The decoding uses only the arguments, and the document changes when the returned function is
    // called. That split lets the first part run on another thread. The function holds a plain
    // pointer to the document, which must outlive it; bad data gives a function that returns
    // false.
    std::function<bool()> decodeDataRepresentation(const QByteArray& data, const QString&) override
    {
        if (!data.startsWith(kHeader))
            return [] { return false; };
        const QString decoded = QString::fromUtf8(data.mid(kHeader.size()));
        return [this, decoded] {
            text = decoded;
            return true;
        };
    }
    // The first word in the field, so "CF-0042 unsaved" gives "CF-0042".
    QString documentIdentifier() const override
    {
        return field ? field->text().section(QLatin1Char(' '), 0, 0) : QString();
    }
    void loadWindowContents(QMainWindow* window) override
    {
        field = new QLineEdit(window);
        window->setCentralWidget(field);
    }
    void windowControllerDidLoadNib(QMainWindow* window) override
    {
        Document::windowControllerDidLoadNib(window);
        // Shows text that was loaded before the field existed.
        field->setText(text);
    }
    // Typing into the window, as the user would.
    void type(const QString& newText)
    {
        field->setText(newText);
        text = newText;
        // One call counts as one change, so a single ChangeUndone takes it back.
        updateChangeCount(ChangeDone);
    }

protected:
    void documentWillSave() override { text = field ? field->text() : text; }
    void documentDidRevert() override { field->setText(text); }
};

// Answers are used from the front: with one Restore queued, two recovery questions get Restore,
// then Later.
class ScriptedUserInterface : public DocumentUserInterface
{
public:
    QList<ChangedFileChoice> changedFileAnswers;
    QList<bool> reloadAnswers;
    QList<RecoveryChoice> recoveryAnswers;
    QStringList savePaths;
    QStringList errors;
    QStringList changedFileQuestions;
    QStringList reloadQuestions;
    // identifier|original file|display name for every recovery question.
    QStringList recoveryQuestions;
    QList<SaveChoice> saveAnswers;

    ChangedFileChoice askAboutChangedFile(QWidget*, const QString& displayName, const QString&) override
    {
        changedFileQuestions.append(displayName);
        return changedFileAnswers.isEmpty() ? ChangedFileChoice::Cancel : changedFileAnswers.takeFirst();
    }
    bool offerReload(QWidget*, const QString& displayName, const QString&) override
    {
        reloadQuestions.append(displayName);
        // The emptiness check must come first, because takeFirst needs a non-empty list.
        return !reloadAnswers.isEmpty() && reloadAnswers.takeFirst();
    }
    RecoveryChoice askToRestore(QWidget*, const QString& identifier, const QString& originalFile,
                                const QString& displayName, const QDateTime&) override
    {
        recoveryQuestions.append(identifier + QLatin1Char('|') + originalFile + QLatin1Char('|') +
                                 displayName);
        return recoveryAnswers.isEmpty() ? RecoveryChoice::Later : recoveryAnswers.takeFirst();
    }
    SaveChoice askToSaveChanges(QWidget*, const QString&) override
    {
        return saveAnswers.isEmpty() ? SaveChoice::Cancel : saveAnswers.takeFirst();
    }
    bool confirmRevert(QWidget*, const QString&) override { return true; }
    QString chooseSaveFileName(QWidget*, const QString&, const QString&) override
    {
        return savePaths.isEmpty() ? QString() : savePaths.takeFirst();
    }
    void showError(QWidget*, const QString& title, const QString& message, const QString& details) override
    {
        errors.append(title + QLatin1Char('|') + message + QLatin1Char('|') + details);
    }
};

// A file that cannot be opened reads as empty, just like an empty file.
inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

// The last value is the key of a user default, not an extension; a test has to register a value
// for it.
inline DocumentType textType()
{
    return DocumentType{QStringLiteral("Text Document"), QStringLiteral("TextDocument"),
                        [] { return new TextDocument; }, QStringLiteral("Text Extension")};
}

} // namespace safety
