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

ApplicationLaunch::ApplicationLaunch(const ApplicationDescription& description) : description_(description)
{
    if (!description_.organizationName.isEmpty())
        QCoreApplication::setOrganizationName(description_.organizationName);
    if (!description_.applicationName.isEmpty())
        QCoreApplication::setApplicationName(description_.applicationName);
    if (!description_.applicationDisplayName.isEmpty())
        QGuiApplication::setApplicationDisplayName(description_.applicationDisplayName);
    if (!description_.desktopFileName.isEmpty()) {
        QGuiApplication::setDesktopFileName(description_.desktopFileName);
        QApplication::setWindowIcon(QIcon::fromTheme(description_.desktopFileName));
    }
    installTranslations(description_.translations);

    controller_ = std::make_unique<DocumentController>();
    for (const DocumentType& type : std::as_const(description_.documentTypes))
        controller_->registerDocumentType(type);
}

ApplicationLaunch::~ApplicationLaunch()
{
    // Documents go before the interface objects that may have created them.
    controller_.reset();
    interfaceOwner_.reset();
}

void ApplicationLaunch::loadMainInterface()
{
    interfaceOwner_ = std::make_unique<QObject>();
    interfaceOwner_->setObjectName(QStringLiteral("MainInterface"));
    if (!description_.loadMainInterface)
        return;
    const QString what =
        QCoreApplication::translate("ApplicationMain", "The application could not start up.");
    if (!guarded(nullptr, what, [&] { description_.loadMainInterface(interfaceOwner_.get()); }))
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
        controller_->openDocumentWithContentsOfFile(file);
    // Without a window the program would run unseen, so a failed open still leaves one document.
    if (controller_->documents().isEmpty())
        controller_->newDocument();
}

DocumentController* ApplicationLaunch::documentController() const
{
    return controller_.get();
}

QList<QObject*> ApplicationLaunch::mainInterfaceObjects() const
{
    QList<QObject*> objects;
    if (interfaceOwner_) {
        for (QObject* child : interfaceOwner_->children())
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
