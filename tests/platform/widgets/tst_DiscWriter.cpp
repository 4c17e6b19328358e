// Ovals written straight into an image's pixels must be the ones Qt paints: each table row fills many
// ovals at pseudo-random sub-pixel places (over each other and across the image's edges) both with
// QPainter and with DiscWriter, and the two pictures must be equal pixel for pixel.
#include "platform/widgets/DiscWriter.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QTest>
#include <cmath>

namespace {

// Both pictures of a comparison start from this same background, so a difference can only come
// from the filling. The constructor leaves the pixels uninitialised; the fill gives them defined
// values.
QImage canvas(QSize size, QImage::Format format)
{
    QImage image(size, format);
    // A translucent background where the format has alpha, so that blending over it counts too.
    image.fill(image.hasAlphaChannel() ? QColor(250, 128, 3, 140) : QColor(Qt::white));
    return image;
}

// Pixels whose colours lie further apart than 1% of the range (ImageMagick's `compare -fuzz 1%`).
int visiblyDifferent(const QImage& a, const QImage& b)
{
    // Both helpers walk the size of `a` and read `b` at the same places, so the two images must
    // have equal sizes.
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const double dr = qRed(p) - qRed(q);
            const double dg = qGreen(p) - qGreen(q);
            const double db = qBlue(p) - qBlue(q);
            const double da = qAlpha(p) - qAlpha(q);
            // The four channel differences count as one distance, and 2.55 is 1% of 255. One
            // channel off by 2 is not counted; two channels off by 2 give sqrt(8) = 2.83 and are.
            if (std::sqrt(dr * dr + dg * dg + db * db + da * da) > 2.55)
                ++count;
        }
    }
    return count;
}

// Scans row by row from the top, so it names the leftmost differing pixel of the topmost differing
// row, as eight hex digits with alpha first. The text calls `a` Qt's and `b` the written one, so
// the order of the arguments matters.
QString firstDifference(const QImage& a, const QImage& b)
{
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("pixel (%1,%2): Qt #%3, written #%4")
                    .arg(x)
                    .arg(y)
                    .arg(a.pixel(x, y), 8, 16, QLatin1Char('0'))
                    .arg(b.pixel(x, y), 8, 16, QLatin1Char('0'));
        }
    }
    return {};
}

} // namespace

class TestDiscWriter : public QObject
{
    Q_OBJECT

private slots:
    void fillsAsQtFills_data();
    void fillsAsQtFills();
    void leavesToQtWhatItCannotWrite_data();
    void leavesToQtWhatItCannotWrite();
    // Qt Test finds a test's table by the `_data` suffix. Forwarding it runs every row of the
    // first table through the threaded test too.
    void fillsOnCoresAsOneAfterAnother_data() { fillsAsQtFills_data(); }
    void fillsOnCoresAsOneAfterAnother();
};

// Sizes are in units before scaling, the clip in device pixels: a 5 by 5 mark at 1.5 times covers
// 7.5 device pixels each way.
void TestDiscWriter::fillsAsQtFills_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<QColor>("color");
    // In device pixels; empty for the whole image.
    QTest::addColumn<QRect>("clip");

    const QRect none;
    const QSizeF mark(5, 5);
    const QImage::Format rgb = QImage::Format_RGB32;
    const QImage::Format premultiplied = QImage::Format_ARGB32_Premultiplied;
    QTest::newRow("marks on screen") << 1.0 << rgb << mark << QColor(Qt::black) << none;
    QTest::newRow("marks for export") << 2.0 << rgb << mark << QColor(Qt::black) << none;
    QTest::newRow("marks at 1.5 times") << 1.5 << rgb << mark << QColor(Qt::black) << none;
    QTest::newRow("marks at 1.25 times, coloured")
        << 1.25 << premultiplied << mark << QColor(30, 60, 200) << none;
    QTest::newRow("translucent discs over each other")
        << 2.0 << premultiplied << QSizeF(20, 20) << QColor(140, 115, 212, 169) << none;
    // Flattened more finely than at 1x: the scale sets how closely Qt follows the curves.
    QTest::newRow("discs for export") << 2.0 << rgb << QSizeF(10, 10) << QColor(Qt::black) << none;
    QTest::newRow("translucent ellipses on a picture without alpha")
        << 1.0 << rgb << QSizeF(9.3, 4.1) << QColor(200, 10, 10, 77) << none;
    QTest::newRow("ellipses taller than wide")
        << 2.0 << premultiplied << QSizeF(2.5, 7) << QColor(Qt::darkGreen) << none;
    // About a third of a pixel in area, so every touched pixel is only partly covered.
    QTest::newRow("smaller than a pixel") << 1.0 << rgb << QSizeF(0.7, 0.6) << QColor(Qt::black) << none;
    // Wider and taller than the 48 by 40 picture, so no disc fits inside it.
    QTest::newRow("large discs") << 1.0 << premultiplied << QSizeF(61, 61) << QColor(10, 200, 10, 180)
                                 << none;
    QTest::newRow("clipped to a rectangle")
        << 2.0 << rgb << mark << QColor(Qt::black) << QRect(13, 7, 51, 40);
    QTest::newRow("translucent, clipped")
        << 1.0 << premultiplied << QSizeF(8, 8) << QColor(90, 0, 90, 128) << QRect(5, 9, 20, 17);
}

