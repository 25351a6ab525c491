#pragma once
// JPEG bytes back to a picture through libjpeg itself (not Qt's image plug-in), so that a test
// checks what any reader of the report would see. A null image when libjpeg refuses them.
#include <QByteArray>
#include <QImage>

QImage DecodeJpeg(const QByteArray& bytes);
