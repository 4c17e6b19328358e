#include "frameworks/loomwork/LoomworkDocument.h"
#include "frameworks/loomwork/LoomworkExport.h"
#include "frameworks/loomwork/LoomworkExportSupport.h"
#include "platform/widgets/Guarded.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>

using namespace LoomworkExport::detail;

void LoomworkExport::installPrintCommands(LoomworkDocument* document, QMainWindow* window,
                                          QTabWidget* tabView)
{
    if (!document || !window)
        return;
    QPointer<LoomworkDocument> target(document);
    QPointer<QTabWidget> tabs(tabView);
    auto makeAction = [&](const QString& text, const QString& objectName, bool preview) {
        auto* action = new QAction(text, window);
        action->setObjectName(objectName);
        QObject::connect(action, &QAction::triggered, window, [target, tabs, window, preview] {
            if (!target)
                return;
            guarded(window, tr("The graph could not be printed."), [&] {
                target->synchronizeToData();
                printSelectedPage(window, tabs, target->displayName(), preview);
                target->synchronizeFromData();
            });
        });
        return action;
    };
    QAction* printPreview = makeAction(tr("Print Previe&w\u2026"), QStringLiteral("PrintPreview"), true);
    QAction* print = makeAction(tr("&Print\u2026"), QStringLiteral("Print"), false);
    print->setShortcut(QKeySequence::Print);
    insertIntoFileMenu(window, {printPreview, print});
}

void LoomworkExport::insertIntoFileMenu(QMainWindow* window, const QList<QAction*>& actions)
{
    // Into the File menu, just above its last group (Quit); the window keeps the shortcuts either way.
    const QString fileTitle = withoutMnemonic(QCoreApplication::translate("DocumentController", "&File"));
    QMenu* fileMenu = nullptr;
    for (QAction* entry : window->menuBar()->actions()) {
        if (entry->menu() && withoutMnemonic(entry->text()) == fileTitle) {
            fileMenu = entry->menu();
            break;
        }
    }
    if (!fileMenu) {
        window->addActions(actions);
        return;
    }
    QAction* before = nullptr;
    const QList<QAction*> entries = fileMenu->actions();
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        if ((*it)->isSeparator()) {
            before = *it;
            break;
        }
    }
    fileMenu->insertSeparator(before);
    fileMenu->insertActions(before, actions);
}

namespace {

// The button beside an export's notice that opens the folder written to; one per window, made hidden.
QToolButton* openFolderButton(QMainWindow* window)
{
    QStatusBar* bar = window->statusBar();
    auto* button = bar->findChild<QToolButton*>(QStringLiteral("openExportFolder"));
    if (button)
        return button;
    button = new QToolButton(bar);
    button->setObjectName(QStringLiteral("openExportFolder"));
    button->setText(tr("Open Folder"));
    button->setAutoRaise(true);
    bar->addPermanentWidget(button);
    // The bar takes the height it has with the button now, while the window is being built: a bar that
    // grew with the first export would take that height from the graphs, so that the window's graph
    // would no longer be the size just exported.
    const int height =
        bar->layout() ? bar->layout()->minimumSize().height() : bar->minimumSizeHint().height();
    bar->setMinimumHeight(std::max(height, bar->minimumSizeHint().height()));
    button->hide();
    QObject::connect(button, &QToolButton::clicked, button, [button] {
        LoomworkExport::userInterface().openFolder(button->property("folder").toString());
    });
    return button;
}

} // namespace

void LoomworkExport::prepareExportNotice(QMainWindow* window)
{
    if (window)
        openFolderButton(window);
}

void LoomworkExport::announceExport(QMainWindow* window, const QStringList& files)
{
    if (!window || files.isEmpty())
        return;
    const QString folder = QFileInfo(files.first()).absolutePath();
    QStringList names;
    for (const QString& file : files)
        names << QStringLiteral("“%1”").arg(QFileInfo(file).fileName());
    window->statusBar()->showMessage(
        tr("Exported %1 to “%2”.").arg(names.join(QStringLiteral(", ")), QDir::toNativeSeparators(folder)));
    // One button for the latest export's folder, kept beside the message until the next export.
    QToolButton* button = openFolderButton(window);
    button->setProperty("folder", folder);
    button->setToolTip(QDir::toNativeSeparators(folder));
    button->show();
}
