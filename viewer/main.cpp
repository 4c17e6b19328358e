#include "viewer/ViewerHost.h"

#include <QCoreApplication>
#include <dcmtk/config/osconfig.h>
#include <dcmtk/oflog/oflog.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Files are checked and refused with a message of our own; DCMTK's parser chatter adds nothing.
    OFLog::configure(OFLogger::FATAL_LOG_LEVEL);
    QCoreApplication::setApplicationName(QStringLiteral("viewer-host"));
    return ViewerHost::run(QCoreApplication::arguments());
}
