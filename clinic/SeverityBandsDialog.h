#pragma once

#include "cohort/SeverityBands.h"

#include <QDialog>

class QLabel;
class QTableWidget;

// The small table in which the user edits the severity bands: name, lowest and highest score (an empty
// end is open). OK is possible only for a usable table; Restore Defaults puts back the registered one.
class SeverityBandsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SeverityBandsDialog(const QList<SeverityBand>& bands, QWidget* parent = nullptr);
    ~SeverityBandsDialog() override;

    // The table as edited; only meaningful when problem() is empty.
    QList<SeverityBand> bands() const;
    // Why the table cannot be used, empty when it can.
    QString problem() const;

    QTableWidget* table() const { return m_table; }

private:
    void setBands(const QList<SeverityBand>& bands);
    void check();

    QTableWidget* m_table = nullptr;
    QLabel* m_problem = nullptr;
    QPushButton* m_ok = nullptr;
};
