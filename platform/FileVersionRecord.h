#pragma once

// The version record of the program's own executables and libraries: a
// 16-byte tag followed by the four 16-bit parts of the version (major,
// minor, release, build), little-endian. Each executable or library defines
// it once with CORVENNA_DEFINE_FILE_VERSION_RECORD(); the system report
// finds it in the file. The tag is spelled only here, as single characters,
// so that no reader's search pattern forms a second copy of it.

#include <cstdint>

inline constexpr uint16_t CorvennaFileVersion[4] = {2, 0, 4, 7304};
inline constexpr int32_t FileVersionTagSize = 16;
inline constexpr int32_t FileVersionRecordSize = FileVersionTagSize + 8;

#define CORVENNA_FILE_VERSION_BYTES(v) static_cast<unsigned char>((v) & 0xFF), static_cast<unsigned char>((v) >> 8)

#define CORVENNA_DEFINE_FILE_VERSION_RECORD()                                                                   \
    extern "C" __attribute__((used, visibility("hidden"))) const unsigned char                                 \
        CorvennaFileVersionRecord[FileVersionRecordSize] = {                                                    \
            'C', 'V', 'F', 'I', 'L', 'E', 'V', 'E', 'R', 'S', 'I', 'O', 'N', '#', '0', '1',                     \
            CORVENNA_FILE_VERSION_BYTES(CorvennaFileVersion[0]), CORVENNA_FILE_VERSION_BYTES(CorvennaFileVersion[1]), \
            CORVENNA_FILE_VERSION_BYTES(CorvennaFileVersion[2]), CORVENNA_FILE_VERSION_BYTES(CorvennaFileVersion[3])}
