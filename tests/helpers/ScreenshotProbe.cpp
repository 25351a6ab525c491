// The screenshot on a real X server: started by the window tests under xvfb-run with
// QT_QPA_PLATFORM=xcb, it shows a frameless window of the colour given ("#2080c0") and the size
// given, waits until the window is active, takes the error report's screenshot and prints its
// path on stdout. Exit status 0 with a path, 1 when no screenshot was taken, 2 for no window.
//   screenshot_probe <#rrggbb> <width> <height>
#include "ui/service/UScreenshot.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 4)
        return 2;
    QWidget window;
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window.setAutoFillBackground(true);
    QPalette p = window.palette();
    p.setColor(QPalette::Window, QColor(QString::fromLatin1(argv[1])));
    window.setPalette(p);
    window.resize(QString::fromLatin1(argv[2]).toInt(), QString::fromLatin1(argv[3]).toInt());
    window.move(40, 30);
    window.show();
    window.activateWindow();
    QElapsedTimer t;
    t.start();
    while (QApplication::activeWindow() != &window && t.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    if (QApplication::activeWindow() != &window)
        return 2;
    // A few more rounds so that the server has painted what the window drew.
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    const QString path = TakeScreenshot();
    std::printf("%s\n", qPrintable(path));
    return path.isEmpty() ? 1 : 0;
}
