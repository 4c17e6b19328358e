#pragma once

#include "platform/core/Date.h"
#include "platform/link/MainThread.h"
#include "platform/link/SystemLog.h"
#include "tests/support/Dciodvfy.h"
#include "tests/support/ManualClock.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTest>
#include <vector>

// Helpers shared by the link tests.
namespace linktest {

// Installs a clock and a log recorder for the life of a test function.
class Environment
{
public:
    explicit Environment(Date start) : clock(start)
    {
        m_previousClock = ThreadClock::setCurrent(&clock);
        m_previousLog = SystemLog::setHandler([this](const QString& line) { log.append(line); });
    }
    ~Environment()
    {
        ThreadClock::setCurrent(m_previousClock);
        SystemLog::setHandler(m_previousLog);
    }
    ManualClock clock;
    QStringList log;

private:
    ThreadClock* m_previousClock;
    SystemLog::Handler m_previousLog;
};

inline QByteArray encode(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        qFatal("cannot encode a %s fixture", format);
    return bytes;
}

// The image with a different colour in every pixel; odd widths make rows that need padding.
inline QImage colourImage(int w, int h, bool alpha = false)
{
    QImage image(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelColor(x, y,
                                QColor((37 * x + 3) % 256, (59 * y + 5) % 256, (11 * (x + y) + 7) % 256,
                                       alpha ? (255 - 13 * x) % 256 : 255));
    return image;
}

// The samples of an image as 8-bit RGB (or grey) triplets, row after row, as a reader unpacks them.
inline QByteArray meshedSamples(const QImage& image, bool grey)
{
    QByteArray out;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (grey) {
                out.append(char(qRed(c)));
            } else {
                out.append(char(qRed(c)));
                out.append(char(qGreen(c)));
                out.append(char(qBlue(c)));
            }
        }
    }
    return out;
}

// The file as pydicom reads it (see readback.py); an empty object when pydicom cannot.
inline QJsonObject readBack(const QString& path)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(PELION_READBACK_SCRIPT), path});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning("readback failed: %s", python.readAllStandardError().constData());
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

} // namespace linktest
