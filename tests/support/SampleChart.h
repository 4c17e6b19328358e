// A picture like an exported graph page, for the PNG encoder's tests and benchmark.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QSize>
#include <cstdint>

// A graph at the export's scale: grid, axes with labels, an anti-aliased line through many points, marks.
inline QImage sampleChart(QImage::Format format, const QColor& background,
                          const QSize& size = QSize(1834, 932))
{
    QImage image(size, format);
    image.fill(background);
    image.setDotsPerMeterX(5669);
    image.setDotsPerMeterY(5669);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size.width() / 1834.0, size.height() / 932.0);
    painter.setPen(QPen(QColor(220, 220, 220), 1));
    for (int x = 100; x < 1800; x += 85)
        painter.drawLine(x, 40, x, 860);
    for (int y = 40; y < 870; y += 41)
        painter.drawLine(100, y, 1800, y);
    painter.setPen(QPen(Qt::black, 2));
    painter.drawRect(100, 40, 1700, 820);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 18));
    for (int i = 0; i <= 20; ++i)
        painter.drawText(QPointF(90 + i * 85, 900), QString::number(i));
    std::uint32_t seed = 7;
    QPointF previous;
    for (int i = 0; i < 400; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const QPointF p(100 + i * 4.25, 100 + (seed >> 16) % 700);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(200, 30, 30, 160));
        painter.drawEllipse(p, 6, 6);
        painter.setPen(QPen(QColor(20, 60, 200), 4));
        if (i > 0)
            painter.drawLine(previous, p);
        previous = p;
    }
    return image;
}
