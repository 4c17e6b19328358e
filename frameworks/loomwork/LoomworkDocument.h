#pragma once

#include "platform/widgets/Document.h"

#include <QPointF>
#include <QPointer>
#include <cstdint>

class QAction;
class QLineEdit;
class QMainWindow;
class QMenu;
class QTabWidget;

// The toolkit's document base for a series of examinations shown one at a time. It owns the index of
// the current examination and the examination commands (add, delete, previous, next, note, sort,
// export), which it offers as actions in a menu of the document window and to the subclass's own
// buttons. Each command copies the window into the records first (synchronizeToData), runs the
// subclass's operation, shows the current examination afterwards (synchronizeFromData) and marks the
// document edited when the records changed. The subclass owns the records, builds the window, assigns
// the protected outlets and supplies the series operations.
class LoomworkDocument : public Document
{
    Q_OBJECT

public:
    enum class Command
    {
        AddExamination,
        DeleteExamination,
        PreviousExamination,
        NextExamination,
        ShowNote,
        SortByDate,
        Export,
        ExportBothGraphs,
    };
    Q_ENUM(Command)

    explicit LoomworkDocument(QObject* parent = nullptr);
    ~LoomworkDocument() override;

    std::int64_t currentExam() const;
    void setCurrentExam(std::int64_t index);
    bool lookUpRequired() const;
    void setLookUpRequired(bool required);

    // The action that runs a command; the subclass may give it to its window's buttons. It exists from
    // construction on.
    QAction* commandAction(Command command) const;
    // Runs a command as its action does (synchronise, operate, show, mark edited). Failures are reported
    // to the user; false when the command did not complete.
    bool performCommand(Command command);

    // Overrides call the base first. The base puts the examination menu into the window and, for a
    // document read from a file, makes its last examination current.
    void windowControllerDidLoadNib(QMainWindow* window) override;
    // Overrides call the base first. The base updates which commands are enabled.
    virtual void updateDisplay();
    // Exports the document; the flag says whether the user is asked for the destination. Overrides
    // call the base last.
    virtual void doExport(bool interactive);
    // Whether graphs mark the current examination.
    virtual bool shouldShowGraphHilite() const;

    // The series operations the toolkit's commands call; the subclass supplies them.
    virtual std::int64_t lastExam() const = 0;
    virtual void addExamination() = 0;
    virtual void deleteCurrentExamination() = 0;
    virtual void synchronizeToData() = 0;
    virtual void synchronizeFromData() = 0;
    // Operations with nothing to do in the base.
    virtual void updateArrayOrder();
    virtual void setCurrentRecordFromClick(QPointF graphPoint);
    virtual void autoExport();
    virtual void doInfo();

    // The identifier field's text: what names the document's recovery copies.
    QString documentIdentifier() const override;
    // "<identifier>" made safe for a file name; "Untitled" when nothing is left of it.
    QString suggestedFileBaseName() const override;

protected:
    // The window's common fields; the subclass assigns them while building its window.
    QLineEdit* referenceIDField = nullptr;
    QLineEdit* birthDateField = nullptr;
    QLineEdit* examDateField = nullptr;
    QLineEdit* ageField = nullptr;
    QTabWidget* tabView = nullptr;

    void documentWillSave() override;
    void documentDidRevert() override;
    void windowWillAppear(QMainWindow* window) override;
    // The change of the records that the add, delete and sort commands make, after the window was copied
    // into the records; true when the records changed. The default runs the series operation and counts
    // one change; a subclass with undo steps pushes them instead.
    virtual bool changeSeries(Command command);
    // The user typed into one of the common fields. The default counts one change, as the records will
    // learn of the typing at the next synchronizeToData.
    virtual void commonFieldEdited();
    // Shows which commands are possible now.
    void updateCommandEnabling();

private:
    void createCommandActions();
    bool runCommand(Command command);

    std::int64_t m_currentExam = 0;
    bool m_lookUpRequired = false;
    QAction* m_actions[8] = {};
    QPointer<QMenu> m_examinationMenu;
};
