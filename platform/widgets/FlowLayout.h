#pragma once

#include <QLayout>
#include <QList>

// Lays its items out left to right and starts a new row where the next item would not fit, so that a
// row of fields or buttons can be narrower than its items side by side. Its height follows its width
// (heightForWidth). It is at least as wide as its widest item; with a row limit, at least as wide as the
// items need in that many rows, and as tall as those rows, so that a window's minimum size holds the
// rows the layout may need. Owns its items.
class FlowLayout : public QLayout
{
public:
    enum class RowFill
    {
        // Each item as wide as it asks; the row ends where its items end.
        Natural,
        // The items of a row share its whole width, each widened by the same amount.
        Justify,
    };

    explicit FlowLayout(QWidget* parent = nullptr);
    ~FlowLayout() override;
    FlowLayout(const FlowLayout&) = delete;
    FlowLayout& operator=(const FlowLayout&) = delete;

    void setRowFill(RowFill fill);
    // 0 (the default): no limit; the minimum width is that of the widest item.
    void setMaximumRows(int rows);
    // The number of rows at the given width of the layout's rectangle (margins included).
    int rowCountForWidth(int width) const;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;
    void invalidate() override;

private:
    struct Arrangement
    {
        int rows = 0;
        int height = 0;
    };
    // Places the items in rect when apply is set; the rows and the height used either way.
    Arrangement arrange(const QRect& rect, bool apply) const;
    int horizontalSpacing() const;
    int verticalSpacing() const;

    QList<QLayoutItem*> m_items;
    RowFill m_fill = RowFill::Natural;
    int m_maximumRows = 0;
    // heightForWidth is asked for the same width many times during one layout pass.
    mutable int m_cachedWidth = -1;
    mutable int m_cachedHeight = -1;
};
