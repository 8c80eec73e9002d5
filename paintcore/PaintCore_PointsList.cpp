/*
 * Stores stroke points as fixed little-endian records and queues them oldest first. Changes to the
 * queue happen under one recursive mutex, taken here by Append and Clear and by the caller for the
 * rest. Each change also publishes the new size to an atomic, so Count needs no lock.
 */
#include "paintcore/PaintCore_PointsList.h"

#include <cstring>

namespace {

void PutInt32(uint8_t* p, int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
    p[2] = static_cast<uint8_t>(u >> 16);
    p[3] = static_cast<uint8_t>(u >> 24);
}

// Bytes are joined as unsigned so that a high top byte is not shifted into a sign bit; 00 80 01 00
// gives 98304, which is 1.5 in 16.16.
int32_t GetInt32(const uint8_t* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

}  // namespace

void WritePaintCorePoint(const TCVPaintCorePoint& point, uint8_t (&bytes)[kPaintCorePointSize])
{
    std::memset(bytes, 0, sizeof bytes);
    bytes[0] = point.Kind;
    PutInt32(bytes + 4, point.X);
    PutInt32(bytes + 8, point.Y);
    PutInt32(bytes + 12, point.Pressure);
    PutInt32(bytes + 16, point.Direction);
    PutInt32(bytes + 20, point.Speed);
    bytes[24] = point.Flag;
    PutInt32(bytes + 28, point.Time);
}

bool ReadPaintCorePoint(const uint8_t* bytes, std::size_t length, TCVPaintCorePoint& point)
{
    if (bytes == nullptr || length != kPaintCorePointSize)
        return false;
    if (bytes[0] > pkUp || bytes[24] > pfTimerMove)
        return false;
    // Fields not read here, the spare bytes and links, keep their zero defaults.
    TCVPaintCorePoint p;
    p.Kind = bytes[0];
    p.X = GetInt32(bytes + 4);
    p.Y = GetInt32(bytes + 8);
    p.Pressure = GetInt32(bytes + 12);
    p.Direction = GetInt32(bytes + 16);
    p.Speed = GetInt32(bytes + 20);
    p.Flag = bytes[24];
    p.Time = GetInt32(bytes + 28);
    point = p;
    return true;
}

TCVPaintCorePointsList::~TCVPaintCorePointsList() { Clear(); }

void TCVPaintCorePointsList::Append(const TCVPaintCorePoint& point)
{
    // AddPoint already holds this mutex when it calls here, so a non-recursive one would deadlock.
    std::lock_guard lock(Mutex);
    Points.push_back(point);
    CountValue.store(static_cast<int32_t>(Points.size()), std::memory_order_release);
}

TCVPaintCorePoint* TCVPaintCorePointsList::GetFirst() { return Points.empty() ? nullptr : &Points.front(); }

TCVPaintCorePoint* TCVPaintCorePointsList::GetLast() { return Points.empty() ? nullptr : &Points.back(); }

TCVPaintCorePoint TCVPaintCorePointsList::PopFirst()
{
    TCVPaintCorePoint point = Points.front();
    Points.pop_front();
    CountValue.store(static_cast<int32_t>(Points.size()), std::memory_order_release);
    return point;
}

// To return several points, push the newest first, as HandOverBatch does; otherwise their order is
// reversed.
void TCVPaintCorePointsList::PushFront(const TCVPaintCorePoint& point)
{
    Points.push_front(point);
    CountValue.store(static_cast<int32_t>(Points.size()), std::memory_order_release);
}

void TCVPaintCorePointsList::Clear()
{
    std::lock_guard lock(Mutex);
    Points.clear();
    CountValue.store(0, std::memory_order_release);
}

void TCVPaintCorePointsList::ForEach(const std::function<bool(TCVPaintCorePoint&)>& visit)
{
    // The visitor may edit points but must not add or remove any, since that invalidates the
    // deque's iterators.
    for (TCVPaintCorePoint& point : Points)
        if (!visit(point))
            break;
}
