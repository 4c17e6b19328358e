// Scroll bars drawn in bands: pixel for pixel what the application's style draws in one go, for bars
// shorter and longer than a band, at either end and in the middle, and with the handle pressed (a
// horizontal bar is drawn as it is).
#include "clinic/BandedPaintStyle.h"

#include <QImage>
#include <QScrollBar>
#include <QtTest>

class TestBandedPaintStyle : public QObject
{
    Q_OBJECT

private slots:
    void sameAsTheBaseStyle_data();
    void sameAsTheBaseStyle();
};

void TestBandedPaintStyle::sameAsTheBaseStyle_data()
{
    QTest::addColumn<Qt::Orientation>("orientation");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("value"); // of 0 to 1000
    QTest::addColumn<bool>("pressed");

    constexpr int band = BandedPaintStyle::kBandSize;
    for (const Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal}) {
        const char* name = orientation == Qt::Vertical ? "vertical" : "horizontal";
        for (const int length : {band - 1, band, band + 1, 3 * band + 7, 500}) {
            for (const int value : {0, 500, 1000}) {
                QTest::addRow("%s %d at %d", name, length, value) << orientation << length << value << false;
            }
        }
        QTest::addRow("%s pressed", name) << orientation << 500 << 400 << true;
    }
}

void TestBandedPaintStyle::sameAsTheBaseStyle()
{
    QFETCH(Qt::Orientation, orientation);
    QFETCH(int, length);
    QFETCH(int, value);
    QFETCH(bool, pressed);
    QScrollBar bar(orientation);
    bar.setRange(0, 1000);
    bar.setPageStep(100);
    bar.setValue(value);
    const int thickness = orientation == Qt::Vertical ? bar.sizeHint().width() : bar.sizeHint().height();
    bar.resize(orientation == Qt::Vertical ? QSize(thickness, length) : QSize(length, thickness));
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    if (pressed) {
        // On the handle, which the style then draws sunken.
        const QPoint handle = orientation == Qt::Vertical ? QPoint(thickness / 2, length * 2 / 5 + 20)
                                                          : QPoint(length * 2 / 5 + 20, thickness / 2);
        QTest::mousePress(&bar, Qt::LeftButton, {}, handle);
    }
    const QImage plain = bar.grab().toImage();
    BandedPaintStyle banded;
    bar.setStyle(&banded);
    const QImage inBands = bar.grab().toImage();
    bar.setStyle(nullptr);
    if (pressed)
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, {});
    QVERIFY(!plain.isNull());
    QCOMPARE(inBands, plain);
}

QTEST_MAIN(TestBandedPaintStyle)
#include "tst_BandedPaintStyle.moc"
