#pragma once

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

// Debian's Orthanc as a test's DICOM archive: a child process on free loopback ports, with its storage,
// index and configuration in a temporary folder of its own; stopped (asked, then killed) when the
// object goes. Shared by the archive tests of the viewer and of the link.
class OrthancServer
{
public:
    static constexpr const char* kExecutable = "/usr/sbin/Orthanc";

    static bool isInstalled() { return QFileInfo(QString::fromLatin1(kExecutable)).isExecutable(); }

    // A port nobody listens on now, on the loopback interface.
    static quint16 freePort()
    {
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost, 0))
            return 0;
        return server.serverPort();
    }

    OrthancServer(QString aeTitle, quint16 dicomPort) : m_aeTitle(std::move(aeTitle)), m_dicomPort(dicomPort)
    {
        m_httpPort = freePort();
    }
    ~OrthancServer()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(15000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    OrthancServer(const OrthancServer&) = delete;
    OrthancServer& operator=(const OrthancServer&) = delete;

    // Starts the server and waits (bounded) until its REST interface answers; false, with the reason
    // in *error, when it does not come up.
    bool start(QString* error)
    {
        if (!m_folder.isValid() || m_httpPort == 0 || m_dicomPort == 0 || m_httpPort == m_dicomPort) {
            *error = QStringLiteral("no folder or no free ports for Orthanc");
            return false;
        }
        const QJsonObject configuration{
            {"Name", "Pelion test archive"},
            {"StorageDirectory", m_folder.filePath(QStringLiteral("storage"))},
            {"IndexDirectory", m_folder.filePath(QStringLiteral("index"))},
            {"HttpPort", m_httpPort},
            {"DicomPort", m_dicomPort},
            {"DicomAet", m_aeTitle},
            {"DicomCheckCalledAet", true},
            // Stores from any calling AE title, as from an unregistered viewer.
            {"DicomAlwaysAllowStore", true},
            {"UnknownSopClassAccepted", false},
            {"RemoteAccessAllowed", false},
            {"AuthenticationEnabled", false},
            {"Plugins", QJsonArray()},
            {"SaveJobs", false},
        };
        QFile file(m_folder.filePath(QStringLiteral("orthanc.json")));
        if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(configuration).toJson()) <= 0) {
            *error = file.errorString();
            return false;
        }
        file.close();
        m_process.setStandardOutputFile(m_folder.filePath(QStringLiteral("orthanc.log")));
        m_process.setStandardErrorFile(m_folder.filePath(QStringLiteral("orthanc.log")), QIODevice::Append);
        m_process.start(QString::fromLatin1(kExecutable), {file.fileName()});
        if (!m_process.waitForStarted(10000)) {
            *error = m_process.errorString();
            return false;
        }
        for (int attempt = 0; attempt < 300; ++attempt) {
            if (rest("GET", QStringLiteral("/system")).object().contains(QStringLiteral("Version")))
                return true;
            if (m_process.state() == QProcess::NotRunning)
                break;
            QTest::qWait(100);
        }
        QFile log(m_folder.filePath(QStringLiteral("orthanc.log")));
        log.open(QIODevice::ReadOnly);
        *error = QStringLiteral("Orthanc did not come up: ") + QString::fromUtf8(log.readAll().right(2000));
        return false;
    }

    // One REST request; the reply's body as JSON, or a null document after a failure.
    QJsonDocument rest(const QByteArray& method, const QString& path, const QByteArray& body = QByteArray())
    {
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_httpPort).arg(path)));
        request.setTransferTimeout(10000);
        if (!body.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/dicom"));
        QNetworkReply* reply = m_network.sendCustomRequest(request, method, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError)
            return QJsonDocument();
        return QJsonDocument::fromJson(reply->readAll());
    }

    QString address() const { return QStringLiteral("%1@127.0.0.1:%2").arg(m_aeTitle).arg(m_dicomPort); }

private:
    QString m_aeTitle;
    quint16 m_dicomPort;
    quint16 m_httpPort = 0;
    QTemporaryDir m_folder;
    QProcess m_process;
    QNetworkAccessManager m_network;
};
