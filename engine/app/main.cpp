// Entry point of morvane. Any parameter runs the command line (no display needed);
// no parameter opens the main window.
#include "foundation/ULog.h"
#include "platform/Version.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TLog::Global()->Debug(QStringLiteral("Start ") + QCoreApplication::applicationName());
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (!args.isEmpty() && (args.first() == QLatin1String("--version") || args.first() == QLatin1String("version"))) {
        std::printf("%s %s\n", MORVANE_PRODUCT_NAME, MORVANE_VERSION_TEXT);
        return 0;
    }
    std::fprintf(stderr, "morvane %s: %s\n", MORVANE_VERSION_TEXT,
                 args.isEmpty() ? "the main window is not built yet" : "the command line is not built yet");
    return 2;
}
