#include "clinic/ClinicTableDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QtMath>

namespace {

// Enough for every visible cell of a large window several times over.
constexpr int kCachedTexts = 4000;

} // namespace

ClinicTableDelegate::ClinicTableDelegate(QObject* parent) : QStyledItemDelegate(parent), m_texts(kCachedTexts)
{
}

ClinicTableDelegate::~ClinicTableDelegate() = default;

const QStaticText& ClinicTableDelegate::laidOut(const QString& text, const QFont& font) const
{
    if (font != m_font) {
        m_texts.clear();
        m_font = font;
    }
    if (QStaticText* cached = m_texts.object(text))
        return *cached;
    auto* laid = new QStaticText(text);
    laid->setTextFormat(Qt::PlainText);
    laid->setPerformanceHint(QStaticText::AggressiveCaching);
    laid->prepare(QTransform(), font);
    m_texts.insert(text, laid);
    return *m_texts.object(text);
}

void ClinicTableDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // Anything but plain text (an icon, a check box) is left wholly to the style.
    if (text.isEmpty() || !opt.icon.isNull() || (opt.features & QStyleOptionViewItem::HasCheckIndicator)) {
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        return;
    }
    // Where and in which colour the style puts an item's text.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect area = opt.rect.adjusted(margin, 0, -margin, 0);
    const QStaticText* shown = &laidOut(text, opt.font);
    // A text too wide for its cell is wrapped or elided by the style, as the view asks; one not centred
    // vertically (the table's are) is placed by the style too.
    if (shown->size().width() > area.width() || !(opt.displayAlignment & Qt::AlignVCenter)) {
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        return;
    }
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(opt.state & QStyle::State_Active))
        group = QPalette::Inactive;
    const QColor color = opt.palette.color(
        group, opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text);

    const QSizeF size = shown->size();
    const Qt::Alignment alignment = QStyle::visualAlignment(opt.direction, opt.displayAlignment);
    // Placed as the style places a line of text: across by its exact width, down on whole pixels.
    qreal x = area.left();
    if (alignment & Qt::AlignRight)
        x = area.right() + 1 - size.width();
    else if (alignment & Qt::AlignHCenter)
        x = area.left() + (area.width() - size.width()) / 2.0;
    const int y = area.top() + (area.height() - qCeil(size.height())) / 2;

    painter->save();
    painter->setClipRect(area);
    painter->setFont(opt.font);
    painter->setPen(color);
    painter->drawStaticText(QPointF(x, y), *shown);
    painter->restore();
}
