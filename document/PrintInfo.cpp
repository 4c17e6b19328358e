/*
 * Holds one page layout for the whole process, which callers read, change in part or whole, or
 * hand to a printer.
 */
#include "document/PrintInfo.h"

#include <QLocale>
#include <QMarginsF>
#include <QPageSize>
#include <QPrinter>

namespace {

QPageSize defaultPageSize()
{
    const QLocale::Country country = QLocale::system().territory();
    const bool letter = country == QLocale::UnitedStates || country == QLocale::Canada ||
                        country == QLocale::Mexico || country == QLocale::Philippines;
    return QPageSize(letter ? QPageSize::Letter : QPageSize::A4);
}

} // namespace

PrintInfo::PrintInfo()
    : m_layout(defaultPageSize(), QPageLayout::Portrait, QMarginsF(36, 36, 36, 36), QPageLayout::Point)
{
}

// Built at the first call, when the system locale is read for the page size; a later locale change
// has no effect on it.
PrintInfo& PrintInfo::sharedPrintInfo()
{
    static PrintInfo shared;
    return shared;
}

QPageLayout::Orientation PrintInfo::orientation() const
{
    return m_layout.orientation();
}

void PrintInfo::setOrientation(QPageLayout::Orientation orientation)
{
    m_layout.setOrientation(orientation);
}

QPageLayout PrintInfo::pageLayout() const
{
    return m_layout;
}

void PrintInfo::setPageLayout(const QPageLayout& layout)
{
    // An invalid layout is ignored and the previous one stays.
    if (layout.isValid())
        m_layout = layout;
}

void PrintInfo::applyTo(QPrinter& printer) const
{
    printer.setPageLayout(m_layout);
}
