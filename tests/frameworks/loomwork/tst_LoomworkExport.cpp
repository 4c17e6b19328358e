// The toolkit's export and printing of a window page: which views the picture holds and where, safe and
// unused file names, atomic PDF and PNG files that never replace a file unasked, landscape vector pages.
#include "frameworks/loomwork/LoomworkExport.h"
#include "frameworks/loomwork/LoomworkPrintable.h"
#include "platform/widgets/BezierPath.h"
#include "platform/widgets/Color.h"
#include "platform/widgets/Guarded.h"
#include "tests/support/FullFileSystem.h"
#include "tests/support/PdfInspection.h"

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace PdfInspection;

namespace {

// A view that fills its whole rectangle in one colour through the drawing context, on screen and in
// output alike; it can be told to fail.
class SwatchView : public QWidget, public LoomworkPrintable
{
public:
    // The fixed size keeps the layout from stretching the view, so the sizes and pixel positions
    // the tests expect stay exact.
    SwatchView(Color color, QSize size, QWidget* parent = nullptr) : QWidget(parent), m_color(color)
    {
        setFixedSize(size);
    }
    void drawForOutput(QPainter&) override
    {
        // The check stands before any drawing, so a failing view throws without having painted
        // anything itself.
        if (fail)
            throw std::runtime_error("the swatch ran out of ink");
        // The painter argument goes unused: colour and path reach the output through the current
        // drawing context, so whoever calls this must have made that context current first.
        m_color.set();
        BezierPath::bezierPathWithRect(QRectF(QPointF(0, 0), QSizeF(size()))).fill();
    }
    // Set by a test to make the next drawing throw, which stands for a view that breaks in the
    // middle of an export.
    bool fail = false;

private:
    Color m_color;
};

// A PNG file's chunks in file order: type and data.
QList<std::pair<QByteArray, QByteArray>> pngChunks(const QByteArray& png)
{
    QList<std::pair<QByteArray, QByteArray>> chunks;
    // The first chunk follows the 8-byte PNG signature, which is skipped without being checked.
    qsizetype at = 8;
    // A chunk takes 12 bytes besides its data: 4 for the length, 4 for the type and 4 for the
    // checksum. A chunk without data, such as IEND, is therefore exactly 12 bytes long and still
    // passes this test.
    while (at + 12 <= png.size()) {
        const auto length = static_cast<qsizetype>(qFromBigEndian<quint32>(png.constData() + at));
        // A length that runs past the end of the file stops the walk, so a truncated file yields
        // only the chunks that are complete.
        if (at + 12 + length > png.size())
            break;
        // The type starts 4 bytes in and the data 8 bytes in. The checksum after the data is
        // stepped over, not verified.
        chunks.append({png.mid(at + 4, 4), png.mid(at + 8, length)});
        at += 12 + length;
    }
    return chunks;
}

// Two pages: a red 200×100 view beside a blue 100×100 one, with 10 units between them; and an empty page.
struct Window
{
    Window()
    {
        // Wide enough for both views at full size: 5 + 200 + 10 + 100 + 5 = 320 units of the 600.
        tabs.resize(600, 300);
        auto* page = new QWidget;
        auto* layout = new QHBoxLayout(page);
        // The uneven margins put the red view away from the page's corner, so a picture measured
        // from the page instead of from the views would show up in the tests.
        layout->setContentsMargins(5, 7, 5, 5);
        layout->setSpacing(10);
        red = new SwatchView(Color::redColor(), QSize(200, 100));
        blue = new SwatchView(Color::blueColor(), QSize(100, 100));
        layout->addWidget(red, 0, Qt::AlignTop);
        layout->addWidget(blue, 0, Qt::AlignTop);
        // The stretch takes up the spare width. Without it the layout would spread that width
        // between the views, and the gap of 10 that the tests count on would grow.
        layout->addStretch();
        // The ampersand marks a keyboard mnemonic. The file names expected further down read "AB
        // Score", so the export has to drop it.
        tabs.addTab(page, QStringLiteral("&Score"));
        tabs.addTab(new QWidget, QStringLiteral("Empty"));
        // Showing the window runs the layout and makes the views on the current page visible. The
        // picture tests need both: positions come from the geometry, and hidden views are left
        // out.
        tabs.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tabs));
    }
    QTabWidget tabs;
    // The page owns both views and the tab widget owns the page, so these pointers hold as long as
    // the window does.
    SwatchView* red = nullptr;
    SwatchView* blue = nullptr;
};

// Answers for the user and remembers what was asked.
class ScriptedUserInterface : public LoomworkExportUserInterface
{
public:
    // Path given back by the file dialog; empty stands for a user who cancels.
    QString answerPath;
    bool allowReplace = false;
    // PDF file that printing is sent to; empty stands for a cancelled print dialog.
    QString printTo;
    // Stays empty until the export asks for a file name, so a test can also prove that no question
    // was put.
    QString suggested;
    QStringList replaceAsked;

