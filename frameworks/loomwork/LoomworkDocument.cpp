/*
 * Runs the examination commands of a document window and keeps the index of the current
 * examination. Each action leads through performCommand to runCommand, which settles pending edits
 * where needed, copies the window into the records, does the work and then refreshes the window
 * and the actions. That order matters, because the refresh fills the window from the records
 * again. Changes to the series pass through changeSeries, which subclasses can override, and are
 * counted there for the document's edited state.
 */
#include "frameworks/loomwork/LoomworkDocument.h"

#include "frameworks/loomwork/LoomworkExport.h"
#include "platform/widgets/Guarded.h"

#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaEnum>
#include <QTabWidget>

namespace {

// Must equal the number of Command enumerators, because the enum value is the index into
// m_actions. The static_assert in the constructor compares it with the array only, so a new
// command needs both numbers raised and an entry in createCommandActions.
constexpr int commandCount = 8;

int indexOf(LoomworkDocument::Command command)
{
    return static_cast<int>(command);
}

} // namespace

LoomworkDocument::LoomworkDocument(QObject* parent) : Document(parent)
{
    static_assert(sizeof(m_actions) / sizeof(m_actions[0]) == commandCount);
    createCommandActions();
}

LoomworkDocument::~LoomworkDocument() = default;

std::int64_t LoomworkDocument::currentExam() const
{
    return m_currentExam;
}

void LoomworkDocument::setCurrentExam(std::int64_t index)
{
    // Only stores the index; the window and the enabled actions follow at the next
    // synchronizeFromData and updateCommandEnabling.
    m_currentExam = index;
}

bool LoomworkDocument::lookUpRequired() const
{
    return m_lookUpRequired;
}

void LoomworkDocument::setLookUpRequired(bool required)
{
    m_lookUpRequired = required;
}

QAction* LoomworkDocument::commandAction(Command command) const
{
    return m_actions[indexOf(command)];
}

void LoomworkDocument::createCommandActions()
{
    struct Entry
    {
        Command command;
        QString text;
        QKeySequence shortcut;
    };
    const Entry entries[] = {
        {Command::AddExamination, tr("&Add Examination"), QKeySequence(tr("Ctrl+Shift+N"))},
        {Command::DeleteExamination, tr("&Delete Examination"), QKeySequence(tr("Ctrl+Shift+D"))},
        {Command::PreviousExamination, tr("&Previous Examination"), QKeySequence(tr("Ctrl+PgUp"))},
        {Command::NextExamination, tr("Ne&xt Examination"), QKeySequence(tr("Ctrl+PgDown"))},
        {Command::ShowNote, tr("Show &Note"), QKeySequence(tr("Ctrl+I"))},
        {Command::SortByDate, tr("&Sort by Date"), QKeySequence(tr("Ctrl+Shift+R"))},
        {Command::Export, tr("&Export\u2026"), QKeySequence(tr("Ctrl+Shift+E"))},
        {Command::ExportBothGraphs, tr("Export &Both Graphs"), QKeySequence(tr("Ctrl+Alt+E"))},
    };
    for (const Entry& entry : entries) {
        auto* action = new QAction(entry.text, this);
        action->setShortcut(entry.shortcut);
        // The object name is the enumerator's key, such as "SortByDate" for value 5, and is
        // available through Q_ENUM. It stays the same in each language, unlike the text.
        action->setObjectName(
            QString::fromLatin1(QMetaEnum::fromType<Command>().valueToKey(indexOf(entry.command))));
        // The lambda captures a copy of the command, since entries is gone when the action fires.
        const Command command = entry.command;
        connect(action, &QAction::triggered, this, [this, command] { performCommand(command); });
        m_actions[indexOf(entry.command)] = action;
    }
}

bool LoomworkDocument::performCommand(Command command)
{
    // "&Export…" becomes "Export", which gives the message "Export failed."
    QString what = commandAction(command)->text().remove(QLatin1Char('&'));
    if (what.endsWith(QChar(0x2026)))
        what.chop(1);
    return guarded(window(), tr("%1 failed.").arg(what), [&] { runCommand(command); });
}

bool LoomworkDocument::runCommand(Command command)
{
    // Commands that show another examination first settle what the window holds for this one.
    switch (command) {
    case Command::AddExamination:
    case Command::PreviousExamination:
    case Command::NextExamination:
    case Command::Export:
    case Command::ExportBothGraphs:
        // A refusal ends the command before the index or the records are touched.
        if (!commitEditing(EditingPurpose::ChangeExamination))
            return false;
        break;
    default:
        break;
    }

    bool changed = false;
    // Comes before the index moves: the fields still belong to the current examination, and moving
    // first would copy them into the neighbouring one.
    synchronizeToData();
    switch (command) {
    case Command::AddExamination:
    case Command::SortByDate:
        changed = changeSeries(command);
        break;
    case Command::DeleteExamination:
        // The window always shows one examination, so the only one is never deleted.
        if (lastExam() >= 1)
            changed = changeSeries(command);
        break;
    case Command::PreviousExamination:
        if (m_currentExam > 0)
            --m_currentExam;
        break;
    case Command::NextExamination:
        if (m_currentExam < lastExam())
            ++m_currentExam;
        break;
    case Command::ShowNote:
        doInfo();
        break;
    case Command::Export:
        doExport(true);
        break;
    case Command::ExportBothGraphs:
        autoExport();
        break;
    }
    synchronizeFromData();
    updateCommandEnabling();
    // Moving to another examination, showing the note and exporting return false here, as they do
    // not go through changeSeries.
    return changed;
}

