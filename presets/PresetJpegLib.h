#pragma once
// JPEG pictures of the preset libraries (imported captured tips, packed
// image-stamp sheets) through libjpeg-turbo. A damaged stream is an error
// with a clear text, never a crash or an exit.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

struct TCVJpegPicture {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Channels = 0;          // 1 grey, 3 red, green, blue
    std::vector<uint8_t> Pixels;   // rows top first, no padding
};

// Decodes into grey (channels 1) or red, green, blue (channels 3). Pictures
// with more than maxPixels pixels are refused. False with the reason in error.
bool DecodeJpeg(const QByteArray& data, bool grey, int64_t maxPixels, TCVJpegPicture& picture, QString& error);
// Encodes grey or red, green, blue pixels at the quality (1..100).
QByteArray EncodeJpeg(const TCVJpegPicture& picture, int32_t quality);