    QString chooseExportFileName(QWidget*, const QString& suggestedPath) override
    {
        suggested = suggestedPath;
        return answerPath;
    }
    bool confirmReplace(QWidget*, const QStringList& fileNames) override
    {
        replaceAsked = fileNames;
        return allowReplace;
    }
    // Turning the printer to a PDF file lets the test read back the page that would otherwise go
    // to paper.
    bool runPrintDialog(QWidget*, QPrinter& printer) override
    {
        if (printTo.isEmpty())
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printTo);
        return true;
    }
    void runPrintPreview(QWidget*, QPrinter& printer, const std::function<void(QPrinter&)>& paint) override
    {
        runPrintDialog(nullptr, printer);
        paint(printer);
    }
};

// Hidden entries are listed too, so a leftover temporary file with a leading dot would break the
// comparison. Sorting by name fixes the order that the expected lists are written in.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

// Each test starts with its own scripted user and an empty list of failures. The failure reporter
// is installed once for the whole run and adds to that list, so an unexpected failure is seen as
// an entry there rather than as a dialog.
class TestLoomworkExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pictureHoldsThePagesPrintableViewsWhereTheyStand();
    void pictureLeavesOutHiddenViewsAndIsEmptyWithoutViews();
    void safeFileNames_data();
    void safeFileNames();
    void numbersANameThatIsTakenByEitherFile();
    void writesLandscapeVectorPdfAndPngAtomically();
    void exportWithoutAskingNeverReplacesAFile();
    void unsavedDocumentExportsIntoDocuments();
    void exportAsksWhereAndAsksBeforeReplacing();
    void cancelledOrRefusedExportWritesNothing();
    void failuresAreReportedWithTheReason();
    void fullDiskIsReportedAndNamesWhatWasWritten_data();
    void fullDiskIsReportedAndNamesWhatWasWritten();
    void droppedPageJobLeavesTheNextPageItsTurn();
    void pdfIsTitledWithTheNameItsFilesClaim_data();
    void pdfIsTitledWithTheNameItsFilesClaim();
    void printsOneLandscapeVectorPage();

private:
    // One entry for each reported failure, the message and its reason joined by a space. Tests
    // check both the count and the text, and the count runs on within one test.
    QStringList m_failures;
    // Not owned: the export holds the object. The pointer is good only between init() and
    // cleanup().
    ScriptedUserInterface* m_ui = nullptr;
};

void TestLoomworkExport::initTestCase()
{
    // This has to come before any standard location is looked up, so that Qt's settings and data
    // paths point to test folders instead of the user's.
    QStandardPaths::setTestModeEnabled(true);
    setFailureReporter([this](QWidget*, const QString& what, const QString& reason) {
        m_failures << what + QLatin1Char(' ') + reason;
    });
}

void TestLoomworkExport::init()
{
    auto ui = std::make_unique<ScriptedUserInterface>();
    // The plain pointer is taken before the move, since the unique pointer is empty afterwards.
    // The tests use it to set answers and read what was asked.
    m_ui = ui.get();
    LoomworkExport::setUserInterface(std::move(ui));
    m_failures.clear();
}

void TestLoomworkExport::cleanup()
{
    LoomworkExport::setUserInterface(nullptr);
    // The export has been told to let go of the object, so the pointer is cleared rather than left
    // dangling.
    m_ui = nullptr;
}

void TestLoomworkExport::pictureHoldsThePagesPrintableViewsWhereTheyStand()
{
    Window window;
    const LoomworkExport::Picture picture = LoomworkExport::pictureOfPage(window.tabs.widget(0));
    // The area the two views cover together, from the red one's corner: 200 + 10 + 100 by 100.
    QCOMPARE(picture.size, QSizeF(310, 100));
    const QImage image = DrawingOutput::renderImage(picture.size, picture.draw);
    // At one pixel per unit, red covers x from 0 to 199, the gap 200 to 209 and blue 210 to 309.
    // The probes sit a pixel or more inside each area, so smoothing at an edge can't upset them.
    QCOMPARE(image.pixelColor(1, 1), QColor(Qt::red));
    QCOMPARE(image.pixelColor(198, 98), QColor(Qt::red));
    // The gap comes out white: the picture holds the views alone, not the background of the page
    // they stand on.
    QCOMPARE(image.pixelColor(205, 50), QColor(Qt::white));
    QCOMPARE(image.pixelColor(211, 1), QColor(Qt::blue));
    QCOMPARE(image.pixelColor(308, 98), QColor(Qt::blue));
}

