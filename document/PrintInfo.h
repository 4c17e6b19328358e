#pragma once

#include <QPageLayout>

class QPrinter;

// The application's print settings, shared by every document (one per process): the page layout that
// printing and export start from. Documents print in landscape; each document window sets that again
// when it comes up.
class PrintInfo
{
public:
    static PrintInfo& sharedPrintInfo();

    QPageLayout::Orientation orientation() const;
    void setOrientation(QPageLayout::Orientation orientation);

    // Page size from the user's locale (Letter where it is the custom, else A4), half-inch margins.
    QPageLayout pageLayout() const;
    void setPageLayout(const QPageLayout& layout);
    // Gives a printer this page layout.
    void applyTo(QPrinter& printer) const;

private:
    PrintInfo();

    QPageLayout m_layout;
};
