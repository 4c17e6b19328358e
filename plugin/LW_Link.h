#pragma once

#include "platform/core/DistributedNotificationCenter.h"
#include "viewer/PluginFilter.h"

#include <QString>
#include <QVariantMap>
#include <memory>

class BitmapImageRep;

// The viewer side of the link's answer: turns an image sent back by the linked application into a
// one-frame DICOM secondary-capture file with 8-bit samples in the viewer's incoming folder, with the
// patient and study details of the answer and the date and time of the conversion. Holds no state
// between answers.
class LW_Link : public PluginFilter
{
    Q_OBJECT
public:
    // The answer notification's keys.
    static const QString kImageKey;       // "JPEG": encoded image data
    static const QString kNameKey;        // "Name": text
    static const QString kIdentifierKey;  // "Identifier": text
    static const QString kDescriptionKey; // "StudyDescription": text
    static const QString kDateOfBirthKey; // "DateOfBirth": date

    // Converts the answer; runs on the main thread. An answer without an image, with a detail of the
    // wrong type, or whose image does not decode writes nothing and logs nothing.
    virtual void doLinkFromLW(const DistributedNotification& notification);

    // doLinkFromLW's work once the image is decoded: the DICOM object from the bitmap and the answer's
    // details, written into the incoming folder. The path of the file written; empty when nothing was.
    QString writeSecondaryCapture(std::unique_ptr<BitmapImageRep> bitmap, const QVariantMap& userInfo);

    // The incoming folder's file names, in the order they are tried: "JTD100001.dcm", "JTD100002.dcm"...
    static QString incomingFileName(int index);
};
