#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

class ClinicWindow;
class QAction;
class QWidget;

// The clinic part of Pelion's main interface: registers the severity bands' user default, puts Open
// Clinic Folder… into the File menu of every window, opens one clinic window per folder (bringing an open
// one to the front), and reads the command-line option --clinic DIR. The windows delete themselves when
// closed.
class ClinicController : public QObject
{
    Q_OBJECT

public:
    explicit ClinicController(QObject* parent = nullptr);
    ~ClinicController() override;

    // The controller of the running program's main interface, nullptr before it is loaded.
    static ClinicController* sharedClinicController();

    Q_INVOKABLE void awakeFromNib();

    QAction* openClinicFolderAction() const { return m_openAction; }
    // Asks for a folder and opens it.
    void openClinicFolder();
    // The window of folder, made when there is none, shown and brought to the front; nullptr (reported)
    // when folder is not a folder.
    ClinicWindow* openFolder(const QString& folder, QWidget* parent = nullptr);
    QList<ClinicWindow*> windows() const;

    // The arguments with "--clinic DIR" and "--clinic=DIR" turned into DIR: a folder named at start (or
    // handed to the running Pelion) opens as a clinic folder.
    static QStringList pathsForArguments(const QStringList& arguments);

private:
    QAction* m_openAction = nullptr;
    QList<QPointer<ClinicWindow>> m_windows;
};
