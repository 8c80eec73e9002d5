#pragma once

#include <cstdint>

#include <QString>

// File and folder helpers used throughout the program.

// The last-write time of a file in local time, packed as a DOS date (high 16 bits: year - 1980,
// month, day) and time (low 16 bits: hours, minutes, seconds / 2). -1 for a folder, a missing
// file, or a time outside the DOS range (1980 to 2107).
int32_t GetFileDosDateTime(const QString& path);
