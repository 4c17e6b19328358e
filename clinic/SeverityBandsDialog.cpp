/*
 * Shows severity bands as rows of editable text and turns the rows back into bands on request.
 * setBands() fills the table, both at the start and for Restore Defaults, and bands() reads the
 * cells again, so the table holds the only copy of the edits. After each change check() asks
 * problem() for a reason, shows it under the table and enables OK only when there is none.
 */
#include "clinic/SeverityBandsDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The values are the table's column indexes, so their order must match the header labels, and
// their count the literal 3 used for the columns.
enum Column
{
    NameColumn,
    LowestColumn,
    HighestColumn
};

// Tests whether the end is set, not its value: an end of 0 gives "0", and only an open end gives
// an empty cell.
QString endText(const std::optional<std::int64_t>& end)
{
    return end ? QString::number(*end) : QString();
}

} // namespace

SeverityBandsDialog::SeverityBandsDialog(const QList<SeverityBand>& bands, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Severity Bands"));
    auto* layout = new QVBoxLayout(this);
    auto* note =
        new QLabel(tr("Total scores from the lowest to the highest of each band; leave an end empty "
                      "for no limit. The bands given at first are one centre's published convention, "
                      "not a general standard."),
                   this);
    note->setWordWrap(true);
    layout->addWidget(note);

    m_table = new QTableWidget(0, 3, this);
    m_table->setObjectName(QStringLiteral("bandTable"));
    m_table->setHorizontalHeaderLabels({tr("Name"), tr("Lowest"), tr("Highest")});
    m_table->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    m_table->verticalHeader()->hide();
    layout->addWidget(m_table);

    auto* rows = new QHBoxLayout;
    auto* add = new QPushButton(tr("Add Band"), this);
    auto* remove = new QPushButton(tr("Remove Band"), this);
    rows->addWidget(add);
    rows->addWidget(remove);
    rows->addStretch();
    layout->addLayout(rows);

    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("problemLabel"));
    m_problem->setWordWrap(true);
    layout->addWidget(m_problem);

    auto* buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::RestoreDefaults, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons->button(QDialogButtonBox::RestoreDefaults), &QPushButton::clicked, this,
            [this] { setBands(SeverityBands::defaultBands()); });
    connect(add, &QPushButton::clicked, this, [this] {
        const int row = m_table->rowCount();
        // insertRow() makes no items, so each cell gets an empty one; editItem() needs the name's
        // item to open its editor.
        m_table->insertRow(row);
        for (int column = 0; column < 3; ++column)
            m_table->setItem(row, column, new QTableWidgetItem);
        m_table->editItem(m_table->item(row, NameColumn));
        check();
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        // currentRow() is -1 when no cell is current.
        if (m_table->currentRow() >= 0)
            m_table->removeRow(m_table->currentRow());
        // Removing a row does not emit itemChanged, so the check is run here.
        check();
    });
    connect(m_table, &QTableWidget::itemChanged, this, &SeverityBandsDialog::check);
    // Comes last because it ends in check(), which uses m_problem and m_ok.
    setBands(bands);
}

SeverityBandsDialog::~SeverityBandsDialog() = default;

void SeverityBandsDialog::setBands(const QList<SeverityBand>& bands)
{
    // Without this, itemChanged would run check() on half-filled rows; the one check() at the end
    // covers the whole table.
    const QSignalBlocker blocker(m_table);
    m_table->setRowCount(0);
    for (const SeverityBand& band : bands) {
        const int row = m_table->rowCount();
        m_table->insertRow(row);
        m_table->setItem(row, NameColumn, new QTableWidgetItem(band.label));
        m_table->setItem(row, LowestColumn, new QTableWidgetItem(endText(band.lowest)));
        m_table->setItem(row, HighestColumn, new QTableWidgetItem(endText(band.highest)));
    }
    check();
}

QList<SeverityBand> SeverityBandsDialog::bands() const
{
    QStringList texts;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        auto text = [&](int column) {
            const QTableWidgetItem* item = m_table->item(row, column);
            return item ? item->text().trimmed() : QString();
        };
        // All three texts go in by one arg() call, so a name containing "%1" is kept as typed.
        texts << QStringLiteral("%1;%2;%3").arg(text(LowestColumn), text(HighestColumn), text(NameColumn));
    }
    return SeverityBands::fromStrings(texts);
}

QString SeverityBandsDialog::problem() const
{
    // The score cells are checked as text before bands() is called: "12.5" is reported, " 12 "
    // passes once trimmed, and a blank cell passes as an open end.
    for (int row = 0; row < m_table->rowCount(); ++row) {
        for (const int column : {LowestColumn, HighestColumn}) {
            const QTableWidgetItem* item = m_table->item(row, column);
            const QString text = item ? item->text().trimmed() : QString();
            bool ok = true;
            if (!text.isEmpty())
                text.toLongLong(&ok);
            if (!ok)
                return tr("\u201c%1\u201d is not a whole score.").arg(text);
        }
    }
    return SeverityBands::problemWith(bands());
}

void SeverityBandsDialog::check()
{
    const QString why = problem();
    m_problem->setText(why);
    m_ok->setEnabled(why.isEmpty());
}
