#pragma once

#include "plugin/LW_Link.h"

#include <cstdint>

// The plug-in the viewer instantiates. It hands the study of the image shown to the linked
// application (known only by the "linkedBundleIdentifier" setting), launching or activating that
// application first, and listens from initPlugin() until it is destroyed for the application's
// answers, which it converts on the main thread.
//
// Notifications travel under the name "<identifier>.osirixLink" with the object "OsirixLink" for the
// hand-off and "OsirixLinkReturn" for an answer. The hand-off goes only to the connection that owns
// the bus name <identifier>, and an answer counts only when that same owner sent it, so no other
// program on the bus can read a patient's details or plant an image.
class CorvelLink : public LW_Link
{
    Q_OBJECT
public:
    static const QString kIdentifierSetting; // "linkedBundleIdentifier"
    static const QString kHandOffObject;     // "OsirixLink"
    static const QString kAnswerObject;      // "OsirixLinkReturn"
    // How long the hand-off waits for the linked application to be ready, in seconds.
    static constexpr double kWaitWhenRunning = 0.5;
    static constexpr double kWaitWhenLaunched = 3.0;

    CorvelLink();
    // Stops listening for answers; an answer already scheduled for this plug-in is dropped.
    ~CorvelLink() override;

    void initPlugin() override;
    // Hands the current image's study off; blocks the calling thread for the wait. Always 0.
    std::int64_t filterImage(const QString& menuName) override;

    // The answer observer: checks the sender and schedules doLinkFromLW on the main thread.
    void notifiedOfLinkFromCorvel(const DistributedNotification& notification);

    QString linkedBundleIdentifier() const;
    // "<identifier>.osirixLink".
    QString notificationName() const;
};
