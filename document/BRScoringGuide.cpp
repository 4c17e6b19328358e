/*
 * Holds the texts and points of the five scoring categories and serves them to pop-ups, reports
 * and a guide window. The texts are stored as untranslated keys in constant arrays, and guideOf()
 * ties each category to its name, description and grades. The public functions go through
 * guideOf() and translate a key only when it is asked for, so each call returns text in the
 * language in use at that moment. createGuideWindow() builds its table from the same grades that
 * describeItems() looks up for tooltips, so a changed grade shows in both.
 */
#include "document/BRScoringGuide.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace BRScoringGuide {

namespace {

// The context given here must stay the one in the QT_TRANSLATE_NOOP marks below. If the two
// differ, no translation is found and Qt returns the key itself, the English text.
QString localized(const char* key)
{
    return QCoreApplication::translate("BRDocument", key);
}

// Holds only pointers and a view, not copies. They stay valid because the literals and the grade
// arrays live as long as the program.
struct CategoryGuide
{
    const char* name;
    const char* description;
    std::span<const Grade> grades;
};

// QT_TRANSLATE_NOOP only marks a literal for the translation tools and leaves it as it is, which
// is why the arrays can be constexpr. Grades are listed with the lowest points first, the order
// grades() promises its callers.
constexpr Grade kAirTrappingGrades[] = {
    {0, QT_TRANSLATE_NOOP("BRDocument", "No overinflation.")},
    {1, QT_TRANSLATE_NOOP("BRDocument", "Slight overinflation.")},
    {2, QT_TRANSLATE_NOOP("BRDocument", "Mild overinflation.")},
    {3, QT_TRANSLATE_NOOP("BRDocument", "Moderate overinflation.")},
    {4, QT_TRANSLATE_NOOP("BRDocument", "Marked overinflation: the most severe degree.")},
};

constexpr Grade kLinearMarkingsGrades[] = {
    {0, QT_TRANSLATE_NOOP("BRDocument", "No bronchial line shadows.")},
    {1, QT_TRANSLATE_NOOP("BRDocument", "A few line shadows, slight.")},
    {2, QT_TRANSLATE_NOOP("BRDocument", "Line shadows, mild.")},
    {3, QT_TRANSLATE_NOOP("BRDocument", "Line shadows, moderate.")},
    {4, QT_TRANSLATE_NOOP("BRDocument", "Line shadows throughout, the most severe degree.")},
};

constexpr Grade kNodularCysticGrades[] = {
    {0, QT_TRANSLATE_NOOP("BRDocument", "No nodular or cystic shadows.")},
    {1, QT_TRANSLATE_NOOP("BRDocument", "A few small round shadows, slight.")},
    {2, QT_TRANSLATE_NOOP("BRDocument", "Small round shadows, mild.")},
    {3, QT_TRANSLATE_NOOP("BRDocument", "Small round shadows, moderate.")},
    {4, QT_TRANSLATE_NOOP("BRDocument", "Small round shadows throughout, the most severe degree.")},
};

// The points have gaps here (0, 3, 5), so a grade's position in the array is not its points. Code
// that needs a meaning must search by points, as meaningOf() does.
constexpr Grade kLargeLesionsGrades[] = {
    {0, QT_TRANSLATE_NOOP("BRDocument", "No atelectasis or consolidation.")},
    {3, QT_TRANSLATE_NOOP("BRDocument", "Atelectasis or consolidation of one segment or lobe.")},
    {5, QT_TRANSLATE_NOOP("BRDocument", "Atelectasis or consolidation of several segments or lobes.")},
};

constexpr Grade kGeneralSeverityGrades[] = {
    {0, QT_TRANSLATE_NOOP("BRDocument", "A normal film.")},
    {1, QT_TRANSLATE_NOOP("BRDocument", "Changes of the least severity.")},
    {2, QT_TRANSLATE_NOOP("BRDocument", "Mild changes overall.")},
    {3, QT_TRANSLATE_NOOP("BRDocument", "Moderate changes overall.")},
    {4, QT_TRANSLATE_NOOP("BRDocument", "Severe changes overall.")},
    {5, QT_TRANSLATE_NOOP("BRDocument",
                          "The most severe changes, or complications such as an enlarged heart or a "
                          "pneumothorax.")},
};

// The enum value is the index into the table, so the entries must stand in the order of Category.
// Reordering one without the other would give a category another's texts and grades. There is no
// range check: the argument must be one of the five enumerators. The table is built once, at the
// first call, and the returned reference stays valid from then on.
const CategoryGuide& guideOf(Category category)
{
    static const CategoryGuide guides[] = {
        {QT_TRANSLATE_NOOP("BRDocument", "Air Trapping"),
         QT_TRANSLATE_NOOP("BRDocument",
                           "Generalised overinflation of the lungs: a bowed sternum, a low flat diaphragm, "
                           "a rounded upper back."),
         kAirTrappingGrades},
        {QT_TRANSLATE_NOOP("BRDocument", "Linear Markings"),
         QT_TRANSLATE_NOOP("BRDocument",
                           "Line shadows from thickened bronchi: parallel lines, sometimes branching, or "
                           "rings seen end-on."),
         kLinearMarkingsGrades},
        {QT_TRANSLATE_NOOP("BRDocument", "Nodular Cystic"),
         QT_TRANSLATE_NOOP("BRDocument",
                           "Many separate small round shadows, half a centimetre across or more, dense or "
                           "with lucent centres; not irregular merging shadows."),
         kNodularCysticGrades},
        {QT_TRANSLATE_NOOP("BRDocument", "Large Lesions"),
         QT_TRANSLATE_NOOP("BRDocument",
                           "Segmental or lobar atelectasis or consolidation, acute pneumonia included."),
         kLargeLesionsGrades},
        {QT_TRANSLATE_NOOP("BRDocument", "General Severity"),
         QT_TRANSLATE_NOOP("BRDocument", "The overall impression of how severe the changes on the film are."),
         kGeneralSeverityGrades},
    };
    return guides[static_cast<int>(category)];
}

} // namespace

