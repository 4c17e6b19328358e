#pragma once

#include "platform/link/DistributedNotificationCenter.h"
#include "viewer/PluginFilter.h"

#include <QString>
#include <QVariantMap>
#include <memory>

class BitmapImageRep;

// The viewer side of the link's answer: turns an image sent back by the linked application into a
// one-frame DICOM secondary-capture file with 8-bit samples in the viewer's incoming folder, with the
// patient and study details of the answer and the date and time of the conversion. An answer that
// names the study it belongs to (a valid "StudyInstanceUID") is filed into that study as a derived
// image of a new series; any other answer makes a study of its own. Holds no state between answers.
//
// Every answer that is dropped logs one line "answer dropped: <reason>"; details changed to fit DICOM
// (texts cut or cleaned, wrongly typed optional keys ignored) are logged in one line as well.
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
    // Optional, echoed from the hand-off: the study the image is to be filed with.
    static const QString kStudyInstanceUIDKey; // "StudyInstanceUID": text, a UID
    static const QString kAccessionNumberKey;  // "AccessionNumber": text

    // Converts the answer; runs on the main thread. An answer without an image, whose image does not
    // decode or is damaged, or whose Name, Identifier or DateOfBirth has the wrong type (the
    // patient's identity is never guessed) writes nothing.
    virtual void doLinkFromLW(const DistributedNotification& notification);

    // doLinkFromLW's work once the image is decoded: the DICOM object from the bitmap and the answer's
    // details, written into the incoming folder. The path of the file written; empty when nothing was.
    QString writeSecondaryCapture(std::unique_ptr<BitmapImageRep> bitmap, const QVariantMap& userInfo);

    // True for a DICOM UID: at most 64 characters, numbers without leading zeros joined by dots.
    static bool isValidUID(const QString& text);

    // The incoming folder's file names, in the order they are tried: "JTD100001.dcm", "JTD100002.dcm"...
    static QString incomingFileName(int index);
};