void TestLoomworkExport::pictureLeavesOutHiddenViewsAndIsEmptyWithoutViews()
{
    Window window;
    window.red->hide();
    const LoomworkExport::Picture picture = LoomworkExport::pictureOfPage(window.tabs.widget(0));
    // With red hidden the area shrinks to blue alone, and blue's corner becomes the origin. Had
    // red still counted, the width would be greater than 100.
    QCOMPARE(picture.size, QSizeF(100, 100));
    const QImage image = DrawingOutput::renderImage(picture.size, picture.draw);
    QCOMPARE(image.pixelColor(50, 50), QColor(Qt::blue));

    // A page without printable views and no page at all give the same empty picture, so callers
    // have a single case to test for.
    QVERIFY(LoomworkExport::pictureOfPage(window.tabs.widget(1)).isEmpty());
    QVERIFY(LoomworkExport::pictureOfPage(nullptr).isEmpty());
}

void TestLoomworkExport::safeFileNames_data()
{
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << "AB123"
                           << "Contribution"
                           << "AB123 Contribution";
    // Leading dots and separators vanish altogether, so nothing of the climb is left in the name.
    QTest::newRow("climbing out") << "../../x"
                                  << "Score"
                                  << "x Score";
    // The leading separator is dropped, while the one inside turns into a hyphen and keeps the two
    // parts apart.
    QTest::newRow("absolute path") << "/etc/passwd"
                                   << "Score"
                                   << "etc-passwd Score";
    QTest::newRow("backslashes") << "..\\..\\win"
                                 << "Score"
                                 << "win Score";
    QTest::newRow("hidden") << ".hidden"
                            << "Score"
                            << "hidden Score";
    // When nothing usable remains, "Untitled" takes the identifier's place, so the label does not
    // stand alone.
    QTest::newRow("only dots") << ".."
                               << "Score"
                               << "Untitled Score";
    QTest::newRow("empty") << ""
                           << "Contribution"
                           << "Untitled Contribution";
    QTest::newRow("blank") << " \t "
                           << "Score"
                           << "Untitled Score";
    QTest::newRow("line break") << "a\nb"
                                << "Score"
                                << "a b Score";
    // The explicit length of 4 is needed: without it the text would end at the NUL and the row
    // would test only "a" and a carriage return. The two control characters together become one
    // space.
    QTest::newRow("carriage return and NUL") << QString::fromUtf8("a\r\0b", 4) << "Score"
                                             << "a b Score";
    // U+202E makes the text after it display from right to left, so "fdp.exe" would be shown as
    // "exe.pdf" and pass for a document. It is replaced with a space.
    QTest::newRow("direction override") << QString::fromUtf8("x\u202Efdp.exe") << "Score"
                                        << "x fdp.exe Score";
    QTest::newRow("dot runs inside") << "a...b"
                                     << "Score"
                                     << "a.b Score";
    // A leading hyphen is dropped because command-line tools could read such a file name as an
    // option.
    QTest::newRow("option-like") << "-rf"
                                 << "Score"
                                 << "rf Score";
    // An empty label must not leave the joining space at the end of the name.
    QTest::newRow("mnemonic-free label") << "AB"
                                         << ""
                                         << "AB";
    QTest::newRow("label with separator") << "AB"
                                          << "a/b"
                                          << "AB a-b";
    // The limit applies to the identifier before the label is added: 500 letters are cut to 120,
    // and " Score" follows in full, which gives 126 bytes.
    QTest::newRow("very long") << QString(500, QLatin1Char('A')) << "Score"
                               << QString(120, QLatin1Char('A')) + QStringLiteral(" Score");
    // Cut on whole characters: 120 bytes of two-byte letters are 60 letters.
    QTest::newRow("very long, not ASCII")
        << QString(300, QChar(0xE9)) << "Score" << QString(60, QChar(0xE9)) + QStringLiteral(" Score");
    // The identifier has 121 bytes, and the cut at 120 leaves 119 letters and the dot. The dot
    // must then go as well, so trimming has to happen after the cut and not only before it.
    QTest::newRow("long, cut leaves a trailing dot") << QString(119, QLatin1Char('A')) + QStringLiteral(".B")
                                                     << "Score" << QString(119, QLatin1Char('A')) + " Score";
}

