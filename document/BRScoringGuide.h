#pragma once

#include <QString>
#include <cstdint>
#include <span>

class QComboBox;
class QWidget;

// What each grade of the five categories means on a chest radiograph, in our own words after the
// method's published grade definitions. The texts are "BRDocument" keys, so they follow the user's
// language. The window's pop-ups show a grade's meaning as the item's tooltip, and Help ▸ Scoring
// Guide shows the whole table.
namespace BRScoringGuide {

enum class Category
{
    AirTrapping,
    LinearMarkings,
    NodularCystic,
    LargeLesions,
    GeneralSeverity,
};

inline constexpr Category kCategories[] = {Category::AirTrapping, Category::LinearMarkings,
                                           Category::NodularCystic, Category::LargeLesions,
                                           Category::GeneralSeverity};

struct Grade
{
    std::int64_t points;
    const char* meaning; // a "BRDocument" key
};

// The category's name as the fields and legends use it, and what the category looks at.
QString categoryName(Category category);
QString categoryDescription(Category category);
// The grades the category's pop-up offers, lowest first.
std::span<const Grade> grades(Category category);
// The meaning of a grade, localised; empty for points the category does not offer.
QString meaningOf(Category category, std::int64_t points);
// The method's reference, as the graphs cite it.
QString reference();

// Gives every item of popUp whose title is one of the category's grades that grade's meaning as tooltip.
void describeItems(QComboBox* popUp, Category category);
// The Scoring Guide window: the five categories with every grade, and the reference. A window of its own,
// owned by parent (deleted on close).
QWidget* createGuideWindow(QWidget* parent);

} // namespace BRScoringGuide
