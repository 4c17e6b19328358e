/*
 * Checks text layout, fitting and drawing against font metrics, painted pixels and recorded
 * drawing operations. Qt Test calls initTestCase first, which fixes the application font and the
 * 12-unit font that the layout and fitting tests share. Each slot ending in _data fills a table,
 * and the slot of the same name without the suffix runs once per row. The line counts in the
 * fitting rows are fixed numbers that hold for the chosen font.
 */
#include "DrawingTestSupport.h"
#include "platform/widgets/DrawingContext.h"
#include "platform/widgets/RecordingDrawingContext.h"
#include "platform/widgets/StringDrawing.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QRegularExpression>
#include <QtTest>
#include <cmath>

using namespace DrawingTestSupport;

// Text drawn the way Cocoa draws a string at a point in a flipped view.
class TestStringDrawing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void tabStopsEvery28Units_data();
    void tabStopsEvery28Units();
    void lineBreaks_data();
    void lineBreaks();
    void pointIsTopLeftOfFirstLineBox_data();
    void pointIsTopLeftOfFirstLineBox();
    void labelFontIsSizedInViewUnits();
    void attributesDefaultToBlackSystemFont();
    void fittedTextStaysInsideItsRectangle_data();
    void fittedTextStaysInsideItsRectangle();
    void cutLineKeepsAllThatFits_data();
    void cutLineKeepsAllThatFits();
    void measuringFollowsTextAndFont_data();
    void measuringFollowsTextAndFont();

private:
    QFont m_font;
};

void TestStringDrawing::initTestCase()
{
    // Set before the label font is made, because labelFontOfSize takes its family from the
    // application font.
    QGuiApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
    m_font = Font::labelFontOfSize(12);
    // QFontInfo reports the font really matched, not the one asked for. Without DejaVu Sans the
    // run stops here, before rows whose line counts depend on its letter widths.
    QCOMPARE(QFontInfo(m_font).family(), QStringLiteral("DejaVu Sans"));
}

void TestStringDrawing::tabStopsEvery28Units_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("before"); // text whose width decides the tab stop, empty for none
    QTest::addColumn<int>("tabsBefore");

    QTest::newRow("leading tab") << QStringLiteral("\tX") << 1 << QString() << 1;
    QTest::newRow("after a short label") << QStringLiteral("ab\tX") << 3 << QStringLiteral("ab") << 0;
    QTest::newRow("second tab") << QStringLiteral("ab\tc\tX") << 5 << QString() << 2;
    QTest::newRow("label wider than one stop")
        << QStringLiteral("Brasfield score\tX") << 16 << QStringLiteral("Brasfield score") << 0;
    // The index counts through the whole text: 16 letters, the break and the tab put X at 18. Its
    // position is measured from its own line's left edge, so one tab gives 28.
    QTest::newRow("tabs restart on the next line")
        << QStringLiteral("abcdefghijklmnop\r\tX") << 18 << QString() << 1;
}

// With `before` empty the expected stop is plain counting: two tabs give 56. Otherwise it comes
// from the width: 100 gives floor(100 / 28) + 1 = 4 and so 112, and a width of exactly 56 moves on
// to 84, since the stop must lie beyond the text.
void TestStringDrawing::tabStopsEvery28Units()
{
    QFETCH(QString, text);
    QFETCH(int, index);
    QFETCH(QString, before);
    QFETCH(int, tabsBefore);
    const TextBlockLayout layout(text, m_font);
    // The stop after `before` is the first multiple of 28 beyond its width; otherwise count stops.
    const double expected =
        before.isEmpty() ? 28.0 * tabsBefore
                         : 28.0 * (std::floor(QFontMetricsF(m_font).horizontalAdvance(before) / 28.0) + 1);
    QCOMPARE(layout.xForCharacter(index), expected);
}

void TestStringDrawing::lineBreaks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("carriage return") << QStringLiteral("Notes:\rcough") << QStringList{"Notes:", "cough"};
    QTest::newRow("line feed") << QStringLiteral("a\nb") << QStringList{"a", "b"};
    QTest::newRow("CR LF is one break") << QStringLiteral("a\r\nb") << QStringList{"a", "b"};
    QTest::newRow("empty line between") << QStringLiteral("a\r\rb") << QStringList{"a", "", "b"};
    QTest::newRow("trailing break") << QStringLiteral("a\r") << QStringList{"a", ""};
    QTest::newRow("one line") << QStringLiteral("a\tb") << QStringList{"a\tb"};
}

