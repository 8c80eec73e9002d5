#pragma once

// Import of brush sets in the published ABR format (versions 1, 2 and 6).
// Only sampled brushes (bitmap tips) are taken over: each becomes a captured
// tip and a new brush variant painting with it, in a user category named after
// the file. Computed brushes are skipped.
//
// Every number in the file is big-endian and signed. The reader works on the
// file's bytes and checks every count and length against what is left; a
// damaged record ends the import with an error (what was imported before it
// stays), never a loop or a read past the end.
//
// Main thread only.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

// Brushes with a wider or taller tip are skipped.
inline constexpr int32_t MaxAbrTipSide = 1000;
// Bounds beyond this (the largest picture the format's makers allow) are damage.
inline constexpr int32_t MaxAbrBoundsSide = 30000;
// Files larger than this are not read.
inline constexpr int64_t MaxAbrFileSize = 1024LL * 1024 * 1024;

// One sampled brush as read.
struct TAbrBrush
{
    QString Name;          // version 2 only; empty otherwise
    int32_t Spacing = 100; // percent, as stored (version 6: 100)
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint8_t> Pixels;  // width x height bytes, rows from the top
};

// The version word of the file (0 when it is shorter than two bytes).
int32_t AbrFileVersion(const QByteArray& data);
// Whether the reader takes the version (1, 2 and 6).
bool IsSupportedAbrVersion(int32_t version);

// Reads the sampled brushes of a file of a supported version, handing each
// brush of at most 1000 x 1000 pixels to onBrush in file order. Raises
// EFileError when the file is damaged, when its version or sub-version is not
// supported, and passes on what onBrush raises.
void ReadAbrBrushes(const QByteArray& data, const std::function<void(TAbrBrush& brush)>& onBrush);

// PackBits: a signed control byte c; 0..127 copies the next c + 1 bytes,
// -1..-127 repeats the next byte 1 - c times, -128 does nothing. Runs until the
// input is consumed; bytes beyond the output are dropped; a run that would
// read past the input ends the decoding. Answers the number of bytes written.
int64_t UnpackBits(const uint8_t* input, int64_t inputSize, uint8_t* output, int64_t outputSize);

// Imports the file's sampled brushes as captured tips and variant files in the
// user brush folder; one line "<tip name> (<file name>)" per brush whose
// variant file was written is appended to list (the others are reported). False when the version is not supported (file error 10006) or the
// import stopped at an error.
bool ImportAbrFile(const QString& path, QStringList& list);
