/*
 * Converts between JPEG streams and unpadded 8-bit pixel rows, both held in memory. When decoding,
 * a fatal libjpeg error formats its message and jumps back into the decoder, which frees the
 * library state, empties the picture and returns false with the text.
 */
#include "presets/PresetJpegLib.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace {

// Manager must stay the first member: libjpeg hands back only a pointer to it, which ErrorExit
// casts to the whole struct.
struct TJpegError {
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

void ErrorExit(j_common_ptr info)
{
    auto* error = reinterpret_cast<TJpegError*>(info->err);
    (*info->err->format_message)(info, error->Message);
    // libjpeg requires that error_exit does not return, so control resumes at the setjmp in
    // DecodeJpeg with the message already stored.
    std::longjmp(error->Jump, 1);
}

// Stands in for the default handler, which prints to stderr.
void NoOutput(j_common_ptr) {}

}  // namespace

bool DecodeJpeg(const QByteArray& data, bool grey, int64_t maxPixels, TCVJpegPicture& picture, QString& error)
{
    picture = {};
    if (data.isEmpty()) {
        error = QStringLiteral("empty JPEG stream");
        return false;
    }
    jpeg_decompress_struct info {};
    TJpegError jerr {};
    info.err = jpeg_std_error(&jerr.Manager);
    jerr.Manager.error_exit = ErrorExit;
    jerr.Manager.output_message = NoOutput;
    // Nothing with a destructor lives between setjmp and the jumps below.
    if (setjmp(jerr.Jump) != 0) {
        jpeg_destroy_decompress(&info);
        error = QStringLiteral("damaged JPEG stream: %1").arg(QString::fromLatin1(jerr.Message));
        picture = {};
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.constData()), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    // Checked after the header but before any pixel memory is taken. The product needs 64 bits:
    // 65000 x 65000 is 4225000000.
    if (static_cast<int64_t>(info.image_width) * info.image_height > maxPixels) {
        jpeg_destroy_decompress(&info);
        error = QStringLiteral("JPEG picture of %1 x %2 pixels is too large").arg(info.image_width).arg(info.image_height);
        return false;
    }
    jpeg_start_decompress(&info);
    picture.Width = static_cast<int32_t>(info.output_width);
    picture.Height = static_cast<int32_t>(info.output_height);
    picture.Channels = info.output_components;
    const size_t stride = static_cast<size_t>(picture.Width) * picture.Channels;
    picture.Pixels.resize(stride * picture.Height);
    while (info.output_scanline < info.output_height) {
        // libjpeg advances output_scanline by the rows it delivers, so it serves as both loop
        // counter and row index.
        JSAMPROW row = picture.Pixels.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

QByteArray EncodeJpeg(const TCVJpegPicture& picture, int32_t quality)
{
    jpeg_compress_struct info {};
    jpeg_error_mgr jerr {};
    info.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the buffer itself and may replace it as it grows; pointer and size are
    // final only after jpeg_finish_compress.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(picture.Width);
    info.image_height = static_cast<JDIMENSION>(picture.Height);
    info.input_components = picture.Channels;
    info.in_color_space = picture.Channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const size_t stride = static_cast<size_t>(picture.Width) * picture.Channels;
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(picture.Pixels.data()) + stride * info.next_scanline;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The bytes are copied, so the buffer, which jpeg_destroy_compress leaves to the caller, can
    // be freed next.
    QByteArray result(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(size));
    free(buffer);
    return result;
}