void TestStringDrawing::lineBreaks()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    const TextBlockLayout layout(text, m_font);
    // Line starts and lengths are offsets into the normalized text, so slicing the row's own text
    // with them could go wrong where a break changes length, as CR LF may.
    const QString laidOut = TextBlockLayout::normalizedText(text);
    QCOMPARE(layout.lineCount(), lines.size());
    const double lineHeight = layout.lineRect(0).height();
    QVERIFY(lineHeight >= QFontMetricsF(m_font).height());
    for (int i = 0; i < lines.size(); ++i) {
        QString line = laidOut.mid(layout.lineTextStart(i), layout.lineTextLength(i));
        // A line's range may include the separator that ends it, which the expected strings leave
        // out.
        line.remove(QChar::LineSeparator);
        QCOMPARE(line, lines.at(i));
        // Lines stack without gaps and share the first line's height: in "a\r\rb" the line at
        // index 2 starts at twice that height, although the one before it is empty.
        QCOMPARE(layout.lineRect(i).top(), i * lineHeight);
        QCOMPARE(layout.lineRect(i).left(), 0.0);
    }
    QCOMPARE(layout.size().height(), lines.size() * lineHeight);
}

void TestStringDrawing::pointIsTopLeftOfFirstLineBox_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("inkLeft");   // where the ink starts, relative to the point
    QTest::addColumn<int>("inkLineIndex"); // the line that holds all the ink
    QTest::newRow("plain") << QStringLiteral("H") << 0.0 << 0;
    QTest::newRow("after a tab") << QStringLiteral("\tH") << 28.0 << 0;
    QTest::newRow("second line") << QStringLiteral("\rH") << 0.0 << 1;
}

void TestStringDrawing::pointIsTopLeftOfFirstLineBox()
{
    QFETCH(QString, text);
    QFETCH(double, inkLeft);
    QFETCH(int, inkLineIndex);
    const QPointF point(20, 30);
    const QFont font = Font::labelFontOfSize(20);
    QImage image = whiteImage(120, 120);
    {
        QPainter painter(&image);
        PainterContextGuard guard(painter);
        drawAtPoint(text, point, {font, Color::blackColor()});
    }
    // Guard and painter have been destroyed by here, in that order, so painting has ended before
    // the pixels are read.
    const QRect ink = inkBounds(image);
    QVERIFY(!ink.isEmpty());
    const QFontMetricsF metrics(font);
    const double lineTop = point.y() + inkLineIndex * TextBlockLayout(text, font).lineRect(0).height();
    // The capital's top lies below the line box's top by about ascent minus cap height; drawn at the
    // baseline instead, all of its ink would lie above the point.
    QVERIFY2(ink.top() >= lineTop && ink.top() <= lineTop + metrics.ascent() - metrics.capHeight() + 2,
             qPrintable(QStringLiteral("ink top %1, line top %2").arg(ink.top()).arg(lineTop)));
    // H has no descender, so its ink ends at the baseline, one ascent below the line's top, give
    // or take a pixel.
    QVERIFY(ink.bottom() <= lineTop + metrics.ascent() + 1);
    // The slack of 4 leaves room for the blank strip a font puts before a letter. After a tab the
    // ink must start between 20 + 28 = 48 and 52.
    QVERIFY2(ink.left() >= point.x() + inkLeft && ink.left() <= point.x() + inkLeft + 4,
             qPrintable(QStringLiteral("ink left %1").arg(ink.left())));
}

void TestStringDrawing::labelFontIsSizedInViewUnits()
{
    const QFont font = Font::labelFontOfSize(9);
    // QFont::pixelSize() returns -1 for a font sized in points, so this also proves the size was
    // set in pixels.
    QCOMPARE(font.pixelSize(), 9);
    QCOMPARE(font.family(), QGuiApplication::font().family());
    // Size 0 is the default size, never a font Qt refuses.
    QCOMPARE(Font::labelFontOfSize(0).pixelSize(), 12);
    QCOMPARE(Font::labelFontOfSize(-3).pixelSize(), 12);
}