void TestDiscWriter::fillsAsQtFills()
{
    QFETCH(double, scale);
    QFETCH(QImage::Format, format);
    QFETCH(QSizeF, size);
    QFETCH(QColor, color);
    QFETCH(QRect, clip);

    // The scales in the table all give whole sizes, such as 60 by 50 at 1.25, so nothing is
    // rounded here.
    const QSize pixels = (QSizeF(48, 40) * scale).toSize();
    QImage expected = canvas(pixels, format);
    QImage written = canvas(pixels, format);
    const QRect area = clip.isEmpty() ? written.rect() : clip;

    // A fixed seed gives the same ovals on each run, so a failure can be repeated. The threaded
    // test draws the same ovals by using the same seed and taking x before y.
    QRandomGenerator random(20261219);
    QList<QRectF> ovals;
    for (int i = 0; i < 300; ++i) {
        // Centres up to an oval's size beyond every edge.
        const double x = random.generateDouble() * (48 + 2 * size.width()) - size.width();
        const double y = random.generateDouble() * (40 + 2 * size.height()) - size.height();
        ovals.append(QRectF(QPointF(x - size.width() / 2, y - size.height() / 2), size));
    }
    {
        QPainter painter(&expected);
        // Set before scaling, because the clip is in device pixels; after scale(2, 2) it would
        // land at twice its place and size.
        painter.setClipRect(area);
        painter.scale(scale, scale);
        painter.setRenderHint(QPainter::Antialiasing);
        // Without this the default pen would add an outline that DiscWriter is not asked for.
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        for (const QRectF& oval : std::as_const(ovals))
            painter.drawEllipse(oval);
    }
    DiscWriter writer;
    const QTransform toDevice = QTransform::fromScale(scale, scale);
    // Some ovals miss the picture altogether: a mark 5 wide centred at x = -4 ends at -1.5. fill()
    // must report success for those as well.
    for (const QRectF& oval : std::as_const(ovals))
        QVERIFY(writer.fill(written, area, toDevice, oval, color));

    // The tolerant count comes first, so a failure here means a visible difference. When only the
    // exact check below fails, the deviation is slight.
    QCOMPARE(visiblyDifferent(expected, written), 0);
    QVERIFY2(expected == written, qPrintable(firstDifference(expected, written)));
}

void TestDiscWriter::leavesToQtWhatItCannotWrite_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<QTransform>("toDevice");
    QTest::addColumn<QRectF>("oval");

    const QRectF mark(10, 10, 5, 5);
    QTest::newRow("rotated") << QImage::Format_RGB32 << QTransform().rotate(30) << mark;
    QTest::newRow("sheared") << QImage::Format_RGB32 << QTransform().shear(0.2, 0) << mark;
    // The third value makes the divisor 1 + 0.001 * x, which differs across the oval: 1.01 at x =
    // 10, 1.015 at x = 15.
    QTest::newRow("in perspective") << QImage::Format_RGB32 << QTransform(1, 0, 0.001, 0, 1, 0, 0, 0, 1)
                                    << mark;
    QTest::newRow("alpha not premultiplied") << QImage::Format_ARGB32 << QTransform() << mark;
    QTest::newRow("24-bit picture") << QImage::Format_RGB888 << QTransform() << mark;
    // 600 device pixels across and covering the whole picture, so its size and not its place is
    // the reason to refuse.
    QTest::newRow("larger than a few hundred pixels")
        << QImage::Format_RGB32 << QTransform::fromScale(2, 2) << QRectF(-100, -100, 300, 300);
    QTest::newRow("far off the device") << QImage::Format_RGB32 << QTransform() << QRectF(1e8, 10, 5, 5);
    QTest::newRow("not a number") << QImage::Format_RGB32 << QTransform() << QRectF(qQNaN(), 10, 5, 5);
}

