/*
 * Takes a picture of the active window and stores it as a JPEG file. TakeScreenshot picks the
 * window and file name, CaptureScreenToJpeg obtains the pixels from the screen or from the window
 * itself, and SaveJpeg compresses them in memory through libjpeg before writing. The two lower
 * steps throw on failure; TakeScreenshot turns that into a log warning and an empty name.
 */
#include "ui/service/UScreenshot.h"

#include "foundation/ULog.h"
#include "foundation/USystemUtil.h"
#include "platform/Exceptions.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QSaveFile>
#include <QScreen>
#include <QWidget>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace {

// libjpeg reports a fatal error through error_exit, which must not return: it jumps back to
// the encoder with the library's text.
struct JpegError {
    // Must stay the first member: jumpBack casts the pointer to it back to the whole JpegError.
    jpeg_error_mgr manager;
    std::jmp_buf back;
    char text[JMSG_LENGTH_MAX];
};

void jumpBack(j_common_ptr info)
{
    auto* error = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, error->text);
    std::longjmp(error->back, 1);
}

// Encodes the rows (RGB, 3 bytes a pixel) into a block libjpeg allocates; false with the
// reason in error->text. No C++ object lives across the jump.
bool encode(const QImage& rgb, int quality, JpegError* error, unsigned char** out, unsigned long* size)
{
    jpeg_compress_struct info;
    info.err = jpeg_std_error(&error->manager);
    error->manager.error_exit = jumpBack;
    // Set before the first libjpeg call that can fail, since jumpBack needs a valid place to land.
    if (setjmp(error->back)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, out, size);
    info.image_width = JDIMENSION(rgb.width());
    info.image_height = JDIMENSION(rgb.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // Rows are fetched one by one because QImage pads each to a multiple of 4 bytes: 5 pixels
        // take 15 bytes but occupy 16.
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

}  // namespace

void SaveJpeg(const QImage& image, const QString& fileName, int quality)
{
    if (image.isNull())
        throw Exception(QStringLiteral("Cannot write \"%1\": the picture is empty").arg(fileName));
    // Gives the three bytes per pixel, in red, green, blue order, that encode announces to
    // libjpeg.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    JpegError error{};
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    const bool encoded = encode(rgb, quality, &error, &bytes, &size);
    const QByteArray jpeg = encoded ? QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(size)) : QByteArray();
    std::free(bytes);
    if (!encoded)
        throw Exception(QStringLiteral("Cannot write \"%1\": %2").arg(fileName, QString::fromLocal8Bit(error.text)));
    // QSaveFile replaces the target only at commit, so a failed write leaves an earlier picture
    // intact.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size() || !file.commit())
        throw Exception(QStringLiteral("Cannot write \"%1\": %2").arg(fileName, file.errorString()));
}

void CaptureScreenToJpeg(const QRect& rect, const QString& fileName, QWidget* window)
{
    QImage picture;
    QScreen* screen = window ? window->screen() : QGuiApplication::primaryScreen();
    // Wayland lets no program read the screen: the window paints itself instead.
    if (screen && !QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        // rect is in desktop coordinates, the grab in those of its screen: on a screen starting at
        // x = 1920, a window at 2000 is grabbed from 80.
        const QPoint origin = screen->geometry().topLeft();
        picture = screen->grabWindow(0, rect.x() - origin.x(), rect.y() - origin.y(), rect.width(), rect.height()).toImage();
    }
    // A grab of another size than asked for is dropped too, provided there is a window to paint
    // instead.
    if ((picture.isNull() || picture.size() != rect.size()) && window)
        picture = window->grab().toImage();
    if (picture.isNull())
        throw Exception(QStringLiteral("Cannot write \"%1\": the screen cannot be read").arg(fileName));
    SaveJpeg(picture, fileName, 70);
}

QString TakeScreenshot()
{
    QWidget* window = QApplication::activeWindow();
    if (!window)
        return QString();
    try {
        // The name is fixed, so each new screenshot replaces the last.
        const QString fileName = GetAppDataSubFolder(QStringLiteral("Morvane")) + QStringLiteral("screenshot.jpg");
        CaptureScreenToJpeg(window->frameGeometry(), fileName, window);
        return fileName;
    } catch (const Exception& e) {
        TLog::Global()->Warn(QStringLiteral("The error report goes without a screenshot: ") + e.message());
        return QString();
    }
}
