#pragma once

#include <QAbstractTableModel>
#include <QModelIndexList>
#include <QPointer>
#include <QStyledItemDelegate>
#include <cstdint>
#include <optional>

class BRDocument;
enum class BRField;

// The examinations of one patient document as a table, for the window's Examinations tab: one row per
// examination in the order of the series, with the exam date, the age as the window shows it, the five
// categories, the total and the note's first line (the whole note as tooltip). It reads the document's
// records at every call and keeps no copy of them. Exam dates and categories are edited in place: an
// edit becomes an undo step of the document (as the window's own fields' edits do), a date that does not
// read is refused with its reason and changes nothing, and a category takes only the points its pop-up
// offers. The document tells the model when its records changed (recordsChanged).
class BRExaminationTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        ExamDateColumn,
        AgeColumn,
        AirTrappingColumn,
        LinearMarkingsColumn,
        NodularCysticColumn,
        LargeLesionsColumn,
        GeneralSeverityColumn,
        TotalColumn,
        NoteColumn,
        ColumnCount
    };

    explicit BRExaminationTableModel(BRDocument* document, QObject* parent = nullptr);
    ~BRExaminationTableModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // An exam date as typed (empty takes the date away) or a category's points; false, with the reason
    // in lastError(), when the text is not a date or the points are not offered.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // The record field a column edits; nothing for the columns that are worked out.
    static std::optional<BRField> fieldOfColumn(int column);
    // The points a category column offers, lowest first; empty for other columns.
    static QList<std::int64_t> offeredPoints(int column);

    // Rows of the given cells as tab-separated text with a header row, for the clipboard: the columns that
    // hold a selected cell, the whole note on one line.
    QString tabSeparatedText(const QModelIndexList& indexes) const;
    QString lastError() const { return m_lastError; }

    // The document whose examinations are shown; nullptr (while the document goes away) empties the table.
    void setDocument(BRDocument* document);

    // One field of the examination in a row changed (a note typed, a score chosen): only the cells that
    // show it are read again.
    void fieldChanged(int row, BRField field);
    // The document's records changed: rows added or taken away reset the table, else every cell is
    // read again.
    void recordsChanged();
    // The columns that show a field, first to last; nothing for a field the table does not show (the
    // identifier). A birth date shows in every row's age.
    static std::optional<std::pair<int, int>> columnsOfField(BRField field);

signals:
    // An edit was refused; the reason is for the status bar.
    void editRefused(const QString& reason);

private:
    QString cellText(int row, int column) const;

    QPointer<BRDocument> m_document;
    int m_rows = 0;
    QString m_lastError;
};

// The editor of a category cell: a pop-up of the points the category offers, like the window's.
class BRPointsDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};
