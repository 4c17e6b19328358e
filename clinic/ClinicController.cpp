/*
 * Keeps at most one live window per cleaned folder path and supplies the File menu action that
 * asks for a folder. The action's handler ends in openFolder, which reuses a window already
 * showing that path or makes a new one. Windows are held through guarded pointers, so one that is
 * destroyed elsewhere leaves a null entry, which the code here skips or purges. The menu action
 * exists only once awakeFromNib has run.
 */
#include "clinic/ClinicController.h"

#include "clinic/ClinicWindow.h"
#include "cohort/SeverityBands.h"
#include "platform/core/UserDefaults.h"
#include "platform/widgets/DocumentController.h"
#include "platform/widgets/Guarded.h"
#include "platform/widgets/SystemFonts.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

ClinicController* g_shared = nullptr;

// The first listed document type decides; with no controller or no types the user default is read,
// and an empty value there gives "pelion".
QString documentExtension()
{
    if (DocumentController* controller = DocumentController::sharedDocumentController()) {
        const QList<DocumentType> types = controller->documentTypes();
        if (!types.isEmpty())
            return controller->fileExtensionOfType(types.constFirst().name);
    }
    const QString stored =
        UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("DataFile Extension"));
    return stored.isEmpty() ? QStringLiteral("pelion") : stored;
}

} // namespace

ClinicController::ClinicController(QObject* parent) : QObject(parent)
{
    g_shared = this;
}

ClinicController::~ClinicController()
{
    // Windows already destroyed read as null here; those still open are deleted with the
    // controller.
    for (const QPointer<ClinicWindow>& window : std::as_const(m_windows)) {
        if (window)
            delete window.data();
    }
    // A controller constructed later has taken over the pointer, so only the current holder clears
    // it.
    if (g_shared == this)
        g_shared = nullptr;
}

ClinicController* ClinicController::sharedClinicController()
{
    return g_shared;
}

void ClinicController::awakeFromNib()
{
    SeverityBands::registerDefaults(UserDefaults::standardUserDefaults());
    m_openAction = new QAction(tr("Open Clinic &Folder\u2026"), this);
    m_openAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    connect(m_openAction, &QAction::triggered, this, &ClinicController::openClinicFolder);
    if (DocumentController* controller = DocumentController::sharedDocumentController())
        controller->addFileMenuAction(m_openAction);
}

void ClinicController::openClinicFolder()
{
    QWidget* parent = QApplication::activeWindow();
    const QString start = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString folder = QFileDialog::getExistingDirectory(parent, tr("Open Clinic Folder"), start);
    // A cancelled dialog returns an empty string.
    if (!folder.isEmpty())
        openFolder(folder);
}

// The parent serves only the failure report; the new window is not given it.
ClinicWindow* ClinicController::openFolder(const QString& folder, QWidget* parent)
{
    const QFileInfo info(folder);
    if (!info.isDir()) {
        reportFailure(parent, tr("The clinic folder could not be opened."),
                      tr("%1 is not a folder.").arg(QDir::toNativeSeparators(folder)));
        return nullptr;
    }
    // Different spellings must compare equal below: "/data/x/../clinic/" becomes "/data/clinic".
    // Symbolic links are not resolved.
    const QString path = QDir::cleanPath(info.absoluteFilePath());
    // Must come before the loop, which dereferences each entry without a null check.
    m_windows.removeAll(nullptr);
    for (const QPointer<ClinicWindow>& window : std::as_const(m_windows)) {
        if (window->folder() == path) {
            window->show();
            window->raise();
            window->activateWindow();
            return window;
        }
    }
    SystemFonts::awaitLoad();
    auto* window = new ClinicWindow(path, documentExtension());
    m_windows << window;
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

QList<ClinicWindow*> ClinicController::windows() const
{
    QList<ClinicWindow*> list;
    for (const QPointer<ClinicWindow>& window : m_windows) {
        if (window)
            list << window;
    }
    return list;
}

QStringList ClinicController::pathsForArguments(const QStringList& arguments)
{
    QStringList paths;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // The extra increment consumes the folder, so "--clinic", "/a", "b" gives "/a", "b".
        if (argument == QLatin1String("--clinic") && i + 1 < arguments.size())
            paths << arguments.at(++i);
        else if (argument.startsWith(QLatin1String("--clinic=")))
            paths << argument.mid(9);
        else
            paths << argument;
    }
    return paths;
}
