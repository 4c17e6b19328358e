#pragma once

#include "document/BRDocument.h"
#include "frameworks/loomwork/LoomworkPrintable.h"
#include "platform/core/Date.h"
#include "platform/widgets/BezierPath.h"
#include "platform/widgets/DrawingContext.h"
#include "platform/widgets/DrawingPass.h"
#include "platform/widgets/RecordingDrawingContext.h"
#include "tests/support/DocumentTestSupport.h"

#include <QDate>
#include <QDateTime>
#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <cstdint>
#include <optional>

namespace GraphsTestSupport {

// A patient document whose highlight a test can turn off.
class HiliteDocument : public BRDocument
{
public:
    bool hilite = true;
    bool shouldShowGraphHilite() const override { return hilite; }
};

// The document machinery's fixture, making HiliteDocuments.
class Fixture : public DocumentTestSupport::Fixture
{
public:
    Fixture() : DocumentTestSupport::Fixture([] { return new HiliteDocument; }) {}

    HiliteDocument* newDocument() { return static_cast<HiliteDocument*>(controller.newDocument()); }
};

// One examination of a test patient: its date as months (and days) after the birth date, or none, and
// the five categories.
struct Exam
{
    std::optional<int> months;
    int days = 0;
    std::int64_t airTrapping = 0;
    std::int64_t linearMarkings = 0;
    std::int64_t nodularCystic = 0;
    std::int64_t largeLesions = 0;
    std::int64_t generalSeverity = 0;
};

inline const QDate kBirthDay(2000, 1, 15);

// n examinations over 20 years in date order, scores from a fixed pseudo-random sequence started at seed;
// with spreadDays each also falls on a pseudo-random day of its month.
inline QList<Exam> pseudoRandomExams(int n, std::uint32_t seed, bool spreadDays = false)
{
    QList<Exam> exams;
    auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<std::int64_t>((seed >> 16) % static_cast<std::uint32_t>(range));
    };
    for (int i = 0; i < n; ++i) {
        Exam exam;
        exam.months = 1 + static_cast<int>(static_cast<std::int64_t>(i) * 239 / std::max(1, n - 1));
        if (spreadDays)
            exam.days = static_cast<int>(next(28));
        exam.airTrapping = next(5);
        exam.linearMarkings = next(5);
        exam.nodularCystic = next(5);
        exam.largeLesions = next(6);
        exam.generalSeverity = next(6);
        exams << exam;
    }
    return exams;
}

inline Date localMidnight(const QDate& day)
{
    return Date::fromQDateTime(QDateTime(day, QTime(0, 0), Qt::LocalTime));
}

// Replaces the document's patient: born on kBirthDay (or without a birth date) with these examinations,
// `current` the current one, and the window showing it.
inline void setPatient(BRDocument* document, const QList<Exam>& exams, std::int64_t current,
                       bool hasBirthDate = true)
{
    PatientRecord& patient = *document->patientRecord();
    patient.setReferenceString(QStringLiteral("AB123"));
    patient.setBirthDate(hasBirthDate ? std::optional<Date>(localMidnight(kBirthDay)) : std::nullopt);
    QList<BRRecordPtr>& records = patient.brRecordsArray();
    records.clear();
    for (const Exam& exam : exams) {
        auto record = std::make_shared<BRRecord>();
        record->setExamDate(exam.months ? std::optional<Date>(localMidnight(
                                              kBirthDay.addMonths(*exam.months).addDays(exam.days)))
                                        : std::nullopt);
        record->setAirTrapping(exam.airTrapping);
        record->setLinearMarkings(exam.linearMarkings);
        record->setNodularCystic(exam.nodularCystic);
        record->setLargeLesions(exam.largeLesions);
        record->setGeneralSeverity(exam.generalSeverity);
        records.append(record);
    }
    document->setCurrentExam(current);
    document->synchronizeFromData();
}

// The window's tab view (the graphs' tabs: the total score first, then the contribution).
inline QTabWidget* tabsOf(BRDocument* document)
{
    return document->window()->findChild<QTabWidget*>(QStringLiteral("tabView"));
}

inline QList<DrawingOperation> record(const std::function<void()>& draw)
{
    RecordingDrawingContext context;
    DrawingContextScope scope(context);
    draw();
    return context.operations();
}

inline DrawingOperation strokeOperation(const QList<QPointF>& points, double width, const Color& color)
{
    DrawingOperation operation;
    operation.kind = DrawingOperation::Kind::Stroke;
    operation.color = color;
    operation.path.setLineWidth(width);
    for (qsizetype i = 0; i < points.size(); ++i) {
        if (i == 0)
            operation.path.moveToPoint(points.at(i));
        else
            operation.path.lineToPoint(points.at(i));
    }
    return operation;
}

inline DrawingOperation fillOvalOperation(const QRectF& rect, const Color& color)
{
    DrawingOperation operation;
    operation.kind = DrawingOperation::Kind::Fill;
    operation.color = color;
    operation.path = BezierPath::bezierPathWithOvalInRect(rect);
    return operation;
}

// The operations as drawn inside a saved graphics state clipped to rect.
inline QList<DrawingOperation> clippedOperations(const QList<DrawingOperation>& operations,
                                                 const QRectF& rect)
{
    DrawingOperation save;
    save.kind = DrawingOperation::Kind::SaveGraphicsState;
    DrawingOperation clip;
    clip.kind = DrawingOperation::Kind::ClipRect;
    clip.rect = rect;
    DrawingOperation restore;
    restore.kind = DrawingOperation::Kind::RestoreGraphicsState;
    return QList<DrawingOperation>{save, clip} + operations + QList<DrawingOperation>{restore};
}

inline QString describe(const QList<DrawingOperation>& operations)
{
    QStringList lines;
    for (const DrawingOperation& operation : operations)
        lines << operation.description();
    return lines.join(u'\n');
}

// Compares whole lists and shows both in full when they differ.
#define GRAPHS_COMPARE_OPERATIONS(actual, expected)                                                          \
    do {                                                                                                     \
        const QList<DrawingOperation> a_ = (actual);                                                         \
        const QList<DrawingOperation> e_ = (expected);                                                       \
        QVERIFY2(a_ == e_,                                                                                   \
                 qPrintable(QStringLiteral("\nactual:\n%1\nexpected:\n%2")                                   \
                                .arg(GraphsTestSupport::describe(a_), GraphsTestSupport::describe(e_))));    \
    } while (false)

inline bool isNear(const QColor& actual, const QColor& expected, int tolerance = 2)
{
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

inline QString colorText(const QColor& color)
{
    return color.name();
}

// The view as printing and export paint it, on white.
inline QImage paintedImage(LoomworkPrintable& view, const QSize& size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        view.drawForOutput(painter);
    }
    return image;
}

// Pixels of the image close to a colour.
inline int countPixels(const QImage& image, const QColor& color, int tolerance = 40)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (isNear(image.pixelColor(x, y), color, tolerance))
                ++count;
        }
    }
    return count;
}

} // namespace GraphsTestSupport