void TestDiscWriter::leavesToQtWhatItCannotWrite()
{
    QFETCH(QImage::Format, format);
    QFETCH(QTransform, toDevice);
    QFETCH(QRectF, oval);

    QImage image(40, 40, format);
    image.fill(Qt::white);
    const QImage before = image;
    DiscWriter writer;
    // A refusal must leave the pixels alone; a partly written oval would be blended twice once Qt
    // painted it.
    QVERIFY(!writer.fill(image, image.rect(), toDevice, oval, Qt::black));
    QCOMPARE(image, before);
}

void TestDiscWriter::fillsOnCoresAsOneAfterAnother()
{
    // The same ovals written by threads, each into its own columns, must give the pixels of one writer
    // filling them in order, also where each has its own clip (a graph clips some marks to its series area).
    QFETCH(double, scale);
    QFETCH(QImage::Format, format);
    QFETCH(QSizeF, size);
    QFETCH(QColor, color);
    QFETCH(QRect, clip);

    const QSize pixels = (QSizeF(48, 40) * scale).toSize();
    const QImage blank = canvas(pixels, format);
    const QRect area = clip.isEmpty() ? blank.rect() : clip;
    const QTransform toDevice = QTransform::fromScale(scale, scale);
    // For a 48 by 40 area the second clip keeps columns 3 to 40 and rows 2 to 35. The empty one is
    // passed on as it is, not widened to the whole picture like the table's. The last keeps at
    // most the 17 leftmost columns; 999 is taller than any picture here.
    const QList<QRect> clips{area, area.adjusted(3, 2, -7, -4), QRect(),
                             area.intersected(QRect(0, 0, 17, 999))};
    QRandomGenerator random(20261219);
    QImage expected = blank;
    DiscWriter writer;
    QList<DiscWriter::Mark> marks;
    for (int i = 0; i < 300; ++i) {
        const double x = random.generateDouble() * (48 + 2 * size.width()) - size.width();
        const double y = random.generateDouble() * (40 + 2 * size.height()) - size.height();
        // Every ninth mark is translucent in another colour, so marks blended in the wrong order
        // would show. The clip index runs 0, 1, 2, 3, 0 and repeats, and the translucent marks
        // meet all four clips.
        const DiscWriter::Mark mark{QRectF(QPointF(x - size.width() / 2, y - size.height() / 2), size),
                                    i % 9 == 4 ? QColor(20, 140, 90, 200) : color, clips.at(i % 5 % 4),
                                    toDevice};
        // writes() is not given the clip, so it must accept marks whose clip is empty too.
        QVERIFY(writer.writes(expected, mark.toDevice, mark.oval, mark.color));
        QVERIFY(writer.fill(expected, mark.clip, mark.toDevice, mark.oval, mark.color));
        marks.append(mark);
    }
    // Guards against a comparison of two untouched pictures, which would pass without proving
    // anything.
    QVERIFY(expected != blank);
    // 1000 is more than the columns of any picture here (96 at most); the call must still split
    // and give the same pixels.
    for (const int pieces : {2, 3, 7, 1000}) {
        QImage written = blank;
        // Gives `written` its own pixels before threads write to them, and keeps `blank` unchanged
        // for the next round.
        written.detach();
        // The counter is shared by all fills, so only its growth is checked: one per call, however
        // many pieces.
        const int before = DiscWriter::fillsSplit();
        DiscWriter::setPiecesPerFill(pieces);
        const bool split = DiscWriter::fillOnCores(written, marks);
        // The setting is static and outlives this call. It is put back before the checks, since a
        // failing QVERIFY returns at once and would leave it set for later tests.
        DiscWriter::setPiecesPerFill(0);
        QVERIFY(split);
        QCOMPARE(DiscWriter::fillsSplit(), before + 1);
        QVERIFY2(
            expected == written,
            qPrintable(QStringLiteral("%1 pieces: %2").arg(pieces).arg(firstDifference(expected, written))));
    }
    // Asked for one piece, nothing is split and nothing written.
    QImage untouched = blank;
    untouched.detach();
    DiscWriter::setPiecesPerFill(1);
    QVERIFY(!DiscWriter::fillOnCores(untouched, marks));
    DiscWriter::setPiecesPerFill(0);
    QCOMPARE(untouched, blank);
}

QTEST_MAIN(TestDiscWriter)
#include "tst_DiscWriter.moc"
