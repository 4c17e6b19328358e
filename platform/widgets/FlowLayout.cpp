/*
 * Wraps items into rows, with arrange() doing the row breaking for measuring and placing alike.
 * heightForWidth() and rowCountForWidth() run it without applying anything, setGeometry() runs it
 * to move the items, so the measured height matches the rows placed. With a row limit,
 * minimumSize() searches for a width by calling rowCountForWidth() repeatedly. Changes to the
 * items or settings go through invalidate(), which drops the cached height.
 */
#include "platform/widgets/FlowLayout.h"

#include <QStyle>
#include <QWidget>
#include <algorithm>

FlowLayout::FlowLayout(QWidget* parent) : QLayout(parent) {}

FlowLayout::~FlowLayout()
{
    qDeleteAll(m_items);
}

void FlowLayout::setRowFill(RowFill fill)
{
    m_fill = fill;
    invalidate();
}

void FlowLayout::setMaximumRows(int rows)
{
    // A negative limit becomes 0, which means no limit.
    m_maximumRows = std::max(0, rows);
    invalidate();
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
    invalidate();
}

int FlowLayout::count() const
{
    return static_cast<int>(m_items.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    // Null past the end is what tells Qt's loops over a layout's items to stop.
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    // Ownership passes to the caller: the destructor no longer sees this item.
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    if (width != m_cachedWidth) {
        m_cachedHeight = arrange(QRect(0, 0, width, 0), false).height;
        m_cachedWidth = width;
    }
    return m_cachedHeight;
}

int FlowLayout::rowCountForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false).rows;
}

QSize FlowLayout::minimumSize() const
{
    const QMargins margins = contentsMargins();
    int widest = 0;
    int together = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        widest = std::max(widest, item->sizeHint().width());
        // Adds a spacing for each item, one more than a single row needs, so the sum is a width at
        // which everything surely fits in one row.
        together += item->sizeHint().width() + horizontalSpacing();
    }
    int width = widest + margins.left() + margins.right();
    if (m_maximumRows > 0) {
        // The fewest rows a width gives only fall as the width grows: the narrowest width for the limit
        // is found by halving.
        int low = width;
        int high = std::max(low, together + margins.left() + margins.right());
        // Keeps `high` at a width that meets the limit. Items of 100, 80 and 60 with spacing 6, no
        // margins and a limit of 2 start at 100 to 258 and end at 146, where 80 + 6 + 60 just fits
        // in the second row.
        while (low < high) {
            const int middle = low + (high - low) / 2;
            if (rowCountForWidth(middle) <= m_maximumRows)
                high = middle;
            else
                low = middle + 1;
        }
        width = low;
    }
    return {width, heightForWidth(width)};
}

QSize FlowLayout::sizeHint() const
{
    const QMargins margins = contentsMargins();
    int width = 0;
    int height = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        width += (width > 0 ? horizontalSpacing() : 0) + hint.width();
        height = std::max(height, hint.height());
    }
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect)
{
    // The base class stores the rectangle that geometry() returns.
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

void FlowLayout::invalidate()
{
    // Must be reset whenever items or their hints change, or heightForWidth() would return the old
    // height for the same width.
    m_cachedWidth = -1;
    QLayout::invalidate();
}

FlowLayout::Arrangement FlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int across = horizontalSpacing();
    const int down = verticalSpacing();
    Arrangement arrangement;
    int y = area.top();
    QList<QPair<QLayoutItem*, int>> row;
    int rowWidth = 0;
    auto finishRow = [&] {
        if (row.isEmpty())
            return;
        int rowHeight = 0;
        for (const auto& [item, width] : row)
            rowHeight = std::max(rowHeight, item->sizeHint().height());
        if (apply) {
            // Zero when a single item is wider than the area, so justifying never shrinks a row.
            const int spare = m_fill == RowFill::Justify ? std::max(0, area.width() - rowWidth) : 0;
            int x = area.left();
            for (qsizetype i = 0; i < row.size(); ++i) {
                // The spare width in equal parts, what is left over of the division to the first items.
                const qsizetype count = row.size();
                // A spare width of 11 over three items gives 4, 4 and 3.
                const int extra = static_cast<int>(spare / count + (i < spare % count ? 1 : 0));
                // QRect::right() is the last column inside, hence the + 1. The cap cuts an item
                // that is too wide at the area's edge.
                const int width = std::min(row.at(i).second + extra, area.right() + 1 - x);
                row.at(i).first->setGeometry(QRect(x, y, std::max(0, width), rowHeight));
                x += width + across;
            }
        }
        y += rowHeight + down;
        ++arrangement.rows;
        row.clear();
        rowWidth = 0;
    };
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const int width = item->sizeHint().width();
        // An item wider than the whole area still gets a row, which it has to itself.
        if (!row.isEmpty() && rowWidth + across + width > area.width())
            finishRow();
        rowWidth += (row.isEmpty() ? 0 : across) + width;
        row.append({item, width});
    }
    // The loop closes a row only when another item overflows it, so the last one is still open
    // here.
    finishRow();
    // Each finished row moved y on by a spacing, and the last is taken back: rows of 20 and 30
    // with spacing 6 use 62 - 6 = 56.
    const int used = arrangement.rows > 0 ? y - down - area.top() : 0;
    const QMargins margins = contentsMargins();
    arrangement.height = used + margins.top() + margins.bottom();
    return arrangement;
}

int FlowLayout::horizontalSpacing() const
{
    const int spacing = this->spacing();
    // A spacing of 0 or more serves both directions; only a negative one leads to the style's
    // separate metrics, or to 6 without a parent widget.
    if (spacing >= 0)
        return spacing;
    const QWidget* owner = parentWidget();
    return owner ? owner->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, owner) : 6;
}

int FlowLayout::verticalSpacing() const
{
    const int spacing = this->spacing();
    if (spacing >= 0)
        return spacing;
    const QWidget* owner = parentWidget();
    return owner ? owner->style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing, nullptr, owner) : 6;
}
