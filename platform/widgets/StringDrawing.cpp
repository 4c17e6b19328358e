#include "platform/widgets/StringDrawing.h"

#include "platform/widgets/DrawingContext.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QTextLayout>
#include <QThread>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kDefaultFontSize = 12.0;
const QString kEllipsis = QStringLiteral("\u2026");

// The width of a line as drawAtPoint() lays it out.
double lineWidth(const QString& line, const QFont& font)
{
    return TextBlockLayout::shared(line, font)->size().width();
}

// Spaces at a line's end show nothing and are not kept where a line is wrapped.
QString withoutTrailingSpaces(QString line)
{
    while (!line.isEmpty() && line.back().isSpace())
        line.chop(1);
    return line;
}

// The line cut after `length` code units, never between the two halves of a surrogate pair, without the
// spaces it then ends in.
QString cutLine(const QString& line, qsizetype length)
{
    if (length > 0 && length < line.size() && line.at(length - 1).isHighSurrogate() &&
        line.at(length).isLowSurrogate())
        --length;
    return withoutTrailingSpaces(line.first(length));
}

// The line shortened at its end, by whole characters, until it and an ellipsis fit in width: the longest
// such start of the line. A start is no wider than a longer one, so the longest that fits is searched for.
QString withEllipsis(QString line, const QFont& font, double width)
{
    line = withoutTrailingSpaces(line);
    auto fits = [&](qsizetype length) { return lineWidth(cutLine(line, length) + kEllipsis, font) <= width; };
    if (fits(line.size()))
        return line + kEllipsis;
    // fits(low) holds (or low is 0), fits(high) does not.
    qsizetype low = 0;
    qsizetype high = line.size();
    while (high - low > 1) {
        const qsizetype middle = low + (high - low) / 2;
        if (fits(middle))
            low = middle;
        else
            high = middle;
    }
    return cutLine(line, low) + kEllipsis;
}

// The application's thread keeps the layout asked for last; it goes with the application.
class LastLayout : public QObject
{
public:
    using QObject::QObject;
    QString text;
    QFont font;
    // Not const here: kept to be laid out again in place.
    std::shared_ptr<TextBlockLayout> layout;
};
QPointer<LastLayout> g_lastLayout;

} // namespace

QFont TextAttributes::resolvedFont() const
{
    return font ? *font : Font::systemFontOfSize(kDefaultFontSize);
}

Color TextAttributes::resolvedColor() const
{
    return foregroundColor ? *foregroundColor : Color::blackColor();
}

QFont Font::labelFontOfSize(double size)
{
    return systemFontOfSize(size);
}

QFont Font::systemFontOfSize(double size)
{
    QFont font = QGuiApplication::font();
    // Cocoa's size 0 means the default size; Qt refuses pixel sizes below 1.
    const double wanted = (std::isfinite(size) && size > 0.0) ? size : kDefaultFontSize;
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(std::min(wanted, 10000.0)))));
    return font;
}

void drawAtPoint(const QString& text, QPointF point, const TextAttributes& attributes)
{
    if (DrawingContext* context = DrawingContext::current())
        context->drawText(text, point, attributes.resolvedFont(), attributes.resolvedColor());
}

QSizeF sizeWithAttributes(const QString& text, const TextAttributes& attributes)
{
    return TextBlockLayout::shared(text, attributes.resolvedFont())->size();
}

QString fittedText(const QString& text, const QSizeF& size, const TextAttributes& attributes)
{
    const QFont font = attributes.resolvedFont();
    const double width = size.width();
    const double height = size.height();
    if (!(width > 0.0) || !(height > 0.0))
        return {};
    const QSizeF whole = sizeWithAttributes(text, attributes);
    if (whole.width() <= width && whole.height() <= height)
        return text;

    // Laid out as drawAtPoint() does (tab stops, leading, line breaks), but wrapped to the width.
    QTextLayout layout(TextBlockLayout::normalizedText(text), font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTabStopDistance(TextBlockLayout::kTabStopDistance);
    layout.setTextOption(option);
    QStringList lines;
    bool leftOut = false;
    double y = 0.0;
    const QString laidOut = layout.text();
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setLeadingIncluded(true);
        line.setPosition(QPointF(0.0, y));
        y += line.height();
        if (y > height) {
            leftOut = true;
            break;
        }
        QString lineText = laidOut.mid(line.textStart(), line.textLength());
        if (lineText.endsWith(QChar::LineSeparator))
            lineText.chop(1);
        lines << withoutTrailingSpaces(lineText);
    }
    layout.endLayout();
    // Not even the ellipsis fits: nothing can be shown.
    if (lines.isEmpty() || lineWidth(kEllipsis, font) > width)
        return {};
    // What wrapping could not bring within the width (a character wider than it) is cut too.
    bool lastCut = false;
    for (QString& line : lines) {
        lastCut = lineWidth(line, font) > width;
        if (lastCut)
            line = withEllipsis(line, font, width);
    }
    if (leftOut && !lastCut)
        lines.last() = withEllipsis(lines.last(), font, width);
    return lines.join(u'\n');
}

