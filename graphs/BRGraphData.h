#pragma once

#include "model/BRRecord.h"

#include <QString>
#include <cstdint>
#include <optional>

// What the graphs and legends read from the patient they show, and all they may read: the examinations'
// ages, scores and category points by index, which one is current and whether it is highlighted, which
// graph page the window shows, and the legend's summary strings. Read-only; the graphs ask again at every
// drawing pass and keep nothing. The patient document implements it; tests may implement it with fixed
// figures. Indexes run from 0 to examinationCount() - 1.
class BRGraphData
{
public:
    // What changed, as the implementation tells the views that show it (graphDataDidChange), so that each
    // draws again only when what it shows did. Any combination may be told at once.
    enum Change : unsigned
    {
        // The examinations plotted: dates, categories, scores, the list itself, the birth date.
        ExaminationsChanged = 1u << 0,
        // Which examination is current, or whether it is highlighted.
        CurrentExaminationChanged = 1u << 1,
        // Only the legend's summary strings (the identifier, the note, a field's text).
        SummaryChanged = 1u << 2,
        EverythingChanged = ExaminationsChanged | CurrentExaminationChanged | SummaryChanged,
    };
    using Changes = unsigned;

    // Number of examinations (0 while there is no patient).
    virtual std::int64_t examinationCount() const = 0;
    // Age in years (whole months / 12) of examination i; 0.0 when a date is absent.
    virtual double ageForIndex(std::int64_t i) const = 0;
    // Whether examination i is plotted: both dates present and the exam not before birth. An examination
    // in the first month of life is plotted at age 0.
    virtual bool hasAgeForIndex(std::int64_t i) const = 0;
    // Examination i's age in years when it is plotted, nothing when it is not: both of the above from one
    // lookup, for the drawing passes, which ask it of every examination.
    virtual std::optional<double> plottedAgeForIndex(std::int64_t i) const
    {
        if (!hasAgeForIndex(i))
            return std::nullopt;
        return ageForIndex(i);
    }
    // Total score of examination i.
    virtual std::int64_t scoreForIndex(std::int64_t i) const = 0;
    // Examination i itself, for the points of its five categories.
    virtual const BRRecord& recordForIndex(std::int64_t i) const = 0;
    // The current examination's index.
    virtual std::int64_t currentExamination() const = 0;
    // Whether the graphs highlight the current examination.
    virtual bool showsGraphHighlight() const = 0;
    // Whether the window shows the contribution graph (the legends then colour the category lines).
    virtual bool showingContributionGraph() const = 0;

    // The examination that a click at this age (in years) on a graph makes current, by the same rule;
    // -1 when a click would choose none (no birth date, no dated examination).
    virtual std::int64_t examinationForAge(double age) const = 0;
    // Examination i's exam date and age as the window shows them; empty where a date is absent.
    virtual QString examDateTextForIndex(std::int64_t i) const = 0;
    virtual QString ageTextForIndex(std::int64_t i) const = 0;

    // The legend's lines: a localised label and the window's current text each.
    virtual QString patientIDString() const = 0;
    virtual QString birthDateString() const = 0;
    virtual QString examDateString() const = 0;
    virtual QString ageString() const = 0;
    virtual QString notesString() const = 0;
    virtual QString airTrappingString() const = 0;
    virtual QString linearMarkingsString() const = 0;
    virtual QString nodularCysticString() const = 0;
    virtual QString largeLesionsString() const = 0;
    virtual QString generalSeverityString() const = 0;
    virtual QString totalScoreString() const = 0;

protected:
    ~BRGraphData() = default;
};
