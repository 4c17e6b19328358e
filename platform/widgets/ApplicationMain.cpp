#include "platform/widgets/ApplicationMain.h"

#include "platform/core/DateFormatter.h"
#include "platform/core/LocalTimeZone.h"
#include "platform/core/RecoveryStore.h"
#include "platform/widgets/Autosaver.h"
#include "platform/widgets/Document.h"
#include "platform/widgets/Guarded.h"
#include "platform/widgets/SingleInstance.h"
#include "platform/widgets/SystemFonts.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QLibraryInfo>
#include <QLocale>
#include <QMainWindow>
#include <QMetaMethod>
#include <QTranslator>

namespace {

ApplicationDescription& registeredBundle()
{
    static ApplicationDescription description;
    return description;
}

void installTranslations(const QStringList& baseNames)
{
    const QString appDir = QCoreApplication::applicationDirPath();
    const QStringList folders = {appDir + QStringLiteral("/translations"),
                                 appDir + QStringLiteral("/../share/pelion/translations"),
                                 QStringLiteral(":/translations")};
    for (const QString& base : baseNames) {
        for (const QString& folder : folders) {
            auto* translator = new QTranslator(QCoreApplication::instance());
            if (translator->load(QLocale(), base, QStringLiteral("_"), folder)) {
                QCoreApplication::installTranslator(translator);
                break;
            }
            delete translator;
        }
    }
    auto* qtTranslator = new QTranslator(QCoreApplication::instance());
    if (qtTranslator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtTranslator);
    else
        delete qtTranslator;
}

// The image format plug-ins, loaded on a thread of their own while the main thread reads the documents
// and builds their windows: the menu bar's style icon has Qt load every one of them, with their libraries,
// and Qt's plug-in loader lets the main thread wait only for what is not loaded yet. Then the locale's
// date format data, which ICU keeps for the process under its own locks: the document's first date
// formatter, made once the window is built, then costs a third of what it did. (The font configuration
// has a thread of its own, started earlier: SystemFonts.)
void warmUpImageFormatsAndDates()
{
    QImageReader::supportedImageFormats();
    DateFormatter::createShortStyle();
}

} // namespace

bool registerMainBundle(const ApplicationDescription& description)
{
    registeredBundle() = description;
    return true;
}

const ApplicationDescription& mainBundle()
{
    return registeredBundle();
}

ApplicationLaunch::ApplicationLaunch(const ApplicationDescription& description)
    : m_description(description), m_imageFormats(warmUpImageFormatsAndDates)
{
    // Before the first date is read or drawn; the program keeps the zone it started in. (Done already where
    // the font configuration started loading before the application object.)
    LocalTimeZone::fixForThisProcess();
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        SystemFonts::load();
        // With no thread to spare, the plug-ins and the date data load when first needed, as they would
        // anyway.
        m_imageFormats.start();
    }
    if (!m_description.organizationName.isEmpty())
        QCoreApplication::setOrganizationName(m_description.organizationName);
    if (!m_description.applicationName.isEmpty())
        QCoreApplication::setApplicationName(m_description.applicationName);
    if (!m_description.applicationDisplayName.isEmpty())
        QGuiApplication::setApplicationDisplayName(m_description.applicationDisplayName);
    if (!m_description.desktopFileName.isEmpty()) {
        QGuiApplication::setDesktopFileName(m_description.desktopFileName);
        QApplication::setWindowIcon(QIcon::fromTheme(m_description.desktopFileName));
    }
    installTranslations(m_description.translations);

    m_controller = std::make_unique<DocumentController>();
    for (const DocumentType& type : std::as_const(m_description.documentTypes))
        m_controller->registerDocumentType(type);
}

ApplicationLaunch::~ApplicationLaunch()
{
    m_imageFormats.join();
    SystemFonts::join();
    // The autosaver lets go of the documents first, so that those still open keep their copies; documents
    // go before the interface objects that may have created them.
    m_autosaver.reset();
    m_controller.reset();
    m_instance.reset();
    m_interfaceOwner.reset();
}

