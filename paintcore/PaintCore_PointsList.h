#pragma once
// Stroke points and the locked queue that carries them from the thread that
// adds pointer samples to the drawing thread.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

#include "engine/FGE_Types.h"

enum TCVPaintCorePointKind : uint8_t { pkMove = 0, pkDown = 1, pkUp = 2 };
enum TCVPaintCorePointFlag : uint8_t { pfOrdinary = 0, pfFirstMove = 1, pfTimerMove = 2 };

// One stroke point. The layout mirrors the 40-byte stored record (the two
// link slots of that record are written as zero and ignored when read).
struct TCVPaintCorePoint {
    uint8_t Kind = pkMove;
    uint8_t Spare1[3] = {0, 0, 0};
    TFixed X = 0;          // image pixels, 16.16
    TFixed Y = 0;
    TFixed Pressure = 0;   // 0..1 as 16.16
    TFixed Direction = 0;  // degrees as 16.16, filled by the category
    TFixed Speed = 0;      // 0..1 as 16.16, filled by the category
    uint8_t Flag = pfOrdinary;
    uint8_t Spare25[3] = {0, 0, 0};
    int32_t Time = 0;      // time since the previous point, time-counter units
    uint8_t Links[8] = {}; // the stored record's list links; always zero here
};

inline constexpr std::size_t kPaintCorePointSize = 40;
static_assert(sizeof(TCVPaintCorePoint) == kPaintCorePointSize);
static_assert(offsetof(TCVPaintCorePoint, X) == 4);
static_assert(offsetof(TCVPaintCorePoint, Pressure) == 12);
static_assert(offsetof(TCVPaintCorePoint, Speed) == 20);
static_assert(offsetof(TCVPaintCorePoint, Flag) == 24);
static_assert(offsetof(TCVPaintCorePoint, Time) == 28);
static_assert(offsetof(TCVPaintCorePoint, Links) == 32);

// The 40 bytes of a point, field by field, little-endian; links and spare
// bytes as zero.
void WritePaintCorePoint(const TCVPaintCorePoint& point, uint8_t (&bytes)[kPaintCorePointSize]);
// Reads a stored point. False, leaving point unchanged, when length is not
// 40 or the kind or flag is not one of the known codes.
bool ReadPaintCorePoint(const uint8_t* bytes, std::size_t length, TCVPaintCorePoint& point);

// The queue: oldest point first. The lock is re-entrant; Count can be read
// without it.
class TCVPaintCorePointsList {
public:
    TCVPaintCorePointsList() = default;
    ~TCVPaintCorePointsList();
    TCVPaintCorePointsList(const TCVPaintCorePointsList&) = delete;
    TCVPaintCorePointsList& operator=(const TCVPaintCorePointsList&) = delete;

    // Under the lock: links the point after the newest one.
    void Append(const TCVPaintCorePoint& point);
    // The oldest / newest point, or null when the list is empty. The caller
    // holds the lock for as long as it uses the pointer.
    TCVPaintCorePoint* GetFirst();
    TCVPaintCorePoint* GetLast();
    // The caller holds the lock: unlinks the oldest point and returns it.
    // The list must not be empty.
    TCVPaintCorePoint PopFirst();
    // The caller holds the lock: puts a point back before the oldest one.
    void PushFront(const TCVPaintCorePoint& point);
    // Under the lock: drops every point.
    void Clear();
    // The caller holds the lock: calls visit on every queued point, oldest
    // first, until it returns false.
    void ForEach(const std::function<bool(TCVPaintCorePoint&)>& visit);

    void Lock() { Mutex.lock(); }
    void Unlock() { Mutex.unlock(); }
    std::recursive_mutex& LockObject() { return Mutex; }

    int32_t Count() const { return CountValue.load(std::memory_order_acquire); }

private:
    std::recursive_mutex Mutex;
    std::deque<TCVPaintCorePoint> Points;
    std::atomic<int32_t> CountValue{0};
};
