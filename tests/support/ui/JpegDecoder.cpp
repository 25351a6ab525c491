/*
 * Decodes JPEG bytes held in memory into an RGB888 image, row by row. libjpeg's fatal-error
 * callback must not return, so it jumps back into decode, which frees the decompressor and answers
 * false.
 */
#include "JpegDecoder.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace {

struct DecodeError {
    // Stays the first member: jumpBack casts libjpeg's pointer to it into the whole struct.
    jpeg_error_mgr manager;
    std::jmp_buf back;
};

void jumpBack(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<DecodeError*>(info->err)->back, 1);
}

// Fills out (RGB888, allocated here once the size is known); false on a libjpeg error.
bool decode(const QByteArray& bytes, QImage* out)
{
    jpeg_decompress_struct info;
    DecodeError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jumpBack;
    if (setjmp(error.back)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    *out = QImage(int(info.output_width), int(info.output_height), QImage::Format_RGB888);
    // Reading a row advances output_scanline. QImage pads rows to 4 bytes (5 pixels: 15 bytes,
    // stride 16), hence scanLine for each.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out->scanLine(int(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

QImage DecodeJpeg(const QByteArray& bytes)
{
    QImage image;
    // A failed decode may leave a partly filled image, which is dropped here.
    if (bytes.isEmpty() || !decode(bytes, &image))
        return QImage();
    return image;
}
