#pragma once

#include "frameworks/loomwork/LoomworkPrintable.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <optional>

class BRGraphData;
class DrawingContext;
class LoomworkDocument;
struct TextAttributes;

// The panel beside a graph that lists the patient's details and the current examination's scores, as
// the owning document's summary strings, one line each at fixed places in the 9-unit label font, inside
// a one-unit grey frame. Nothing is drawn outside the frame: a line too long for it ends in "…", and the
// notes wrap over the height left below their label, ending in "…" where they do not fit. A legend too
// low for the usual places draws its lines closer together, down to the font's line height, so that
// every line and a first line of the notes still show. While the document shows its contribution graph,
// the five category lines take the graph's colours. It refers to its document without owning it and asks
// it for every line at every draw; it keeps only measurements: the font's line heights, and each line's
// text as last fitted to its place, which a draw of the same text in the same place and font reuses.
// On the screen it stands on its tab's pane: where that is one colour behind the whole legend, the legend
// fills its place with that colour before it draws, and then nothing behind it is painted again when it
// is (a note typed); the picture is the same. Its drawing for output paints no background.
class BRLegendView : public QWidget, public LoomworkPrintable
{
    Q_OBJECT

public:
    explicit BRLegendView(QWidget* parent = nullptr);
    ~BRLegendView() override;

    LoomworkDocument* owningDocument() const;
    // Connected once, when the window is built. The legend draws what the document provides as
    // BRGraphData (nothing but its frame for a document that does not).
    void setOwningDocument(LoomworkDocument* document);
    const BRGraphData* graphData() const;
    // The data told what changed (BRGraphData::Change); every change shows in the legend.
    void graphDataDidChange(unsigned changes);
    // Only the notes changed (a note typed): only their place is drawn again.
    void notesDidChange();

    // The origin is the top-left corner and y grows downward (Qt's own convention).
    bool isFlipped() const { return true; }

    // Draws the legend into the current drawing context: the lines that reach rect, and the frame around
    // the whole view, whatever part of it is asked for, unless rect lies so far inside the frame that no
    // pixel of the frame is in it.
    void drawRect(const QRectF& rect);
    // One drawing pass into the given context (tests record it this way). False when the drawing threw.
    bool drawInContext(DrawingContext& context);
    void drawForOutput(QPainter& painter) override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The rectangle of each line's text (the notes' over the rest of the height), in drawing order.
    QList<QRectF> lineRects() const;

    struct Metrics
    {
        QFont font;
        double notesLabelHeight = 0.0; // the notes' label and a first line of notes
        double lineHeight = 0.0;       // one line
    };
    const Metrics& metrics() const;

    struct FittedLine
    {
        bool valid = false;
        QString text;
        QSizeF size;
        QFont font;
        QString fitted;
    };
    // fittedText() of a line's text in its place, fitted again only when text, place or font changed.
    QString fittedLine(qsizetype line, const QString& text, const QSizeF& size,
                       const TextAttributes& attributes) const;

    // Looks for the one colour behind the legend (uniformBackdrop()) when it is not known for the legend's
    // place in its window, and paints every pixel itself while there is one. Called outside painting,
    // where the legend is marked for drawing.
    void findBackdrop();
    // The place, size, palette or style changed: what is behind is painted again until looked for.
    void forgetBackdrop();

    QPointer<LoomworkDocument> m_owningDocument;
    bool m_backdropKnown = false;
    QPoint m_backdropPlace; // the legend's place in its window when the colour was looked for
    std::optional<QColor> m_backdrop;
    mutable std::optional<Metrics> m_metrics;
    mutable QList<FittedLine> m_fittedLines;
};
