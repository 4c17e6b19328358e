#include "platform/widgets/ApplicationMain.h"

#include "platform/widgets/Document.h"
#include "platform/widgets/Guarded.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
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

ApplicationLaunch::ApplicationLaunch(const ApplicationDescription& description) : m_description(description)
{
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
    // Documents go before the interface objects that may have created them.
    m_controller.reset();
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

void ApplicationLaunch::openStartupDocuments(const QStringList& files)
{
    for (const QString& file : files)
        m_controller->openDocumentWithContentsOfFile(file);
    // Without a window the program would run unseen, so a failed open still leaves one document.
    if (m_controller->documents().isEmpty())
        m_controller->newDocument();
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
    QApplication application(argc, argv);
    ApplicationLaunch launch(mainBundle());
    launch.loadMainInterface();
    launch.openStartupDocuments(QApplication::arguments().mid(1));
    return QApplication::exec();
}
