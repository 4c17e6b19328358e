#pragma once

#include "platform/core/WarmUp.h"
#include "platform/widgets/DocumentController.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class Autosaver;
class SingleInstance;

// What the application declares about itself: its names, its document types and its main interface.
struct ApplicationDescription
{
    QString organizationName;
    QString applicationName;
    QString applicationDisplayName;
    // Reverse-DNS id; also the desktop file's and the icon's name.
    QString desktopFileName;
    QList<DocumentType> documentTypes;
    // Base names of translation files ("pelion" → pelion_de.qm ...), looked up for the user's locale.
    QStringList translations;
    // Loads the main interface: creates its objects as children of owner. Once all exist, each that has
    // an invokable awakeFromNib() receives it.
    std::function<void(QObject* owner)> loadMainInterface;
    // The program's own command-line options turned into the paths they name ("--clinic DIR" into DIR),
    // before the paths are opened here or handed to the running instance; none when empty.
    std::function<QStringList(const QStringList& arguments)> pathsForArguments;
    // Opens a folder named at start or handed over (a folder is never a document); true when it showed a
    // window. Folders are opened as documents (and fail) when empty.
    std::function<bool(const QString& folder)> openFolder;
};

// Declares the running program's description; the program does so before main runs.
bool registerMainBundle(const ApplicationDescription& description);
const ApplicationDescription& mainBundle();

// Start-up after the application object exists: applies the names, installs translations, creates the
// document controller with the document types, loads the main interface and sends awakeFromNib, and
// opens the documents named at start. Destroying it closes the documents and the interface.
class ApplicationLaunch
{
public:
    explicit ApplicationLaunch(const ApplicationDescription& description);
    ~ApplicationLaunch();
    ApplicationLaunch(const ApplicationLaunch&) = delete;
    ApplicationLaunch& operator=(const ApplicationLaunch&) = delete;

    // Finds the running instance of the application in the user's session (by its desktop file name, on
    // the session bus) and hands it the files. True when it took them: this process has nothing more to
    // do. Otherwise this process becomes the running instance (or runs alone without a bus), and opens
    // what later starts hand over once openStartupDocuments has run.
    bool handOverToRunningInstance(const QStringList& files);

    void loadMainInterface();
    // Opens each file (a folder through the description's openFolder); when none was named, or nothing
    // could be opened, one new untitled document.
    void openStartupDocuments(const QStringList& files);
    // Turns on what keeps documents safe while the program runs: recovery copies of edited documents in
    // recoveryFolder (empty: RecoveryStore::defaultFolder()), watching the documents' files for changes by
    // other programs; then offers the recovery copies that ended processes left.
    void startDocumentSafety(const QString& recoveryFolder = QString());

    DocumentController* documentController() const;
    QList<QObject*> mainInterfaceObjects() const;

private:
    bool openPaths(const QStringList& paths);

    ApplicationDescription m_description;
    // Loads Qt's image format plug-ins and the locale's date format data beside the start-up.
    WarmUp m_imageFormats;
    std::unique_ptr<QObject> m_interfaceOwner;
    std::unique_ptr<DocumentController> m_controller;
    std::unique_ptr<Autosaver> m_autosaver;
    std::unique_ptr<SingleInstance> m_instance;
    // Requests of later starts that came before the start-up documents were open.
    bool m_startupDone = false;
    QList<QStringList> m_pendingRequests;
    void handleRequest(const QStringList& files);
};

// The application main: creates the QApplication, runs the launch with the registered description and
// the command line's files, and runs the event loop. Its result is the process's exit status.
int ApplicationMain(int argc, char** argv);
