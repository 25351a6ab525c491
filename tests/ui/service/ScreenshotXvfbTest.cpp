// The error report's screenshot on a real X server: a child process under xvfb-run (the xcb
// platform, as on a desktop) shows a window of one colour and takes the screenshot; libjpeg
// decodes the file it wrote.
#include "support/TestEnv.h"
#include "support/ui/JpegDecoder.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Gives the probe a colour, a width and a height on its command line, takes the path it prints as
// the file to open, then samples the decoded pixels. The fatal checks run in order because each
// step needs the result of the one before.
TEST(Screenshot, UnderXvfbAWindowOfOneColourComesBackInThatColourAtItsSize)
{
    REQUIRE_XVFB_RUN(xvfbRun)
    QTemporaryDir home;
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The expected path below lies under this temporary directory, so the user's own configuration
    // stays out of the result.
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    probe.setProcessEnvironment(env);
    // With -a, xvfb-run picks a free display number, so a display already in use does not stop the
    // run.
    probe.start(xvfbRun, {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x900x24"),
                          QStringLiteral(SCREENSHOT_PROBE), QStringLiteral("#2080c0"), QStringLiteral("320"),
                          QStringLiteral("240")});
    ASSERT_TRUE(probe.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(probe.readAllStandardOutput()).trimmed();
    ASSERT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    EXPECT_EQ(out, home.filePath(QStringLiteral("config/Morvane/screenshot.jpg")));

    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QImage picture = DecodeJpeg(file.readAll());
    ASSERT_EQ(picture.size(), QSize(320, 240));
    // The centre and four points 8 pixels in from the corners: 311 = 320 - 1 - 8 and 231 = 240 - 1
    // - 8.
    const QPoint points[] = {{160, 120}, {8, 8}, {311, 8}, {8, 231}, {311, 231}};
    for (const QPoint& at : points) {
        const QColor c = picture.pixelColor(at);
        SCOPED_TRACE(testing::Message() << at.x() << "," << at.y() << " " << c.name().toStdString());
        // JPEG is lossy, so each channel may differ by 12: red 0x20 is 32 and passes from 20 to
        // 44.
        EXPECT_NEAR(c.red(), 0x20, 12);
        EXPECT_NEAR(c.green(), 0x80, 12);
        EXPECT_NEAR(c.blue(), 0xc0, 12);
    }
}