QString categoryName(Category category)
{
    return localized(guideOf(category).name);
}

QString categoryDescription(Category category)
{
    return localized(guideOf(category).description);
}

std::span<const Grade> grades(Category category)
{
    return guideOf(category).grades;
}

// Compares points rather than indexing. For LargeLesions, 3 finds the second entry, while 4
// matches nothing and gives an empty string.
QString meaningOf(Category category, std::int64_t points)
{
    for (const Grade& grade : grades(category)) {
        if (grade.points == points)
            return localized(grade.meaning);
    }
    return {};
}

QString reference()
{
    return localized("Brasfield et al.  Pediatrics, 1979; 63(1): 24-9");
}

// The item's text is read as a number, so it makes no difference where in the pop-up a grade
// stands. An item that is not a number, or whose points the category lacks, keeps the tooltip it
// had.
void describeItems(QComboBox* popUp, Category category)
{
    for (int i = 0; i < popUp->count(); ++i) {
        bool ok = false;
        const std::int64_t points = popUp->itemText(i).toLongLong(&ok);
        const QString meaning = ok ? meaningOf(category, points) : QString();
        if (!meaning.isEmpty())
            popUp->setItemData(i, meaning, Qt::ToolTipRole);
    }
}

// Returns the window without showing it, which is left to the caller. Because it deletes itself on
// close, a caller that keeps the pointer must expect it to dangle afterwards, for example by
// holding it in a QPointer. The texts are translated while the window is built, so a later
// language change does not reach a window already open.
QWidget* createGuideWindow(QWidget* parent)
{
    auto* window = new QWidget(parent, Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName(QStringLiteral("scoringGuideWindow"));
    window->setWindowTitle(localized("Scoring Guide"));

    auto* layout = new QVBoxLayout(window);
    auto* intro = new QLabel(localized("Each category's points are taken off 25 to give the total score: "
                                       "25 is a normal film, lower scores are more severe."),
                             window);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    // The row count must be known before the items are set, since an item placed outside the table
    // is not shown. With the present grades it is 5 + 5 + 5 + 3 + 6 = 24.
    int rows = 0;
    for (Category category : kCategories)
        rows += static_cast<int>(grades(category).size());
    auto* table = new QTableWidget(rows, 3, window);
    table->setObjectName(QStringLiteral("scoringGuideTable"));
    table->setHorizontalHeaderLabels({localized("Category"), localized("Points"), localized("Meaning")});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(true);
    int row = 0;
    for (Category category : kCategories) {
        const std::span<const Grade> categoryGrades = grades(category);
        // The row number runs on across categories while g starts again at 0 for each. Only a
        // category's first row shows its name, but the description is the tooltip on all its rows,
        // blank name cells included.
        for (std::size_t g = 0; g < categoryGrades.size(); ++g, ++row) {
            auto* name = new QTableWidgetItem(g == 0 ? categoryName(category) : QString());
            name->setToolTip(categoryDescription(category));
            table->setItem(row, 0, name);
            auto* points = new QTableWidgetItem(QString::number(categoryGrades[g].points));
            points->setTextAlignment(Qt::AlignCenter);
            table->setItem(row, 1, points);
            table->setItem(row, 2, new QTableWidgetItem(localized(categoryGrades[g].meaning)));
        }
    }
    // The first two columns take the width of their contents, and the meanings get the rest and
    // wrap there.
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    table->resizeRowsToContents();
    layout->addWidget(table);

    auto* source = new QLabel(reference(), window);
    source->setObjectName(QStringLiteral("scoringGuideReference"));
    layout->addWidget(source);
    window->resize(640, 560);
    return window;
}

} // namespace BRScoringGuide