bool LoomworkDocument::changeSeries(Command command)
{
    bool changed = false;
    switch (command) {
    case Command::AddExamination:
        addExamination();
        changed = true;
        break;
    case Command::DeleteExamination:
        deleteCurrentExamination();
        // lastExam() is asked again after the deletion. With three examinations and index 2
        // current, it is now 1 and the index follows; deleting index 0 leaves the index at 0,
        // which is now the next examination.
        if (m_currentExam > lastExam())
            m_currentExam = lastExam();
        changed = true;
        break;
    case Command::SortByDate: {
        // Sorting changes the document only when it moved examinations; the file's bytes tell.
        const QByteArray before = dataRepresentationOfType(fileType());
        updateArrayOrder();
        changed = dataRepresentationOfType(fileType()) != before;
        break;
    }
    default:
        break;
    }
    if (changed)
        updateChangeCount(ChangeDone);
    return changed;
}

void LoomworkDocument::commonFieldEdited()
{
    updateChangeCount(ChangeDone);
}

void LoomworkDocument::updateCommandEnabling()
{
    // lastExam() is an index, not a count. With a single examination it is 0 and so is
    // m_currentExam, which disables all three actions.
    const std::int64_t last = lastExam();
    commandAction(Command::DeleteExamination)->setEnabled(last >= 1);
    commandAction(Command::PreviousExamination)->setEnabled(m_currentExam > 0);
    commandAction(Command::NextExamination)->setEnabled(m_currentExam < last);
}

void LoomworkDocument::windowControllerDidLoadNib(QMainWindow* window)
{
    Document::windowControllerDidLoadNib(window);
    if (window) {
        m_examinationMenu = window->menuBar()->addMenu(tr("E&xamination"));
        for (Command command : {Command::AddExamination, Command::DeleteExamination}) {
            m_examinationMenu->addAction(commandAction(command));
        }
        m_examinationMenu->addSeparator();
        for (Command command : {Command::PreviousExamination, Command::NextExamination, Command::ShowNote,
                                Command::SortByDate}) {
            m_examinationMenu->addAction(commandAction(command));
        }
        m_examinationMenu->addSeparator();
        for (Command command : {Command::Export, Command::ExportBothGraphs}) {
            m_examinationMenu->addAction(commandAction(command));
        }
        // tabView is passed by value, so it has to be assigned by now; a later assignment does not
        // reach the print actions.
        LoomworkExport::installPrintCommands(this, window, tabView);
        LoomworkExport::prepareExportNotice(window);
    }
    // A document read from a file opens on its latest examination; a new one has no records yet.
    if (!fileName().isEmpty())
        m_currentExam = lastExam();
}

void LoomworkDocument::windowWillAppear(QMainWindow* window)
{
    Document::windowWillAppear(window);
    // Typing into the common fields is a change of the document, although the records learn of it only
    // at the next synchronizeToData.
    for (QLineEdit* field : {referenceIDField, birthDateField, examDateField}) {
        // textEdited fires for typing but not for setText, so filling the fields from the records
        // does not mark the document edited.
        if (field)
            connect(field, &QLineEdit::textEdited, this, [this] { commonFieldEdited(); });
    }
    if (m_lookUpRequired && referenceIDField)
        referenceIDField->setFocus(Qt::OtherFocusReason);
    updateCommandEnabling();
}

void LoomworkDocument::updateDisplay()
{
    updateCommandEnabling();
}

bool LoomworkDocument::shouldShowGraphHilite() const
{
    return true;
}

void LoomworkDocument::updateArrayOrder() {}

void LoomworkDocument::setCurrentRecordFromClick(QPointF) {}

void LoomworkDocument::autoExport() {}

void LoomworkDocument::doInfo() {}

QString LoomworkDocument::documentIdentifier() const
{
    return referenceIDField ? referenceIDField->text().trimmed() : QString();
}

QString LoomworkDocument::suggestedFileBaseName() const
{
    // At most 120 bytes of UTF-8, which leaves room for an extension within the 255 bytes that
    // common file systems allow.
    const QString name = LoomworkExport::safeFileNameComponent(documentIdentifier(), 120);
    return name.isEmpty() ? tr("Untitled") : name;
}

void LoomworkDocument::documentWillSave()
{
    Document::documentWillSave();
    // Without a window there are no fields to copy from, and the records are saved as they are.
    if (window())
        synchronizeToData();
}

void LoomworkDocument::documentDidRevert()
{
    Document::documentDidRevert();
    // After a revert there may be fewer records, so the old index could lie past the end. It is
    // set before the window is filled for it.
    m_currentExam = lastExam();
    if (window())
        synchronizeFromData();
}