void TestStringDrawing::attributesDefaultToBlackSystemFont()
{
    const TextAttributes none;
    QCOMPARE(none.resolvedColor(), Color::blackColor());
    QCOMPARE(none.resolvedFont().pixelSize(), 12);
    const TextAttributes given{Font::labelFontOfSize(9), Color::redColor()};
    QCOMPARE(given.resolvedColor(), Color::redColor());
    QCOMPARE(given.resolvedFont().pixelSize(), 9);
    const TextBlockLayout twoLines(QStringLiteral("a\rb"), Font::labelFontOfSize(9));
    QCOMPARE(sizeWithAttributes(QStringLiteral("a\rb"), given), twoLines.size());
}

void TestStringDrawing::fittedTextStaysInsideItsRectangle_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<int>("lines");     // lines drawn, 0 for nothing
    QTest::addColumn<bool>("ellipsis"); // whether it ends in "…"

    const QString words = QStringLiteral("Right upper lobe consolidation, improving since the last film");
    const QString word = QString(120, u'x');
    QTest::newRow("fits: drawn as it stands")
        << QStringLiteral("Notes:\rclear\tlungs") << QSizeF(200, 40) << 2 << false;
    QTest::newRow("wraps at the spaces") << words << QSizeF(120, 100) << 4 << false;
    // Rows with heights 30, 16 and 5 expect two, one and no lines, which fits a line height above
    // 10 and no more than 15.
    QTest::newRow("too long for the height") << words << QSizeF(120, 30) << 2 << true;
    QTest::newRow("one line") << words << QSizeF(120, 16) << 1 << true;
    // Nine lines for 120 equal letters means 14 to a line: eight full lines take 112 and the last
    // holds the remaining 8.
    QTest::newRow("a word wider than the width is broken") << word << QSizeF(100, 200) << 9 << false;
    QTest::newRow("and cut where the height ends") << word << QSizeF(100, 30) << 2 << true;
    QTest::newRow("line breaks of its own") << QStringLiteral("a\nb\nc\nd") << QSizeF(100, 30) << 2 << true;
    // From here on not even an ellipsis fits, so the result is an empty string rather than a lone
    // "…".
    QTest::newRow("not one line high") << words << QSizeF(120, 5) << 0 << false;
    QTest::newRow("narrower than an ellipsis") << words << QSizeF(2, 100) << 0 << false;
    QTest::newRow("no size") << words << QSizeF(-10, 100) << 0 << false;
}

void TestStringDrawing::fittedTextStaysInsideItsRectangle()
{
    QFETCH(QString, text);
    QFETCH(QSizeF, size);
    QFETCH(int, lines);
    QFETCH(bool, ellipsis);

    const TextAttributes attributes{m_font, {}};
    const QString fitted = fittedText(text, size, attributes);
    const TextBlockLayout layout(fitted, m_font);
    QCOMPARE(fitted.isEmpty() ? 0 : layout.lineCount(), lines);
    QCOMPARE(fitted.endsWith(QChar(0x2026)), ellipsis);
    if (fitted.isEmpty())
        return;
    QVERIFY2(layout.size().width() <= size.width(), qPrintable(fitted));
    QVERIFY2(layout.size().height() <= size.height(), qPrintable(fitted));
    const QSizeF whole = sizeWithAttributes(text, attributes);
    if (whole.width() <= size.width() && whole.height() <= size.height())
        QCOMPARE(fitted, text);
    // Nothing but line breaks and the ellipsis is added, and only the end is left out.
    static const QRegularExpression space(QStringLiteral("\\s+"));
    // Wrapping may trade a space for a line break, so whitespace is dropped from both sides before
    // comparing. For "a\nb\nc\nd" the whole is "abcd", and what is shown must be a shorter
    // beginning of it, because the row expects an ellipsis.
    const QString shown = QString(fitted).remove(QChar(0x2026)).remove(space);
    const QString all = QString(text).remove(space);
    QVERIFY2(all.startsWith(shown), qPrintable(fitted));
    QCOMPARE(shown == all, !ellipsis);

    // Drawn at the rectangle's top-left in one piece.
    RecordingDrawingContext recording;
    {
        DrawingContextScope scope(recording);
        drawInRect(text, QRectF(QPointF(5, 7), size), attributes);
    }
    // Wrapped text is one operation whose string carries the line breaks, not one per line. The
    // count is checked first because first() needs a non-empty list.
    QCOMPARE(recording.operations().size(), 1);
    QCOMPARE(recording.operations().first().text, fitted);
    QCOMPARE(recording.operations().first().point, QPointF(5, 7));
}

