#pragma once

#include "platform/widgets/Color.h"

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <optional>

class QPainter;
class QTextLayout;

// The attributes of drawn text (an attribute dictionary on the Mac): a missing font means the
// default font (the system UI font, 12 units high), a missing colour means black.
struct TextAttributes
{
    std::optional<QFont> font;
    std::optional<Color> foregroundColor;

    QFont resolvedFont() const;
    Color resolvedColor() const;
};

// Fonts sized in view units (a Cocoa point is one view unit), all based on the application's UI font.
namespace Font {
// "Label font of size n": the UI font, n view units high.
QFont labelFontOfSize(double size);
QFont systemFontOfSize(double size);
} // namespace Font

// drawAtPoint:withAttributes: in a flipped view: point is the top-left corner of the first line's box.
// Does nothing outside a drawing pass.
void drawAtPoint(const QString& text, QPointF point, const TextAttributes& attributes = {});
// The size that drawAtPoint() covers, without drawing; usable outside a drawing pass.
QSizeF sizeWithAttributes(const QString& text, const TextAttributes& attributes = {});

// drawInRect:withAttributes: with word wrapping and a truncated tail: draws fittedText() at the rectangle's
// top-left, so nothing of the text lies outside the rectangle. Does nothing outside a drawing pass.
void drawInRect(const QString& text, const QRectF& rect, const TextAttributes& attributes = {});
// The text as drawInRect() draws it in a rectangle of this size: the text itself when it fits as it
// stands; otherwise its lines wrapped at word boundaries to the width (a word wider than that wherever it
// must), as many as fit in the height, the line breaks made "\n", and when some of the text is left out
// the last line shortened to end in "…". Empty when not even one line fits.
QString fittedText(const QString& text, const QSizeF& size, const TextAttributes& attributes = {});

// Lays text out the way Cocoa draws an attributed string at a point with default paragraph settings: no
// wrapping, tab stops every 28 units from the drawing point, and "\r", "\n" and "\r\n" each start a new
// line. Coordinates are relative to the drawing point, y downwards; line 0's box starts at y = 0.
class TextBlockLayout
{
public:
    static constexpr double kTabStopDistance = 28.0;

    TextBlockLayout(const QString& text, const QFont& font);
    ~TextBlockLayout();
    TextBlockLayout(const TextBlockLayout&) = delete;
    TextBlockLayout& operator=(const TextBlockLayout&) = delete;

    // The same layout as the constructor makes. The last one asked for on the application's thread is
    // kept, because text is mostly measured and then drawn as it stands (or measured again for the next
    // draw): the second asking lays nothing out. Elsewhere each asking makes its own.
    static std::shared_ptr<const TextBlockLayout> shared(const QString& text, const QFont& font);

    // The text as laid out: every line break replaced by U+2028 ("\r\n" becomes one character).
    static QString normalizedText(const QString& text);

    int lineCount() const;
    QRectF lineRect(int line) const;
    // Start of a line's text (index into normalizedText()) and its length.
    int lineTextStart(int line) const;
    int lineTextLength(int line) const;
    // Left edge of the character at index (into normalizedText()), relative to the drawing point.
    double xForCharacter(int index) const;
    // Width of the widest line, height of all lines.
    QSizeF size() const;

    // Draws in the painter's pen colour with the top-left of line 0's box at topLeft.
    void draw(QPainter& painter, QPointF topLeft) const;

private:
    // Lays the layout's text out into lines.
    void layOut();

    std::unique_ptr<QTextLayout> m_layout;
};