void TestLoomworkExport::safeFileNames()
{
    QFETCH(QString, identifier);
    QFETCH(QString, label);
    QFETCH(QString, expected);
    const QString name = LoomworkExport::exportBaseName(identifier, label);
    QCOMPARE(name, expected);

    // Whatever the text, the file lands in the folder, visible, under a name of sane length.
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(name + QStringLiteral(".pdf"));
    // A separator left in the name would make this path point into another folder, and the
    // comparison would fail.
    QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(folder.path()).absoluteFilePath());
    QVERIFY(!name.startsWith(QLatin1Char('.')));
    // Counted in UTF-8 bytes, not characters, because common file systems limit a name to 255
    // bytes. The margin leaves ten bytes for what is added to the base name, such as ".pdf".
    QVERIFY(name.toUtf8().size() + 10 < 255);
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    file.close();
    // Creating the file and listing it again proves that the file system took the name exactly as
    // it was given.
    QCOMPARE(filesIn(folder.path()), QStringList{name + QStringLiteral(".pdf")});
}

void TestLoomworkExport::numbersANameThatIsTakenByEitherFile()
{
    QTemporaryDir folder;
    const QDir dir(folder.path());
    QCOMPARE(LoomworkExport::unusedBaseName(folder.path(), QStringLiteral("AB Score")),
             QStringLiteral("AB Score"));
    // The unnamed QFile creates an empty file and closes it at the end of the statement. Only the
    // PNG exists, yet the base name counts as taken, since an export writes both files under one
    // name.
    QFile(dir.filePath(QStringLiteral("AB Score.png"))).open(QIODevice::WriteOnly);
    QCOMPARE(LoomworkExport::unusedBaseName(folder.path(), QStringLiteral("AB Score")),
             QStringLiteral("AB Score 2"));
    QFile(dir.filePath(QStringLiteral("AB Score 2.pdf"))).open(QIODevice::WriteOnly);
    // A dangling link takes its name too: writing there would follow it.
    QVERIFY(
        QFile::link(dir.filePath(QStringLiteral("nowhere")), dir.filePath(QStringLiteral("AB Score 3.pdf"))));
    // "AB Score" is taken by a PNG, 2 by a PDF and 3 by the link, so 4 is the first number with
    // both files free.
    QCOMPARE(LoomworkExport::unusedBaseName(folder.path(), QStringLiteral("AB Score")),
             QStringLiteral("AB Score 4"));
}

void TestLoomworkExport::writesLandscapeVectorPdfAndPngAtomically()
{
    Window window;
    QTemporaryDir folder;
    const QString pdf = QDir(folder.path()).filePath(QStringLiteral("a.pdf"));
    const QString png = QDir(folder.path()).filePath(QStringLiteral("a.png"));
    QString error;
    const LoomworkExport::Picture picture = LoomworkExport::pictureOfPage(window.tabs.widget(0));
    QVERIFY2(LoomworkExport::writeExport(picture, pdf, png, QStringLiteral("a"), &error), qPrintable(error));

    const QByteArray bytes = readAll(pdf);
    QVERIFY(bytes.startsWith("%PDF"));
    const QSizeF page = pdfPageSize(bytes);
    QVERIFY2(page.width() > page.height(),
             qPrintable(QStringLiteral("%1 x %2").arg(page.width()).arg(page.height())));
    QVERIFY2(!embedsBitmap(bytes), "the page embeds a bitmap");
    // A few filled rectangles need little room; a size beyond this bound would suggest that the
    // page was stored as something other than plain shapes.
    QVERIFY2(bytes.size() < 20000, qPrintable(QString::number(bytes.size())));

    QImage image;
    QVERIFY(image.load(png, "PNG"));
    // The PNG has two pixels for each unit, so a picture of 310 by 100 becomes 620 by 200.
    QCOMPARE(image.size(), QSize(620, 200));
    QCOMPARE(image.pixelColor(10, 10), QColor(Qt::red));
    // Pixel (600, 190) is unit (300, 95), which lies within blue's range of 210 to 309.
    QCOMPARE(image.pixelColor(600, 190), QColor(Qt::blue));
    // Opaque RGB from the export's own encoder (its zlib stream is marked fastest), never Qt's writer: the
    // picture carries no colour space that would send it there, so no colour chunk describes it.
    const auto chunks = pngChunks(readAll(png));
    QVERIFY(!chunks.isEmpty());
    QCOMPARE(chunks.first().first, QByteArray("IHDR"));
    // In IHDR, width and height take 4 bytes each and the bit depth one, so byte 9 is the colour
    // type; 2 means RGB without alpha. The cast through unsigned char keeps the value right where
    // char is signed.
    QCOMPARE(static_cast<int>(static_cast<unsigned char>(chunks.first().second.at(9))), 2);
    const auto idat =
        std::find_if(chunks.begin(), chunks.end(), [](const auto& c) { return c.first == "IDAT"; });
    QVERIFY(idat != chunks.end());
    QCOMPARE(idat->second.left(2), QByteArray("\x78\x01", 2));
    for (const auto& [type, data] : chunks)
        QVERIFY2(type != "iCCP" && type != "sRGB" && type != "gAMA" && type != "cHRM", type.constData());
    QVERIFY(!DrawingOutput::renderImage(picture.size, picture.draw, 2.0, Qt::white, QImage::Format_RGB32)
                 .colorSpace()
                 .isValid());
    // Nothing but the two files: QSaveFile's temporary files are gone.
    QCOMPARE(filesIn(folder.path()), (QStringList{QStringLiteral("a.pdf"), QStringLiteral("a.png")}));
}

