#pragma once

#include "document/BRDocument.h"
#include "platform/core/Date.h"
#include "platform/core/UserDefaults.h"
#include "platform/widgets/DocumentController.h"
#include "platform/widgets/Guarded.h"

#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QStringList>
#include <QTabWidget>
#include <QTest>
#include <functional>
#include <memory>

namespace DocumentTestSupport {

// Answers the document machinery's questions in place of the user and keeps its error messages. The
// questions with two ways out are kept too and answered from `answers` in turn (go back when none is
// left).
class RecordingUserInterface : public DocumentUserInterface
{
public:
    RecordingUserInterface(QStringList* errors, QStringList* questions = nullptr,
                           QList<bool>* answers = nullptr)
        : m_errors(errors), m_questions(questions), m_answers(answers)
    {
    }
    bool askToProceed(QWidget*, const QString& text, const QString& informativeText, const QString& proceed,
                      const QString& back) override
    {
        if (m_questions)
            m_questions->append(QStringList{text, informativeText, proceed, back}.join(QLatin1Char('\n')));
        return m_answers && !m_answers->isEmpty() && m_answers->takeFirst();
    }
    SaveChoice askToSaveChanges(QWidget*, const QString&) override { return SaveChoice::DontSave; }
    bool confirmRevert(QWidget*, const QString&) override { return true; }
    QStringList chooseFilesToOpen(QWidget*, const QString&, const QString&) override { return {}; }
    QString chooseSaveFileName(QWidget*, const QString&, const QString&) override { return {}; }
    void showError(QWidget*, const QString& title, const QString& message, const QString& details) override
    {
        m_errors->append(title + QStringLiteral(": ") + message +
                         (details.isEmpty() ? QString() : QStringLiteral(" (") + details + QLatin1Char(')')));
    }

private:
    QStringList* m_errors;
    QStringList* m_questions;
    QList<bool>* m_answers;
};

// A document controller that makes patient documents, with every failure report (drawing passes
// included) collected instead of shown in a message box.
class Fixture
{
public:
    explicit Fixture(std::function<Document*()> factory = [] { return new BRDocument; })
    {
        QStandardPaths::setTestModeEnabled(true);
        UserDefaults::standardUserDefaults().registerDefaults(
            {{QStringLiteral("DataFile Extension"), QStringLiteral("pelion")}});
        controller.setUserInterface(std::make_unique<RecordingUserInterface>(&errors, &questions, &answers));
        controller.registerDocumentType(
            {QStringLiteral("Pelion Document"), QStringLiteral("BRDocument"), std::move(factory)});
        setFailureReporter([this](QWidget*, const QString& what, const QString& reason) {
            errors.append(what + QStringLiteral(" ") + reason);
        });
    }
    ~Fixture() { setFailureReporter({}); }

    BRDocument* newDocument() { return qobject_cast<BRDocument*>(controller.newDocument()); }
    BRDocument* open(const QString& path)
    {
        return qobject_cast<BRDocument*>(controller.openDocumentWithContentsOfFile(path));
    }

    DocumentController controller;
    QStringList errors;
    // The questions asked (text, informative text, the two buttons, one per line) and the answers given
    // to the next ones (true: go on).
    QStringList questions;
    QList<bool> answers;
};

template <class T> T* part(BRDocument* document, const char* name)
{
    return document->window()->findChild<T*>(QString::fromLatin1(name));
}

inline QLineEdit* field(BRDocument* document, const char* name)
{
    return part<QLineEdit>(document, name);
}

// Midnight of a calendar day, or a given time of it, in the default time zone.
inline Date localDate(int year, int month, int day, int hour = 0, int minute = 0, double seconds = 0)
{
    const QDateTime moment(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime);
    return Date(Date::fromQDateTime(moment).timeIntervalSinceReferenceDate() + seconds);
}

// The patient's birth date and the first examination's date at the midnights of the given days; an
// invalid day leaves that date absent.
inline void setBirthAndExamDates(BRDocument* document, QDate birth, QDate exam)
{
    auto local = [](QDate day) {
        return day.isValid() ? std::optional(localDate(day.year(), day.month(), day.day())) : std::nullopt;
    };
    document->patientRecord()->setBirthDate(local(birth));
    document->patientRecord()->brRecordsArray().first()->setExamDate(local(exam));
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Types into a line edit the way a user does (one key event per character) and finishes with Return.
inline void typeIntoField(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    for (const QChar c : text)
        QTest::keyClick(field, c.toLatin1());
    QTest::keyClick(field, Qt::Key_Return);
}

// Chooses an item of a pop-up from the keyboard, as a user does, by its one-character title.
inline void choose(QComboBox* popUp, const QString& title)
{
    popUp->setFocus();
    QTest::keyClick(popUp, title.at(0).toLatin1());
}

} // namespace DocumentTestSupport
