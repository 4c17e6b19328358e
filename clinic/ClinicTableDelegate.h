#pragma once

#include <QCache>
#include <QStaticText>
#include <QStyledItemDelegate>

// Paints the clinic table's cells as the standard delegate does (the style draws the background,
// selection and focus), but draws each text from a laid-out copy kept between repaints: laying out
// every visible text again was most of a repaint, and the table repaints whenever rows arrive while a
// folder is read. Owns that cache. A text too wide for its cell is left to the style, which wraps or
// elides it as the view asks.
class ClinicTableDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit ClinicTableDelegate(QObject* parent = nullptr);
    ~ClinicTableDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    const QStaticText& laidOut(const QString& text, const QFont& font) const;

    mutable QCache<QString, QStaticText> m_texts;
    mutable QFont m_font;
};