void TestLoomworkExport::exportWithoutAskingNeverReplacesAFile()
{
    Window window;
    window.tabs.setCurrentIndex(0);
    QTemporaryDir folder;
    // The document itself is not created: only its folder matters here, as the place where the
    // export puts its files.
    const QString documentFile = QDir(folder.path()).filePath(QStringLiteral("patient.pelion"));
    const QString first = QDir(folder.path()).filePath(QStringLiteral("AB123 Score.pdf"));
    QFile existing(first);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("keep me");
    existing.close();

    LoomworkExport::exportSelectedPage(nullptr, &window.tabs, QStringLiteral("AB123"), documentFile, false);
    // The repeated call finds "AB Score 2" taken by the first and moves on to 3. The existing PDF
    // had already ruled out the plain name, although no PNG stood beside it.
    LoomworkExport::exportSelectedPage(nullptr, &window.tabs, QStringLiteral("AB123"), documentFile, false);
    QVERIFY2(m_failures.isEmpty(), qPrintable(m_failures.join(u'\n')));
    QCOMPARE(readAll(first), QByteArray("keep me"));
    // The numbered names come first because a space sorts before a dot.
    QCOMPARE(filesIn(folder.path()),
             (QStringList{"AB123 Score 2.pdf", "AB123 Score 2.png", "AB123 Score 3.pdf", "AB123 Score 3.png",
                          "AB123 Score.pdf"}));
    // No suggestion was recorded, so the export chose the name without opening the dialog.
    QVERIFY(m_ui->suggested.isEmpty());
}

void TestLoomworkExport::unsavedDocumentExportsIntoDocuments()
{
    // Only inside the private home that the test run gives (see pelion_add_test), never the user's own.
    if (!QDir::homePath().contains(QStringLiteral("/test-home/")))
        QSKIP("needs the test's private home folder");
    Window window;
    QDir documents(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    // This must stay ahead of the removal below: a documents folder set up outside the home would
    // otherwise be deleted with everything in it.
    QVERIFY(documents.path().startsWith(QDir::homePath() + QLatin1Char('/')));
    QVERIFY(documents.removeRecursively()); // created again when missing
    // An empty document path stands for a document that was never saved, so there is no folder
    // beside it and the documents folder is used instead.
    LoomworkExport::exportSelectedPage(nullptr, &window.tabs, QStringLiteral("../../x"), QString(), false);
    QVERIFY2(m_failures.isEmpty(), qPrintable(m_failures.join(u'\n')));
    QCOMPARE(filesIn(documents.path()), (QStringList{"x Score.pdf", "x Score.png"}));
}

void TestLoomworkExport::exportAsksWhereAndAsksBeforeReplacing()
{
    Window window;
    QTemporaryDir folder;
    const QDir dir(folder.path());
    const QString documentFile = dir.filePath(QStringLiteral("patient.pelion"));
    QFile(dir.filePath(QStringLiteral("AB Score.png"))).open(QIODevice::WriteOnly);

    // The suggestion is an unused name beside the document; the answer's suffix is the user's to leave off.
    m_ui->answerPath = dir.filePath(QStringLiteral("chosen"));
    LoomworkExport::exportSelectedPage(nullptr, &window.tabs, QStringLiteral("AB"), documentFile, true);
    QCOMPARE(m_ui->suggested, dir.filePath(QStringLiteral("AB Score 2.pdf")));
    // Neither chosen.pdf nor chosen.png existed, so there was nothing to ask about.
    QVERIFY(m_ui->replaceAsked.isEmpty());
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("chosen.pdf"))));
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("chosen.png"))));

    // Choosing a name whose PNG exists asks about that file, and replaces it once allowed.
    m_ui->answerPath = dir.filePath(QStringLiteral("AB Score.pdf"));
    m_ui->allowReplace = true;
    LoomworkExport::exportSelectedPage(nullptr, &window.tabs, QStringLiteral("AB"), documentFile, true);
    // Only the PNG is named, because no "AB Score.pdf" exists yet, even though that is the name
    // the user chose.
    QCOMPARE(m_ui->replaceAsked, QStringList{QStringLiteral("AB Score.png")});
    // The file was created empty, so a PNG signature at its start shows that it really was
    // replaced.
    QVERIFY(readAll(dir.filePath(QStringLiteral("AB Score.png"))).startsWith("\x89PNG"));
    QVERIFY2(m_failures.isEmpty(), qPrintable(m_failures.join(u'\n')));
}

