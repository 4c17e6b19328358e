#include "platform/widgets/StringDrawing.h"

#include "platform/widgets/DrawingContext.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kDefaultFontSize = 12.0;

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
    return TextBlockLayout(text, attributes.resolvedFont()).size();
}

TextBlockLayout::TextBlockLayout(const QString& text, const QFont& font)
    : m_layout(std::make_unique<QTextLayout>(normalizedText(text), font))
{
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(kTabStopDistance);
    m_layout->setTextOption(option);
    m_layout->setCacheEnabled(true);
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