void ApplicationLaunch::loadMainInterface()
{
    m_interfaceOwner = std::make_unique<QObject>();
    m_interfaceOwner->setObjectName(QStringLiteral("MainInterface"));
    if (!m_description.loadMainInterface)
        return;
    const QString what =
        QCoreApplication::translate("ApplicationMain", "The application could not start up.");
    if (!guarded(nullptr, what, [&] { m_description.loadMainInterface(m_interfaceOwner.get()); }))
        return;
    for (QObject* object : mainInterfaceObjects()) {
        const QMetaObject* meta = object->metaObject();
        if (meta->indexOfMethod("awakeFromNib()") < 0)
            continue;
        guarded(nullptr, what, [&] {
            // A direct call, so an exception reaches the guard.
            meta->method(meta->indexOfMethod("awakeFromNib()")).invoke(object, Qt::DirectConnection);
        });
    }
}

bool ApplicationLaunch::openPaths(const QStringList& paths)
{
    bool folderShown = false;
    for (const QString& path : paths) {
        if (m_description.openFolder && QFileInfo(path).isDir())
            folderShown = m_description.openFolder(path) || folderShown;
        else
            m_controller->openDocumentWithContentsOfFile(path);
    }
    return folderShown;
}

void ApplicationLaunch::openStartupDocuments(const QStringList& files)
{
    const bool folderShown = openPaths(files);
    // Without a window the program would run unseen, so a failed open still leaves one document.
    if (m_controller->documents().isEmpty() && !folderShown)
        m_controller->newDocument();
    m_startupDone = true;
    const QList<QStringList> pending = std::exchange(m_pendingRequests, {});
    for (const QStringList& request : pending)
        handleRequest(request);
}

bool ApplicationLaunch::handOverToRunningInstance(const QStringList& files)
{
    if (m_instance)
        return m_instance->role() == SingleInstance::Role::HandedOver;
    m_instance = std::make_unique<SingleInstance>(m_description.desktopFileName);
    QObject::connect(m_instance.get(), &SingleInstance::openRequested, m_instance.get(),
                     [this](const QStringList& requested) { handleRequest(requested); });
    QObject::connect(m_instance.get(), &SingleInstance::activateRequested, m_instance.get(),
                     [this] { handleRequest({}); });
    return m_instance->start(files) == SingleInstance::Role::HandedOver;
}

void ApplicationLaunch::handleRequest(const QStringList& files)
{
    if (!m_startupDone) {
        m_pendingRequests.append(files);
        return;
    }
    // An open document only comes to the front: one window, and one process, per file.
    openPaths(files);
    if (!files.isEmpty())
        return;
    const QList<Document*> documents = m_controller->documents();
    if (documents.isEmpty()) {
        m_controller->newDocument();
    } else if (QMainWindow* window = documents.last()->window()) {
        window->show();
        window->raise();
        window->activateWindow();
    }
}

void ApplicationLaunch::startDocumentSafety(const QString& recoveryFolder)
{
    if (m_autosaver)
        return;
    m_controller->setWatchesDocumentFiles(true);
    m_autosaver = std::make_unique<Autosaver>(
        m_controller.get(), std::make_unique<RecoveryStore>(
                                recoveryFolder.isEmpty() ? RecoveryStore::defaultFolder() : recoveryFolder));
    m_autosaver->offerAbandonedCopies();
}

DocumentController* ApplicationLaunch::documentController() const
{
    return m_controller.get();
}

QList<QObject*> ApplicationLaunch::mainInterfaceObjects() const
{
    QList<QObject*> objects;
    if (m_interfaceOwner) {
        for (QObject* child : m_interfaceOwner->children())
            objects.append(child);
    }
    return objects;
}

int ApplicationMain(int argc, char** argv)
{
    SystemFonts::loadBeforeApplication();
    QApplication application(argc, argv);
    ApplicationLaunch launch(mainBundle());
    const QStringList arguments = QApplication::arguments().mid(1);
    const QStringList files =
        mainBundle().pathsForArguments ? mainBundle().pathsForArguments(arguments) : arguments;
    if (launch.handOverToRunningInstance(files))
        return 0;
    launch.loadMainInterface();
    launch.startDocumentSafety();
    launch.openStartupDocuments(files);
    return QApplication::exec();
}
