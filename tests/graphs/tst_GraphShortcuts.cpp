// On raster output the drawing layer merges equal marks that land on the same device pixel, strokes wide
// lines band by band and writes bars straight into the image's pixels. The picture must not visibly change:
// each graph of a crowded patient is drawn both ways at screen and export scale, written as PNG files, and
// compared with ImageMagick (`compare -fuzz 1% -metric AE`), which must find at most 0.1% of the pixels
// different.
#include "GraphsTestSupport.h"
#include "graphs/BRContributionGraphView.h"
#include "graphs/BRCummulativeGraphView.h"

#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace GraphsTestSupport;

namespace {

QImage drawn(LoomworkGraphView* view, double scale, bool everything)
{
    PainterDrawingContext::setDrawsEverything(everything);
    QImage image((QSizeF(view->size()) * scale).toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(scale, scale);
    view->drawForOutput(painter);
    painter.end();
    PainterDrawingContext::setDrawsEverything(false);
    return image;
}

} // namespace

class TestGraphShortcuts : public QObject
{
    Q_OBJECT

private slots:
    void pictureDoesNotVisiblyChange_data();
    void pictureDoesNotVisiblyChange();
};

void TestGraphShortcuts::pictureDoesNotVisiblyChange_data()
{
    QTest::addColumn<int>("graph");
    QTest::addColumn<int>("examinations");
    QTest::addColumn<int>("current");
    QTest::addColumn<double>("scale");

    QTest::newRow("score, 10,000, screen") << 0 << 10000 << 9999 << 1.0;
    QTest::newRow("score, 10,000, export") << 0 << 10000 << 9999 << 2.0;
    // The highlight disc in the middle of the marks: those after it are painted over it.
    QTest::newRow("score, 10,000, current in the middle") << 0 << 10000 << 5000 << 2.0;
    QTest::newRow("score, 40, screen") << 0 << 40 << 20 << 1.0;
    QTest::newRow("contribution, 10,000, screen") << 1 << 10000 << 5000 << 1.0;
    QTest::newRow("contribution, 10,000, export") << 1 << 10000 << 5000 << 2.0;
    QTest::newRow("contribution, 1,000, screen") << 1 << 1000 << 999 << 1.0;
    QTest::newRow("score, 1,000, export") << 0 << 1000 << 500 << 2.0;
}

void TestGraphShortcuts::pictureDoesNotVisiblyChange()
{
    QFETCH(int, graph);
    QFETCH(int, examinations);
    QFETCH(int, current);
    QFETCH(double, scale);

    const QString compare = QStandardPaths::findExecutable(QStringLiteral("compare"));
    if (compare.isEmpty())
        QSKIP("ImageMagick's compare is not installed");

    Fixture fixture;
    HiliteDocument* document = fixture.newDocument();
    QVERIFY(document);
    setPatient(document, pseudoRandomExams(examinations, 12345u, true), current);
    document->setXAxisForData();
    LoomworkGraphView* view = graph == 0 ? static_cast<LoomworkGraphView*>(document->cummulativeGraphView)
                                         : static_cast<LoomworkGraphView*>(document->componentGraphView);
    view->resize(640, 440);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString everything = folder.filePath(QStringLiteral("everything.png"));
    const QString shortcut = folder.filePath(QStringLiteral("shortcut.png"));
    const QImage reference = drawn(view, scale, true);
    const QImage merged = drawn(view, scale, false);
    QVERIFY(reference.save(everything));
    QVERIFY(merged.save(shortcut));

    QProcess process;
    process.start(compare, {QStringLiteral("-fuzz"), QStringLiteral("1%"), QStringLiteral("-metric"),
                            QStringLiteral("AE"), everything, shortcut, QStringLiteral("null:")});
    QVERIFY(process.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    // 0 for alike, 1 for different; 2 is a failure of compare itself.
    QVERIFY2(process.exitCode() != 2, qPrintable(output));
    bool ok = false;
    const double differing = output.section(u' ', 0, 0).toDouble(&ok);
    QVERIFY2(ok, qPrintable(output));
    const double pixels = static_cast<double>(reference.width()) * reference.height();
    qInfo("%s: %.0f of %.0f pixels differ (%.4f%%)", QTest::currentDataTag(), differing, pixels,
          100.0 * differing / pixels);
    QVERIFY2(differing <= 0.001 * pixels, qPrintable(output));
    QVERIFY2(fixture.errors.isEmpty(), qPrintable(fixture.errors.join(u'\n')));
}

QTEST_MAIN(TestGraphShortcuts)
#include "tst_GraphShortcuts.moc"
