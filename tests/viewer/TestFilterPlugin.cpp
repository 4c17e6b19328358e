// A small plug-in for the host tests: it records what the host handed it and answers the way the
// link plug-in does, by writing a DICOM file into the incoming folder under a hidden name and then
// moving it into place.

#include "viewer/BrowserController.h"
#include "viewer/DCMCalendarDate.h"
#include "viewer/DCMObject.h"
#include "viewer/DCMPixelDataAttribute.h"
#include "viewer/PluginFilter.h"
#include "viewer/ViewerController.h"
#include "viewer/ViewerImage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

// Acts inside the viewer as a plug-in that leaves two things for the host tests to look at: a JSON
// log of the state it met when called and, unless the setting "answer" is "none", a small DICOM
// file in the incoming folder. initPlugin sets a flag that filterImage logs, which shows whether
// initialisation came first. The failures it checks for return numbers from 95 to 99, one per
// step, so the result tells how far a call got.
class TestFilter : public PluginFilter
{
public:
    void initPlugin() override { m_initialised = true; }

    std::int64_t filterImage(const QString& menuName) override
    {
        BrowserController* browser = BrowserController::currentBrowser();
        ViewerController* viewer = viewerController();
        if (browser == nullptr || viewer == nullptr)
            return 99;
        const std::int16_t index = viewer->imageView()->curImage();
        // value() gives a null pointer when no image has this index, as with an empty list, and
        // the call then ends with 98.
        const std::shared_ptr<ViewerImage> image = viewer->fileList().value(index);
        if (!image)
            return 98;

        QJsonObject log;
        log[QStringLiteral("menuName")] = menuName;
        log[QStringLiteral("initialised")] = m_initialised;
        log[QStringLiteral("mainThread")] =
            QThread::currentThread() == QCoreApplication::instance()->thread();
        // The loop level is 0 until an event loop runs in this thread, so this tells a call made
        // from a running loop from a direct one.
        log[QStringLiteral("inEventLoop")] = QThread::currentThread()->loopLevel() > 0;
        log[QStringLiteral("curImage")] = index;
        log[QStringLiteral("images")] = int(viewer->fileList().size());
        log[QStringLiteral("name")] = image->valueForKeyPath(QStringLiteral("series.study.name")).toString();
        log[QStringLiteral("setting")] = setting(QStringLiteral("linkedBundleIdentifier")).toString();
        log[QStringLiteral("documents")] = browser->documentsDirectory();
        QFile logFile(QDir(browser->documentsDirectory()).filePath(QStringLiteral("filter-log.json")));
        if (!logFile.open(QIODevice::WriteOnly))
            return 97;
        logFile.write(QJsonDocument(log).toJson());
        // Closed before the answer is made, so the log is complete on disk by the time ANSWER.dcm
        // can appear.
        logFile.close();

        if (setting(QStringLiteral("answer")).toString() == QLatin1String("none"))
            return 0;
        const QDir incoming(browser->documentsDirectory() + QStringLiteral("/INCOMING.noindex"));
        // Files still being written, which the importer must leave alone.
        for (const char* name : {".hidden.dcm", "partial.dcm.part", "partial.dcm.tmp"}) {
            QFile file(incoming.filePath(QLatin1String(name)));
            if (!file.open(QIODevice::WriteOnly))
                return 96;
            file.write("not yet");
        }
        auto object = DCMObject::secondaryCaptureObjectWithBitDepth(8, 1, 1);
        // Four bytes are 2 x 2 pixels of one byte each, matching the Rows and Columns of 2 set
        // below.
        const QByteArray pixels(4, '\x7F');
        bool ok = object->setAttributeValues({image->valueForKeyPath(QStringLiteral("series.study.name"))},
                                             QStringLiteral("PatientsName"));
        for (const char* name : {"Rows", "Columns"})
            ok = ok && object->setAttributeValues({2}, QLatin1String(name));
        auto attribute = std::make_shared<DCMPixelDataAttribute>(
            DCMAttributeTag::tagWithName(QStringLiteral("PixelData")), QStringLiteral("OB"), pixels.size(),
            QByteArray(), QString(), DCMTransferSyntax::ExplicitVRLittleEndianTransferSyntax(), object.get(),
            false);
        attribute->addFrame(pixels);
        ok = ok && object->setAttribute(attribute);
        const QString hidden = incoming.filePath(QStringLiteral(".ANSWER.dcm"));
        ok = ok &&
             object->writeToFile(hidden, DCMTransferSyntax::ExplicitVRLittleEndianTransferSyntax(), 0, false);
        // Within one folder the rename shows the importer the whole file at once. QFile::rename
        // does not overwrite, so an ANSWER.dcm still there from an earlier call ends in 95.
        ok = ok && QFile::rename(hidden, incoming.filePath(QStringLiteral("ANSWER.dcm")));
        if (!ok)
            return 95;
        return setting(QStringLiteral("result")).toLongLong();
    }

private:
    bool m_initialised = false;
};

PELION_EXPORT_PLUGIN(TestFilter)