void drawInRect(const QString& text, const QRectF& rect, const TextAttributes& attributes)
{
    DrawingContext* context = DrawingContext::current();
    if (!context)
        return;
    // A rectangle of no width or height (or a negative one) holds nothing.
    const QString fitted = fittedText(text, rect.size(), attributes);
    if (!fitted.isEmpty())
        context->drawText(fitted, rect.topLeft(), attributes.resolvedFont(), attributes.resolvedColor());
}

TextBlockLayout::TextBlockLayout(const QString& text, const QFont& font)
    : m_layout(std::make_unique<QTextLayout>(normalizedText(text), font))
{
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(kTabStopDistance);
    m_layout->setTextOption(option);
    m_layout->setCacheEnabled(true);
    layOut();
}

void TextBlockLayout::layOut()
{
    m_layout->beginLayout();
    double y = 0.0;
    for (QTextLine line = m_layout->createLine(); line.isValid(); line = m_layout->createLine()) {
        // Without wrapping the width only has to hold the longest line.
        line.setLineWidth(1.0e6);
        line.setLeadingIncluded(true);
        line.setPosition(QPointF(0.0, y));
        y += line.height();
    }
    m_layout->endLayout();
}

TextBlockLayout::~TextBlockLayout() = default;

std::shared_ptr<const TextBlockLayout> TextBlockLayout::shared(const QString& text, const QFont& font)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread())
        return std::make_shared<const TextBlockLayout>(text, font);
    if (!g_lastLayout)
        g_lastLayout = new LastLayout(application);
    LastLayout& last = *g_lastLayout;
    if (last.layout && last.text == text && last.font == font)
        return last.layout;
    if (last.layout && last.font == font && last.layout.use_count() == 1) {
        // Held by no one else: laid out again with the new text, in the text engine it has (its fonts
        // already resolved), as a note typed key by key is.
        last.layout->m_layout->setText(normalizedText(text));
        last.layout->layOut();
    } else {
        last.layout = std::make_shared<TextBlockLayout>(text, font);
        last.font = font;
    }
    last.text = text;
    return last.layout;
}

QString TextBlockLayout::normalizedText(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r') {
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            result.append(QChar::LineSeparator);
        } else if (c == u'\n' || c == QChar::ParagraphSeparator) {
            result.append(QChar::LineSeparator);
        } else {
            result.append(c);
        }
    }
    return result;
}

int TextBlockLayout::lineCount() const
{
    return m_layout->lineCount();
}

QRectF TextBlockLayout::lineRect(int line) const
{
    const QTextLine textLine = m_layout->lineAt(line);
    if (!textLine.isValid())
        return {};
    return QRectF(textLine.position(), QSizeF(textLine.naturalTextWidth(), textLine.height()));
}

int TextBlockLayout::lineTextStart(int line) const
{
    const QTextLine textLine = m_layout->lineAt(line);
    return textLine.isValid() ? textLine.textStart() : -1;
}

int TextBlockLayout::lineTextLength(int line) const
{
    const QTextLine textLine = m_layout->lineAt(line);
    return textLine.isValid() ? textLine.textLength() : 0;
}

double TextBlockLayout::xForCharacter(int index) const
{
    const QTextLine textLine = m_layout->lineForTextPosition(index);
    if (!textLine.isValid())
        return 0.0;
    return textLine.position().x() + textLine.cursorToX(index);
}

QSizeF TextBlockLayout::size() const
{
    double width = 0.0;
    double height = 0.0;
    for (int i = 0; i < m_layout->lineCount(); ++i) {
        const QTextLine line = m_layout->lineAt(i);
        width = std::max(width, line.naturalTextWidth());
        height += line.height();
    }
    return {width, height};
}

void TextBlockLayout::draw(QPainter& painter, QPointF topLeft) const
{
    m_layout->draw(&painter, topLeft);
}
