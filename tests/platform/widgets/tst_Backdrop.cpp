// The colour a widget stands on: what its window, parents and the siblings below it show at its place,
// given only when that is one opaque colour. A probe that paints nothing shows in the window exactly what
// is behind it, so the window's own picture there is what the answer must agree with, at device pixel
// ratio 1 and 2.
#include "platform/widgets/Backdrop.h"

#include <QLinearGradient>
#include <QMainWindow>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A parent that paints itself: a gradient, or a line through the probe's place.
class Painted : public QWidget
{
public:
    QString what;
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (what == QLatin1String("gradient")) {
            QLinearGradient gradient(0, 0, width(), 0);
            gradient.setColorAt(0, Qt::yellow);
            gradient.setColorAt(1, Qt::cyan);
            painter.fillRect(rect(), gradient);
        } else if (what == QLatin1String("line")) {
            painter.fillRect(rect(), QColor(200, 210, 220));
            painter.setPen(QPen(Qt::darkGray, 1));
            painter.drawLine(QPointF(0, 60.5), QPointF(width(), 60.5));
        } else if (what == QLatin1String("translucent")) {
            // Over the window's background: a colour of its own, though it has alpha.
            painter.fillRect(rect(), QColor(255, 0, 0, 128));
        }
    }
};

// The probe's place in the window's own picture: one colour or none.
std::optional<QColor> shownAt(QWidget& window, const QWidget& probe)
{
    const QImage image = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const qreal ratio = window.devicePixelRatioF();
    const QRect place(probe.mapTo(&window, QPoint()) * ratio, probe.size() * ratio);
    const QRgb first = image.pixel(place.topLeft());
    for (int y = place.top(); y <= place.bottom(); ++y) {
        for (int x = place.left(); x <= place.right(); ++x) {
            if (image.pixel(x, y) != first)
                return std::nullopt;
        }
    }
    return QColor::fromRgba(first);
}

} // namespace

class tst_Backdrop : public QObject
{
    Q_OBJECT

private slots:
    void colourBehind_data();
    void colourBehind();
    void noneForAWindowOrNoSize();
};

void tst_Backdrop::colourBehind_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("uniform");

    QTest::newRow("the window's background") << "window" << true;
    QTest::newRow("a parent filling its background") << "autofill" << true;
    QTest::newRow("a tab's pane") << "tabs" << true;
    QTest::newRow("a parent's gradient") << "gradient" << false;
    QTest::newRow("a parent's line through the place") << "line" << false;
    QTest::newRow("a translucent parent over the window") << "translucent" << true;
    QTest::newRow("a sibling below reaching into the place") << "sibling" << false;
    QTest::newRow("a sibling below beside the place") << "apart" << true;
}

void tst_Backdrop::colourBehind()
{
    QFETCH(QString, setting);
    QFETCH(bool, uniform);

    QMainWindow window;
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(230, 225, 215));
    window.setPalette(palette);
    auto* central = new Painted(&window);
    window.setCentralWidget(central);
    QWidget* parent = central;
    if (setting == QLatin1String("tabs")) {
        auto* layout = new QVBoxLayout(central);
        auto* tabs = new QTabWidget(central);
        layout->addWidget(tabs);
        parent = new QWidget;
        tabs->addTab(parent, QStringLiteral("Page"));
    } else if (setting == QLatin1String("autofill")) {
        QPalette own = central->palette();
        own.setColor(QPalette::Window, QColor(40, 80, 160));
        central->setPalette(own);
        central->setAutoFillBackground(true);
    } else {
        central->what = setting;
    }
    if (setting == QLatin1String("sibling") || setting == QLatin1String("apart")) {
        auto* sibling = new Painted(parent);
        sibling->what = QStringLiteral("gradient");
        sibling->setGeometry(setting == QLatin1String("sibling") ? QRect(60, 60, 40, 40)
                                                                 : QRect(0, 0, 20, 20));
    }
    auto* probe = new QWidget(parent);
    probe->setGeometry(50, 50, 120, 90);
    window.resize(400, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const std::optional<QColor> shown = shownAt(window, *probe);
    QCOMPARE(shown.has_value(), uniform);
    const std::optional<QColor> backdrop = uniformBackdrop(*probe);
    QCOMPARE(backdrop.has_value(), uniform);
    if (uniform) {
        QCOMPARE(backdrop->rgba(), shown->rgba());
        // Filled with it, the probe shows what it showed.
        const QImage before = window.grab().toImage();
        QPalette filled = probe->palette();
        filled.setColor(QPalette::Window, *backdrop);
        probe->setPalette(filled);
        probe->setAutoFillBackground(true);
        QCOMPARE(window.grab().toImage(), before);
    }
}

void tst_Backdrop::noneForAWindowOrNoSize()
{
    QWidget window;
    auto* child = new QWidget(&window);
    child->setGeometry(10, 10, 0, 30);
    window.resize(100, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!uniformBackdrop(window));
    QVERIFY(!uniformBackdrop(*child));
    child->resize(30, 30);
    QVERIFY(uniformBackdrop(*child));
}

QTEST_MAIN(tst_Backdrop)
#include "tst_Backdrop.moc"
