// Writes the benchmarks' 24-megapixel JPEG to a file, for the comparison script: write-jpeg OUT.jpg
#include "BenchSupport.h"

#include <QFile>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    QFile out(QString::fromLocal8Bit(argv[1]));
    return out.open(QIODevice::WriteOnly) && out.write(makeLargeJpeg()) > 0 ? 0 : 1;
}