void TestLoomworkExport::cancelledOrRefusedExportWritesNothing()
{
    Window window;
    QTemporaryDir folder;
    const QDir dir(folder.path());
    QFile existing(dir.filePath(QStringLiteral("old.pdf")));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("old");
    existing.close();

    m_ui->answerPath.clear(); // cancelled
    LoomworkExport::exportSelectedPage(nullptr, &window.tabs, QStringLiteral("AB"), dir.filePath("p.pelion"),
                                       true);
    m_ui->answerPath = dir.filePath(QStringLiteral("old.pdf"));
    m_ui->allowReplace = false;
    LoomworkExport::exportSelectedPage(nullptr, &window.tabs, QStringLiteral("AB"), dir.filePath("p.pelion"),
                                       true);
    // This shows that the second export got as far as the question and stopped at the refusal, not
    // earlier.
    QCOMPARE(m_ui->replaceAsked, QStringList{QStringLiteral("old.pdf")});
    QCOMPARE(filesIn(folder.path()), QStringList{QStringLiteral("old.pdf")});
    QCOMPARE(readAll(existing.fileName()), QByteArray("old"));
    // Cancelling and refusing are the user's decisions, so neither may be reported as a failure.
    QVERIFY(m_failures.isEmpty());
}

void TestLoomworkExport::failuresAreReportedWithTheReason()
{
    Window window;
    QTemporaryDir folder;
    const QDir dir(folder.path());
    // A folder that cannot exist: its parent is a file.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString inside = dir.filePath(QStringLiteral("file/sub/p.pelion"));
    // Without asking, the export tries to create the document's missing folder "file/sub", which
    // cannot work because "file" is a regular file.
    LoomworkExport::exportSelectedPage(nullptr, &window.tabs, QStringLiteral("AB"), inside, false);
    QCOMPARE(m_failures.size(), 1);
    QVERIFY2(m_failures.at(0).contains(QStringLiteral("could not be created")), qPrintable(m_failures.at(0)));

    // When the user picks the path, the message must name the chosen file, so the user can tell
    // which one went wrong.
    m_ui->answerPath = dir.filePath(QStringLiteral("file/x.pdf"));
    LoomworkExport::exportSelectedPage(nullptr, &window.tabs, QStringLiteral("AB"), inside, true);
    QCOMPARE(m_failures.size(), 2);
    QVERIFY2(m_failures.at(1).contains(QStringLiteral("x.pdf")), qPrintable(m_failures.at(1)));

    // A view whose drawing throws: reported, no file left behind.
    window.blue->fail = true;
    // The exception thrown while blue is drawn must end up as a report carrying its text and must
    // not escape from the export call.
    LoomworkExport::exportSelectedPage(nullptr, &window.tabs, QStringLiteral("AB"), dir.filePath("p.pelion"),
                                       false);
    QCOMPARE(m_failures.size(), 3);
    QVERIFY2(m_failures.at(2).contains(QStringLiteral("ran out of ink")), qPrintable(m_failures.at(2)));
    // A page without a graph.
    window.tabs.setCurrentIndex(1);
    // An empty page is reported too, so the user is not left waiting for files that will not come.
    LoomworkExport::exportSelectedPage(nullptr, &window.tabs, QStringLiteral("AB"), dir.filePath("p.pelion"),
                                       false);
    QCOMPARE(m_failures.size(), 4);
    // After four failures only the blocking file remains: no half-written export and no temporary
    // file.
    QCOMPARE(filesIn(folder.path()), QStringList{QStringLiteral("file")});
}

void TestLoomworkExport::fullDiskIsReportedAndNamesWhatWasWritten_data()
{
    QTest::addColumn<bool>("interactive");
    QTest::newRow("without asking") << false;
    QTest::newRow("asked where") << true;
}

