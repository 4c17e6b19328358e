// Converts one answer and reports the memory it took, for the peak-memory figure:
//   link-convert-once [FILE.jpg]   (without a file, the benchmarks' 24-megapixel JPEG)
// Prints the bitmap's size and the process's peak resident memory before and after the conversion.
#include "BenchSupport.h"
#include "platform/link/BitmapImageRep.h"
#include "platform/link/SystemLog.h"
#include "plugin/LW_Link.h"
#include "viewer/BrowserController.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace {

long peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

long currentKiB()
{
    QFile status(QStringLiteral("/proc/self/statm"));
    status.open(QIODevice::ReadOnly);
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * 4 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SystemLog::setHandler([](const QString&) {});
    QByteArray jpeg;
    if (argc > 1) {
        QFile file(QString::fromLocal8Bit(argv[1]));
        if (!file.open(QIODevice::ReadOnly))
            return 2;
        jpeg = file.readAll();
    } else {
        jpeg = makeLargeJpeg();
    }
    QTemporaryDir documents;
    BrowserController browser(documents.path());
    browser.createDirectories();
    int w = 0;
    int h = 0;
    int bytesPerRow = 0;
    {
        auto rep = BitmapImageRep::imageRepWithData(jpeg);
        if (!rep)
            return 1;
        w = rep->pixelsWide();
        h = rep->pixelsHigh();
        bytesPerRow = rep->bytesPerRow();
    }
    // Memory is given back to the system in large blocks, so the peak so far is mostly the JPEG.
    const long before = currentKiB();
    const long peakBefore = peakKiB();

    LW_Link link;
    DistributedNotification answer;
    answer.userInfo = {{QStringLiteral("JPEG"), jpeg}, {QStringLiteral("Name"), QStringLiteral("Doe^Jane")}};
    link.doLinkFromLW(answer);

    const long peakAfter = peakKiB();
    const double bitmapMiB = double(bytesPerRow) * h / (1024.0 * 1024.0);
    std::printf("image %dx%d, JPEG %.1f MiB, decoded bitmap %.1f MiB\n", w, h, jpeg.size() / 1048576.0,
                bitmapMiB);
    std::printf("resident before conversion %.1f MiB (peak so far %.1f MiB), peak after %.1f MiB\n",
                before / 1024.0, peakBefore / 1024.0, peakAfter / 1024.0);
    std::printf("conversion's own peak %.1f MiB = %.2f x the bitmap\n", (peakAfter - before) / 1024.0,
                (peakAfter - before) / 1024.0 / bitmapMiB);
    return 0;
}
