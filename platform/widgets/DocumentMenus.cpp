/*
 * Builds the File menu of a document window and the commands behind it. New, Open and Quit are
 * single actions owned by the controller and shared between the menus, so createApplicationActions
 * has to run before installFileMenu adds them. Close, Save, Save As and Revert are made anew for
 * each window and reach its document through a weak pointer. The application's extra actions are
 * copied into a menu when it is installed, while the recent files are listed again whenever their
 * submenu opens.
 */
#include "platform/widgets/Document.h"
#include "platform/widgets/DocumentController.h"
#include "platform/widgets/Guarded.h"

#include <QAction>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace {

// The platform's shortcuts for a standard command, with the usual one added: desktops without key
// bindings of their own (and the plain X11 and offscreen platforms) lack some or bind others.
QList<QKeySequence> standardShortcuts(QKeySequence::StandardKey key)
{
    QList<QKeySequence> shortcuts = QKeySequence::keyBindings(key);
    QKeySequence usual;
    switch (key) {
    case QKeySequence::New:
        usual = QKeySequence(Qt::CTRL | Qt::Key_N);
        break;
    case QKeySequence::Open:
        usual = QKeySequence(Qt::CTRL | Qt::Key_O);
        break;
    case QKeySequence::Save:
        usual = QKeySequence(Qt::CTRL | Qt::Key_S);
        break;
    case QKeySequence::SaveAs:
        usual = QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S);
        break;
    case QKeySequence::Close:
        usual = QKeySequence(Qt::CTRL | Qt::Key_W);
        break;
    case QKeySequence::Quit:
        usual = QKeySequence(Qt::CTRL | Qt::Key_Q);
        break;
    default:
        break;
    }
    // The platform's own bindings stay in front, so the first of them remains the one a menu
    // shows. Where the platform binds nothing to Quit the result is Ctrl+Q alone; where it already
    // binds Ctrl+S to Save, nothing is added twice.
    if (!usual.isEmpty() && !shortcuts.contains(usual))
        shortcuts.append(usual);
    return shortcuts;
}

} // namespace

void DocumentController::createApplicationActions()
{
    m_newAction = new QAction(tr("&New"), this);
    m_newAction->setShortcuts(standardShortcuts(QKeySequence::New));
    connect(m_newAction, &QAction::triggered, this, [this] { newDocument(); });

    m_openAction = new QAction(tr("&Open\u2026"), this);
    m_openAction->setShortcuts(standardShortcuts(QKeySequence::Open));
    connect(m_openAction, &QAction::triggered, this, [this] { openDocument(); });

    m_quitAction = new QAction(tr("&Quit"), this);
    m_quitAction->setShortcuts(standardShortcuts(QKeySequence::Quit));
    // On macOS this role moves the item into the application menu.
    m_quitAction->setMenuRole(QAction::QuitRole);
    connect(m_quitAction, &QAction::triggered, this, [this] { quit(); });
}

QAction* DocumentController::newAction() const
{
    return m_newAction;
}

QAction* DocumentController::openAction() const
{
    return m_openAction;
}

QAction* DocumentController::quitAction() const
{
    return m_quitAction;
}

// Null and repeated actions are ignored. An action added later appears only in menus installed
// after it, since installFileMenu goes through the list once.
void DocumentController::addFileMenuAction(QAction* action)
{
    if (action && !fileMenuActions().contains(action))
        m_fileMenuActions.append(action);
}

QList<QAction*> DocumentController::fileMenuActions() const
{
    QList<QAction*> actions;
    // The list holds weak pointers: an action destroyed by its owner reads as null here and is
    // left out.
    for (const QPointer<QAction>& action : m_fileMenuActions) {
        if (action)
            actions.append(action);
    }
    return actions;
}

void DocumentController::installFileMenu(Document* document, QMainWindow* window)
{
    // Always the first menu, whatever the window's contents added before it.
    QMenuBar* bar = window->menuBar();
    auto* file = new QMenu(tr("&File"), bar);
    const QList<QAction*> menus = bar->actions();
    // With a null position insertMenu appends, which is what an empty bar needs.
    bar->insertMenu(menus.isEmpty() ? nullptr : menus.first(), file);
    file->addAction(m_newAction);
    file->addAction(m_openAction);
    QMenu* recent = file->addMenu(tr("Open &Recent"));
    connect(recent, &QMenu::aboutToShow, recent, [this, recent] { fillRecentMenu(recent); });
    for (QAction* action : fileMenuActions())
        file->addAction(action);
    file->addSeparator();

    QPointer<Document> target(document);
    auto add = [&](const QString& text, QKeySequence::StandardKey key, auto&& slot) {
        QAction* action = file->addAction(text);
        if (key != QKeySequence::UnknownKey)
            action->setShortcuts(standardShortcuts(key));
        // The connection keeps copies of text and slot, because the references add was called with
        // are gone by the time the action fires. Once the document is destroyed, target is null
        // and the action does nothing. The mnemonic marker is taken out of the text for guarded,
        // so "&Close" becomes "Close".
        connect(action, &QAction::triggered, window, [target, text, slot] {
            if (target)
                guarded(target->window(), QString(text).remove(QLatin1Char('&')),
                        [&] { slot(target.data()); });
        });
        return action;
    };
    add(tr("&Close"), QKeySequence::Close, [this](Document* d) { closeDocument(d); });
    add(tr("&Save"), QKeySequence::Save, [this](Document* d) { saveDocument(d); });
    add(tr("Save &As\u2026"), QKeySequence::SaveAs, [this](Document* d) { saveDocumentAs(d); });
    QAction* revert = add(tr("Re&vert to Saved"), QKeySequence::UnknownKey,
                          [this](Document* d) { revertDocumentToSaved(d); });
    // Reverting needs both a file to go back to and edits to drop, so either signal below can
    // change the answer.
    auto updateRevert = [revert, target] {
        if (target)
            revert->setEnabled(!target->fileName().isEmpty() && target->isDocumentEdited());
    };
    updateRevert();
    // With revert as the context object the connection ends with the action, so the lambda cannot
    // run on a destroyed one.
    connect(document, &Document::documentEditedChanged, revert, updateRevert);
    connect(document, &Document::fileNameChanged, revert, updateRevert);
    file->addSeparator();
    file->addAction(m_quitAction);
}

void DocumentController::fillRecentMenu(QMenu* menu)
{
    // Clearing also deletes the items of the previous opening, which belong to the menu, and their
    // connections with them.
    menu->clear();
    const QStringList files = m_recent.fileNames();
    for (const QString& path : files) {
        // Files of the same name in different folders show the same text; the tips carry the full
        // path.
        QAction* action = menu->addAction(QFileInfo(path).fileName());
        action->setToolTip(path);
        action->setStatusTip(path);
        connect(action, &QAction::triggered, this, [this, path] { openDocumentWithContentsOfFile(path); });
    }
    if (!files.isEmpty())
        menu->addSeparator();
    QAction* clear = menu->addAction(tr("Clear Menu"));
    clear->setEnabled(!files.isEmpty());
    connect(clear, &QAction::triggered, this, [this] { m_recent.clear(); });
}