void TestLoomworkExport::fullDiskIsReportedAndNamesWhatWasWritten()
{
    QFETCH(bool, interactive);
    FullFileSystem disk(1 << 20);
    PELION_REQUIRE_FILE_SYSTEM(disk);
    Window window;
    window.tabs.setCurrentIndex(0);
    const QString document = disk.filePath(QStringLiteral("p.pelion"));
    // Used only when the export asks. Without asking, it arrives at the same name by itself, so
    // one expected list serves both rows.
    m_ui->answerPath = disk.filePath(QStringLiteral("AB Score.pdf"));
    // As Export Both Graphs does: the first page is written, then the disk is full for the second.
    LoomworkExport::ExportRecord record;
    // The return value lists the paths written, PDF first; after a failure it is empty, as the
    // second export shows.
    const QStringList first = LoomworkExport::exportSelectedPage(nullptr, &window.tabs, QStringLiteral("AB"),
                                                                 document, interactive);
    QCOMPARE(first, (QStringList{disk.filePath(QStringLiteral("AB Score.pdf")),
                                 disk.filePath(QStringLiteral("AB Score.png"))}));
    // Filling the disk only now lets the first page succeed. The file that uses up the space shows
    // up as "filler" in the last listing.
    QVERIFY(disk.fill());
    m_ui->answerPath = disk.filePath(QStringLiteral("AB Other.pdf"));
    QVERIFY(
        LoomworkExport::exportSelectedPage(nullptr, &window.tabs, QStringLiteral("AB"), document, interactive)
            .isEmpty());
    QCOMPARE(m_failures.size(), 1);
    const QString message = m_failures.takeFirst();
    QVERIFY2(message.contains(QStringLiteral("could not be written: No space left on device")),
             qPrintable(message));
    // The ending is compared in full: the reason comes first, then the files already written, by
    // name without their folder.
    QVERIFY2(message.endsWith(QStringLiteral(
                 "No space left on device. Written for this document: “AB Score.pdf”, “AB Score.png”.")),
             qPrintable(message));
    QCOMPARE(filesIn(disk.path()), (QStringList{"AB Score.pdf", "AB Score.png", "filler"}));
}

void TestLoomworkExport::droppedPageJobLeavesTheNextPageItsTurn()
{
    Window window;
    window.tabs.setCurrentIndex(0);
    QTemporaryDir folder;
    const QString documentFile = QDir(folder.path()).filePath(QStringLiteral("patient.pelion"));
    // Declared before the guard below, so the guard is destroyed first. The scheduler refers to
    // this vector and is thus removed before the vector goes, even when a check leaves the test
    // early.
    std::vector<std::function<void()>> jobs;
    LoomworkExport::setWriteScheduler([&jobs](std::function<void()> job) { jobs.push_back(std::move(job)); });
    const auto unset = qScopeGuard([] { LoomworkExport::setWriteScheduler(nullptr); });
    {
        // Two pages of one document, as Export Both Graphs gives them.
        LoomworkExport::ExportRecord record;
        // The drawing is done within this call and the base name is claimed at once; only the
        // writing waits in the job. The second call therefore gets "AB Score 2" although no file
        // exists yet.
        LoomworkExport::exportSelectedPage(nullptr, &window.tabs, QStringLiteral("AB"), documentFile, false);
        LoomworkExport::exportSelectedPage(nullptr, &window.tabs, QStringLiteral("AB"), documentFile, false);
    }
    QCOMPARE(jobs.size(), std::size_t(2));
    // The first page's job goes without being run; the second page's, on another thread, still ends.
    jobs.erase(jobs.begin());
    std::packaged_task<void()> second(std::move(jobs.front()));
    // The future is fetched before the task moves into the thread; it lets the test wait with a
    // time limit, which joining a thread cannot do.
    std::future<void> ended = second.get_future();
    jobs.clear();
    std::thread writer(std::move(second));
    if (ended.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // A thread that is still joinable when destroyed ends the whole program, so it is detached
        // before the test is failed.
        writer.detach();
        QFAIL("the second page waits for the turn of a job that was dropped");
    }
    // The thread must have ended before the failures and the files it may have touched are looked
    // at.
    writer.join();
    QVERIFY2(m_failures.isEmpty(), qPrintable(m_failures.join(u'\n')));
    // The second page was drawn as "AB Score 2" while the first held "AB Score"; the dropped job gave its
    // name back.
    QCOMPARE(filesIn(folder.path()), (QStringList{"AB Score 2.pdf", "AB Score 2.png"}));
    QCOMPARE(pdfTitle(readAll(QDir(folder.path()).filePath(QStringLiteral("AB Score 2.pdf")))),
             QStringLiteral("AB Score 2"));
    // The plain name is free again: no file carries it, and the dropped job no longer claims it.
    QCOMPARE(LoomworkExport::unusedBaseName(folder.path(), QStringLiteral("AB Score")),
             QStringLiteral("AB Score"));
}

void TestLoomworkExport::pdfIsTitledWithTheNameItsFilesClaim_data()
{
    QTest::addColumn<bool>("lastFirst");
    QTest::addColumn<QString>("takenBefore");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("next");
    const QStringList firstThree{"AB Score", "AB Score 2", "AB Score 3"};
    QTest::newRow("written as drawn") << false << QString() << firstThree << "AB Score 4";
    // Running the jobs in reverse shows that a name belongs to its page from the drawing on and is
    // not handed out in the order of writing.
    QTest::newRow("written last first") << true << QString() << firstThree << "AB Score 4";
    // A lone PNG rules out number 2, so the three documents get the plain name, 3 and 4, and the
    // next free one is 5.
    QTest::newRow("a name taken before")
        << false << QStringLiteral("AB Score 2.png") << QStringList{"AB Score", "AB Score 3", "AB Score 4"}
        << "AB Score 5";
}

