// pelion-window-shot FILE TAB OUT.png [WIDTH HEIGHT]: opens a document the way Pelion does, in a window
// of the offscreen platform, shows the tab at index TAB (0 Score, 1 Contribution, 2 Examinations) and
// writes the window's picture as a PNG. For the pictures in docs/ (tools/screenshots.sh); not installed.
#include "app/MainInterface.h"
#include "platform/widgets/ApplicationMain.h"
#include "platform/widgets/Document.h"
#include "platform/widgets/DocumentController.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QMainWindow>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    bool ok = arguments.size() == 3 || arguments.size() == 5;
    const int tab = ok ? arguments.at(1).toInt(&ok) : 0;
    QSize size(900, 600);
    if (ok && arguments.size() == 5) {
        bool widthOk = false;
        bool heightOk = false;
        size = QSize(arguments.at(3).toInt(&widthOk), arguments.at(4).toInt(&heightOk));
        ok = widthOk && heightOk && size.width() > 0 && size.height() > 0;
    }
    if (!ok) {
        std::fprintf(stderr, "usage: pelion-window-shot FILE TAB OUT.png [WIDTH HEIGHT]\n");
        return 2;
    }

    ApplicationLaunch launch(pelionApplicationDescription());
    Document* document = launch.documentController()->openDocumentWithContentsOfFile(
        QFileInfo(arguments.at(0)).absoluteFilePath());
    QMainWindow* window = document ? document->window() : nullptr;
    auto* tabs = window ? window->findChild<QTabWidget*>(QStringLiteral("tabView")) : nullptr;
    if (!tabs || tab < 0 || tab >= tabs->count()) {
        std::fprintf(stderr, "pelion-window-shot: %s: the document or its tab %d could not be shown\n",
                     qPrintable(arguments.at(0)), tab);
        return 1;
    }
    tabs->setCurrentIndex(tab);
    window->resize(size);
    window->show();
    // The keyboard focus in the tab shown, as after a click there, not in the identifier's field.
    window->activateWindow();
    if (QWidget* content = tabs->currentWidget()) {
        const QList<QWidget*> children = content->findChildren<QWidget*>();
        auto focusable = std::find_if(children.begin(), children.end(),
                                      [](QWidget* child) { return child->focusPolicy() & Qt::ClickFocus; });
        (focusable != children.end() ? *focusable : tabs)->setFocus(Qt::MouseFocusReason);
    }
    // Laid out and painted before the picture is taken. A loop of its own: the application's would close
    // the documents as it ends.
    QEventLoop settle;
    QTimer::singleShot(200, &settle, &QEventLoop::quit);
    settle.exec();
    if (!window->grab().save(arguments.at(2), "PNG")) {
        std::fprintf(stderr, "pelion-window-shot: %s could not be written\n", qPrintable(arguments.at(2)));
        return 1;
    }
    return 0;
}
