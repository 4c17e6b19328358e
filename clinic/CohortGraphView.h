#pragma once

#include "cohort/SeverityBands.h"
#include "frameworks/loomwork/LoomworkGraphView.h"
#include "frameworks/loomwork/LoomworkPrintable.h"
#include "platform/widgets/Color.h"

#include <QPointer>
#include <QSet>
#include <QStringList>

class ClinicModel;

// The cohort graph of the clinic window: every patient's total score over age as a thin line, the
// selected patients bold and labelled with their identifier, and, when asked for, the severity bands
// behind the lines with a legend that names them as one centre's convention. Draws through the same
// toolkit graph view as the patient's own graphs (frame, titles, axis ranges and their rules, marks), so
// it prints and exports the same way. Reads the clinic table at every drawing pass and keeps nothing
// of it; the model is not owned.
class CohortGraphView : public LoomworkGraphView, public LoomworkPrintable
{
    Q_OBJECT

public:
    // View lengths in points.
    static constexpr double kLineWidth = 0.5;
    static constexpr double kSelectedLineWidth = 2.0;

    explicit CohortGraphView(QWidget* parent = nullptr);
    ~CohortGraphView() override;

    void setModel(ClinicModel* model);
    ClinicModel* model() const { return m_model; }
    // The files of the patients drawn bold.
    void setSelectedFiles(const QStringList& files);
    QSet<QString> selectedFiles() const { return m_selected; }
    void setBandsShown(bool shown);
    bool bandsShown() const { return m_bandsShown; }

    // The age axis for the cohort, by the rules of the patient's graphs: from the youngest first age to
    // the oldest last age.
    void fitAgeAxis();

    void drawGraph() override;
    void drawForOutput(QPainter& painter) override;

    // The band colours, by the band's place in the table (pale, so the lines stay clear over them).
    static Color bandColor(qsizetype index);

private:
    void drawBands(const QList<SeverityBand>& bands);
    void drawBandLegend(const QList<SeverityBand>& bands);

    QPointer<ClinicModel> m_model;
    QSet<QString> m_selected;
    bool m_bandsShown = false;
};
