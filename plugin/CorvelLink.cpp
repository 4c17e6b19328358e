#include "plugin/CorvelLink.h"

#include "platform/link/MainThread.h"
#include "platform/link/SystemLog.h"
#include "platform/link/Workspace.h"
#include "viewer/ViewerController.h"
#include "viewer/ViewerImage.h"

const QString CorvelLink::kIdentifierSetting = QStringLiteral("linkedBundleIdentifier");
const QString CorvelLink::kHandOffObject = QStringLiteral("OsirixLink");
const QString CorvelLink::kAnswerObject = QStringLiteral("OsirixLinkReturn");

CorvelLink::CorvelLink() = default;

CorvelLink::~CorvelLink()
{
    // Every answer subscription of this object, whatever the setting says by now.
    if (DistributedNotificationCenter* center = DistributedNotificationCenter::defaultCenter())
        center->removeObserver(this, QString(), kAnswerObject);
}

QString CorvelLink::linkedBundleIdentifier() const
{
    return setting(kIdentifierSetting).toString();
}

QString CorvelLink::notificationName() const
{
    return QStringLiteral("%1.osirixLink").arg(linkedBundleIdentifier());
}

void CorvelLink::initPlugin()
{
    if (linkedBundleIdentifier().isEmpty())
        return;
    DistributedNotificationCenter* center = DistributedNotificationCenter::defaultCenter();
    if (center == nullptr)
        return;
    center->addObserver(
        this, [this](const DistributedNotification& notification) { notifiedOfLinkFromCorvel(notification); },
        notificationName(), kAnswerObject);
}

std::int64_t CorvelLink::filterImage(const QString& menuName)
{
    Q_UNUSED(menuName);
    const QString identifier = linkedBundleIdentifier();
    Workspace& workspace = Workspace::sharedWorkspace();

    // Every entry is looked at; the names are compared exactly, case included.
    bool running = false;
    for (const QVariantMap& application : workspace.launchedApplications()) {
        const QVariant bundleIdentifier = application.value(Workspace::kBundleIdentifierKey);
        if (bundleIdentifier.typeId() == QMetaType::QString && bundleIdentifier.toString() == identifier)
            running = true;
    }

    // Asked for in every case: a running application is brought forward, another one started.
    workspace.launchAppWithBundleIdentifier(identifier, Workspace::LaunchDefault, QVariant(), nullptr);

    sleepUntilDate(dateWithTimeIntervalSinceNow(running ? kWaitWhenRunning : kWaitWhenLaunched));

    ViewerController* viewer = viewerController();
    if (viewer == nullptr)
        return 0;
    const std::int16_t index = viewer->imageView()->curImage();
    const std::shared_ptr<ViewerImage> image = viewer->fileList().value(index);
    if (!image)
        return 0;

    // A value the study lacks is left out; the others still go, in this order. The study's UID and
    // accession number let the linked application's answer be filed with the study it came from.
    QVariantMap userInfo;
    QStringList keyOrder;
    const std::pair<const char*, const char*> entries[] = {
        {"Name", "series.study.name"},
        {"Identifier", "series.study.patientID"},
        {"DateOfBirth", "series.study.dateOfBirth"},
        {"DateOfStudy", "series.study.date"},
        {"StudyInstanceUID", "series.study.studyInstanceUID"},
        {"AccessionNumber", "series.study.accessionNumber"}};
    for (const auto& [key, keyPath] : entries) {
        const QVariant value = image->valueForKeyPath(QString::fromLatin1(keyPath));
        keyOrder.append(QString::fromLatin1(key));
        if (value.isValid())
            userInfo.insert(QString::fromLatin1(key), value);
    }

    // Only the application that owns the identifier gets the patient's details.
    DistributedNotificationCenter* center = DistributedNotificationCenter::defaultCenter();
    if (center == nullptr)
        return 0;
    const QString owner = center->ownerOfName(identifier);
    if (!owner.isEmpty())
        center->postNotificationName(notificationName(), kHandOffObject, userInfo, owner, keyOrder);
    return 0;
}

void CorvelLink::notifiedOfLinkFromCorvel(const DistributedNotification& notification)
{
    // An answer counts only from the application that owns the identifier now.
    DistributedNotificationCenter* center = DistributedNotificationCenter::defaultCenter();
    if (center == nullptr)
        return;
    const QString owner = center->ownerOfName(linkedBundleIdentifier());
    if (notification.sender.isEmpty() || notification.sender != owner) {
        SystemLog::log(QStringLiteral("answer dropped: sent by %1, not by the owner of %2 (%3)")
                           .arg(notification.sender.isEmpty() ? QStringLiteral("an unknown sender")
                                                              : notification.sender,
                                linkedBundleIdentifier(),
                                owner.isEmpty() ? QStringLiteral("nobody") : owner));
        return;
    }
    MainThread::perform(this, [this, notification] { doLinkFromLW(notification); });
}
