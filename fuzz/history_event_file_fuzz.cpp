// Feeds arbitrary bytes to the event-file reader. A file it takes holds a
// store record first and a restore record last and writes back to a file
// that reads again to the same records and protection; a file it refuses
// leaves the holder empty and free.

#include "history/EventHolder.h"
#include "history/EventManager.h"
#include "history/EventPlayback.h"
#include "history/EventsLoadSaveLib.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

void Check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TCVEventManager* manager = [] {
        auto* m = new TCVEventManager();
        m->RegisterEventClasses();
        EventManager = m;
        // Files of a newer level are read as well.
        EventFileServices.AskPlayNewerVersion = [] { return true; };
        return m;
    }();
    (void)manager;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TCVEventHolder holder;
    const TCVEventFileResult result = ParseEventFile(bytes, holder);
    if (result != TCVEventFileResult::Ok) {
        Check(holder.Count() == 0 && holder.Protection() == epFree);
        return 0;
    }
    Check(holder.Count() >= 2);
    Check(holder.StartsWithImage());
    Check(holder.GetRecord(0).Kind == ekStoreRestore);
    Check(holder.GetRecord(holder.Count() - 1).Kind == ekStoreRestore);
    Check(holder.Protection() <= epPassword);
    // Every record reads through its class or is refused as a whole.
    ValidateEventRecords(holder);

    // Written again and read back (preset-info records become the presets'
    // content when written, so such files are not compared).
    TCVEventHolder inner;
    for (int32_t i = 1; i < holder.Count() - 1; ++i) {
        if (holder.GetRecord(i).Kind == ekPresetInfo && holder.GetRecord(i).Size() != 0)
            return 0;
        inner.AddRecord(holder.GetRecord(i));
    }
    TCVEventFileOptions options;
    options.ProtectionMode = holder.Protection();
    options.PasswordHash = holder.PasswordHash();
    TCVEventHolder again;
    Check(ParseEventFile(BuildEventFile(inner, options), again) == TCVEventFileResult::Ok);
    Check(again.Count() == holder.Count());
    for (int32_t i = 0; i < holder.Count(); ++i)
        Check(again.GetRecord(i) == holder.GetRecord(i));
    Check(again.Protection() == holder.Protection());
    Check(again.PasswordHash() == holder.PasswordHash());
    return 0;
}
