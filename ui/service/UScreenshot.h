#pragma once
// The screenshot of an error report: the active window as the screen shows it, as a JPEG file
// (libjpeg, quality 70) "screenshot.jpg" in the product folder ($XDG_CONFIG_HOME/Morvane/),
// which each report overwrites.
//
// The window's rectangle is copied from the screen (QScreen::grabWindow), overlapping windows
// included; where the screen cannot be read (Wayland), the window's own picture stands in.
// libjpeg links to the windows' library only: a command-line run never maps it.
#include <QImage>
#include <QRect>
#include <QString>

class QWidget;

// The screenshot of the application's active window; its path, or empty when no window is
// active or the picture cannot be taken or written (the reason then goes to the log at warn
// level). Raises nothing.
QString TakeScreenshot();

// The rectangle of the screen (window: where the screen cannot be read) into the file.
// Raises Exception naming the file when the picture cannot be taken or written.
void CaptureScreenToJpeg(const QRect& rect, const QString& fileName, QWidget* window);

// The image as a baseline JPEG of the quality (1-100) into the file, replacing it whole.
// Raises Exception naming the file and libjpeg's or the system's reason.
void SaveJpeg(const QImage& image, const QString& fileName, int quality);