void TestStringDrawing::cutLineKeepsAllThatFits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("width");

    // Widths differ strongly from letter to letter, so a cut placed by average width would miss.
    // The 8 characters repeated 20 times give 160, far more than either width holds.
    const QString mixed = QStringLiteral("iWmi.lWW").repeated(20);
    QTest::newRow("narrow and wide letters") << mixed << 100.0;
    QTest::newRow("narrow and wide letters, wider") << mixed << 257.0;
    QTest::newRow("digits") << QString(200, u'8') << 150.0;
    // Two code units each: never cut between them.
    QTest::newRow("surrogate pairs") << QStringLiteral("\U0001D400x").repeated(40) << 120.0;
    QTest::newRow("just the ellipsis") << QString(50, u'W') << 20.0;
}

void TestStringDrawing::cutLineKeepsAllThatFits()
{
    QFETCH(QString, text);
    QFETCH(double, width);

    // One line high (a fallback font's line for the pairs), so what does not fit is cut with an ellipsis.
    const TextAttributes attributes{m_font, {}};
    // Two code units take in a whole surrogate pair; one would measure half a character.
    const double lineHeight = sizeWithAttributes(text.first(2), attributes).height();
    const QString fitted = fittedText(text, QSizeF(width, lineHeight), attributes);
    QVERIFY2(fitted.endsWith(QChar(0x2026)), qPrintable(fitted));
    const QString kept = fitted.chopped(1);
    QVERIFY2(text.startsWith(kept), qPrintable(fitted));
    QVERIFY2(sizeWithAttributes(fitted, attributes).width() <= width, qPrintable(fitted));
    // Ending in a high surrogate would mean the cut split a pair. back() needs a non-empty string,
    // hence the test before it.
    QVERIFY(kept.isEmpty() || !kept.back().isHighSurrogate());
    // One character more (a whole surrogate pair) and it would not fit.
    const qsizetype next = text.at(kept.size()).isHighSurrogate() ? 2 : 1;
    // Together with the width check above, this pins the cut exactly: what is kept fits with the
    // ellipsis, and with the next character it would not.
    const QString longer = text.first(kept.size() + next) + QChar(0x2026);
    QVERIFY2(sizeWithAttributes(longer, attributes).width() > width, qPrintable(longer));
}

void TestStringDrawing::measuringFollowsTextAndFont_data()
{
    QTest::addColumn<QString>("firstText");
    QTest::addColumn<int>("firstSize");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("size");

    // A layout reused on the text alone would give the size for 12 here; the next row does the
    // same for one reused on the font alone.
    QTest::newRow("same text, larger font") << "clear lungs" << 12 << "clear lungs" << 24;
    QTest::newRow("other text, same font") << "clear lungs" << 12 << "clear lungs, cough" << 12;
    QTest::newRow("same text and font") << "clear\rlungs" << 9 << "clear\rlungs" << 9;
}

void TestStringDrawing::measuringFollowsTextAndFont()
{
    QFETCH(QString, firstText);
    QFETCH(int, firstSize);
    QFETCH(QString, text);
    QFETCH(int, size);

    // Measured one after the other, as a legend measures and draws: each as a layout of its own gives it.
    const QFont firstFont = Font::labelFontOfSize(firstSize);
    const QFont font = Font::labelFontOfSize(size);
    QCOMPARE(sizeWithAttributes(firstText, {firstFont, {}}), TextBlockLayout(firstText, firstFont).size());
    QCOMPARE(sizeWithAttributes(text, {font, {}}), TextBlockLayout(text, font).size());
    QCOMPARE(TextBlockLayout::shared(text, font)->size(), TextBlockLayout(text, font).size());
    QCOMPARE(TextBlockLayout::shared(text, font)->lineCount(), TextBlockLayout(text, font).lineCount());
}

QTEST_MAIN(TestStringDrawing)
#include "tst_StringDrawing.moc"