void TestLoomworkExport::pdfIsTitledWithTheNameItsFilesClaim()
{
    // Three documents of one patient exported as a batch does: each page drawn (and its PDF titled) before
    // any of their files is written.
    QFETCH(bool, lastFirst);
    QFETCH(QString, takenBefore);
    QFETCH(QStringList, names);
    QFETCH(QString, next);
    Window window;
    window.tabs.setCurrentIndex(0);
    QTemporaryDir folder;
    const QDir dir(folder.path());
    if (!takenBefore.isEmpty())
        QVERIFY(QFile(dir.filePath(takenBefore)).open(QIODevice::WriteOnly));
    const QString documentFile = dir.filePath(QStringLiteral("patient.pelion"));
    std::vector<std::function<void()>> jobs;
    LoomworkExport::setWriteScheduler([&jobs](std::function<void()> job) { jobs.push_back(std::move(job)); });
    const auto unset = qScopeGuard([] { LoomworkExport::setWriteScheduler(nullptr); });
    for (int document = 0; document < 3; ++document) {
        // Each document has its own record, which ends before any job runs, so the jobs must not
        // depend on it being alive.
        const LoomworkExport::ExportRecord record;
        LoomworkExport::exportSelectedPage(nullptr, &window.tabs, QStringLiteral("AB"), documentFile, false);
    }
    QCOMPARE(jobs.size(), std::size_t(3));
    if (lastFirst)
        std::reverse(jobs.begin(), jobs.end());
    for (const auto& job : jobs)
        job();
    // Destroys the jobs together with whatever they still hold before the folder and the free
    // names are checked.
    jobs.clear();
    QVERIFY2(m_failures.isEmpty(), qPrintable(m_failures.join(u'\n')));

    QStringList expected;
    for (const QString& name : std::as_const(names))
        expected << name + QStringLiteral(".pdf") << name + QStringLiteral(".png");
    // The file that was there before stays as it was, without a partner.
    if (!takenBefore.isEmpty())
        expected << takenBefore;
    expected.sort();
    QCOMPARE(filesIn(folder.path()), expected);
    // The title was fixed when the page was drawn, so a name changed at writing time would show
    // here as a mismatch.
    for (const QString& name : std::as_const(names))
        QCOMPARE(pdfTitle(readAll(dir.filePath(name + QStringLiteral(".pdf")))), name);
    // Every name held was given back once its files were in place.
    QCOMPARE(LoomworkExport::unusedBaseName(folder.path(), QStringLiteral("AB Score")), next);
}

void TestLoomworkExport::printsOneLandscapeVectorPage()
{
    Window window;
    QTemporaryDir folder;
    // Dialog and preview reach the page by different routes, so the same checks run on both.
    for (const bool preview : {false, true}) {
        m_ui->printTo = QDir(folder.path())
                            .filePath(preview ? QStringLiteral("preview.pdf") : QStringLiteral("print.pdf"));
        LoomworkExport::printSelectedPage(nullptr, &window.tabs, QStringLiteral("Patient"), preview);
        QVERIFY2(m_failures.isEmpty(), qPrintable(m_failures.join(u'\n')));
        const QByteArray bytes = readAll(m_ui->printTo);
        QVERIFY2(bytes.startsWith("%PDF"), qPrintable(m_ui->printTo));
        const QSizeF page = pdfPageSize(bytes);
        QVERIFY2(page.width() > page.height(),
                 qPrintable(QStringLiteral("%1 x %2").arg(page.width()).arg(page.height())));
        QVERIFY(!embedsBitmap(bytes));
        QVERIFY2(bytes.size() < 20000, qPrintable(QString::number(bytes.size())));
    }
    // A cancelled print dialog prints nothing.
    m_ui->printTo.clear();
    LoomworkExport::printSelectedPage(nullptr, &window.tabs, QStringLiteral("Patient"), false);
    // With an empty target the scripted dialog returns false, and the folder still holds just the
    // two files from the loop.
    QCOMPARE(filesIn(folder.path()),
             (QStringList{QStringLiteral("preview.pdf"), QStringLiteral("print.pdf")}));
}

// Supplies main() with the application object that widgets need. The moc file has to be included
// after it because a class with Q_OBJECT is defined in this source file, not in a header.
QTEST_MAIN(TestLoomworkExport)
#include "tst_LoomworkExport.moc"
