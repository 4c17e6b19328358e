// The flow layout: where rows break, how a row shares its width, the height for a width, hidden items,
// and the minimum size with and without a row limit.
#include "platform/widgets/FlowLayout.h"

#include <QTest>
#include <QWidget>

namespace {

// A widget that asks for a fixed size.
class Box : public QWidget
{
public:
    Box(QSize hint, QWidget* parent) : QWidget(parent), m_hint(hint) {}
    QSize sizeHint() const override { return m_hint; }

private:
    QSize m_hint;
};

} // namespace

class tst_FlowLayout : public QObject
{
    Q_OBJECT

private slots:
    void arrangement_data();
    void arrangement();
    void minimumSize_data();
    void minimumSize();
};

using Rects = QList<QRect>;
using Sizes = QList<QSize>;

void tst_FlowLayout::arrangement_data()
{
    QTest::addColumn<Sizes>("items");
    QTest::addColumn<int>("hidden");
    QTest::addColumn<bool>("justify");
    QTest::addColumn<int>("width");
    QTest::addColumn<Rects>("rects");
    QTest::addColumn<int>("height");

    const Sizes three(3, QSize(100, 20));
    QTest::newRow("one row") << three << -1 << false << 320
                             << Rects{{0, 0, 100, 20}, {110, 0, 100, 20}, {220, 0, 100, 20}} << 20;
    QTest::newRow("breaks before what does not fit")
        << three << -1 << false << 319 << Rects{{0, 0, 100, 20}, {110, 0, 100, 20}, {0, 30, 100, 20}} << 50;
    QTest::newRow("narrower than an item")
        << three << -1 << false << 60 << Rects{{0, 0, 60, 20}, {0, 30, 60, 20}, {0, 60, 60, 20}} << 80;
    // The spare 90 pixels in equal parts; a row of its own takes the whole width.
    QTest::newRow("justified") << three << -1 << true << 300
                               << Rects{{0, 0, 145, 20}, {155, 0, 145, 20}, {0, 30, 300, 20}} << 50;
    QTest::newRow("justified, spare not divisible")
        << three << -1 << true << 321 << Rects{{0, 0, 101, 20}, {111, 0, 100, 20}, {221, 0, 100, 20}} << 20;
    // A row is as tall as its tallest item; the items are placed in the row's full height.
    QTest::newRow("rows of different heights")
        << Sizes{{100, 20}, {100, 40}, {100, 10}} << -1 << false << 250
        << Rects{{0, 0, 100, 40}, {110, 0, 100, 40}, {0, 50, 100, 10}} << 60;
    QTest::newRow("a hidden item takes no room")
        << three << 1 << false << 250 << Rects{{0, 0, 100, 20}, {}, {110, 0, 100, 20}} << 20;
}

void tst_FlowLayout::arrangement()
{
    QFETCH(Sizes, items);
    QFETCH(int, hidden);
    QFETCH(bool, justify);
    QFETCH(int, width);
    QFETCH(Rects, rects);
    QFETCH(int, height);

    QWidget owner;
    auto* flow = new FlowLayout(&owner);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setSpacing(10);
    flow->setRowFill(justify ? FlowLayout::RowFill::Justify : FlowLayout::RowFill::Natural);
    QList<Box*> boxes;
    for (const QSize& size : items) {
        boxes << new Box(size, &owner);
        flow->addWidget(boxes.last());
    }
    if (hidden >= 0)
        boxes.at(hidden)->hide();
    QVERIFY(flow->hasHeightForWidth());
    QCOMPARE(flow->heightForWidth(width), height);
    flow->setGeometry(QRect(0, 0, width, height));
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        if (i != hidden)
            QCOMPARE(boxes.at(i)->geometry(), rects.at(i));
    }
}

void tst_FlowLayout::minimumSize_data()
{
    QTest::addColumn<Sizes>("items");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QSize>("minimum");

    const Sizes four{{100, 20}, {60, 20}, {100, 20}, {60, 20}};
    // Without a limit the widest item decides, and the height is that of one item per row.
    QTest::newRow("no limit") << four << 0 << QSize(100 + 8, 4 * 20 + 3 * 10 + 8);
    QTest::newRow("two rows") << four << 2 << QSize(170 + 8, 2 * 20 + 10 + 8);
    QTest::newRow("three rows") << four << 3 << QSize(170 + 8, 2 * 20 + 10 + 8);
    QTest::newRow("one row") << four << 1 << QSize(350 + 8, 20 + 8);
    QTest::newRow("more rows than items") << four << 9 << QSize(100 + 8, 4 * 20 + 3 * 10 + 8);
}

void tst_FlowLayout::minimumSize()
{
    QFETCH(Sizes, items);
    QFETCH(int, rows);
    QFETCH(QSize, minimum);

    QWidget owner;
    auto* flow = new FlowLayout(&owner);
    // Margins count in every size.
    flow->setContentsMargins(4, 4, 4, 4);
    flow->setSpacing(10);
    flow->setMaximumRows(rows);
    for (const QSize& size : items)
        flow->addWidget(new Box(size, &owner));
    QCOMPARE(flow->minimumSize(), minimum);
    if (rows > 0)
        QVERIFY(flow->rowCountForWidth(minimum.width()) <= rows);
    // One pixel narrower needs another row (or is narrower than the widest item).
    QVERIFY(flow->rowCountForWidth(minimum.width() - 1) > flow->rowCountForWidth(minimum.width()) ||
            minimum.width() - 1 < 100 + 8);
    // A window holding the layout cannot be made smaller than that.
    owner.show();
    QCOMPARE(owner.minimumSizeHint(), minimum);
}

QTEST_MAIN(tst_FlowLayout)
#include "tst_FlowLayout.moc"
