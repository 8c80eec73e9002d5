// Feeds arbitrary bytes to the readers of the document, layer, selection and
// plug-in event records. A block a class takes writes back to a block that
// reads again to the same bytes; a block it refuses leaves the object as it
// was. A load-image record's embedded file is written only under a safe name
// inside a private folder of its own, which is gone after the replay.

#include "FuzzSupport.h"

#include "history/DocumentEventServices.h"
#include "history/EventCanvasSizeEvent.h"
#include "history/EventDataAccess.h"
#include "history/EventDuplicateImageEvent.h"
#include "history/EventFillLayerExEvent.h"
#include "history/EventImageRotationEvent.h"
#include "history/EventImageSizeEvent.h"
#include "history/EventLayerPropertiesEvent.h"
#include "history/EventLayerTaskEvent.h"
#include "history/EventLoadImageEvent.h"
#include "history/EventMiscTaskEvent.h"
#include "history/EventNewImageEvent.h"
#include "history/EventNewLayerEvent.h"
#include "history/EventPlugInExEvent.h"
#include "history/EventSelectionPropertiesEvent.h"
#include "history/EventSelectionTaskEvent.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <functional>
#include <memory>

namespace {

using TMake = std::function<std::unique_ptr<TCVGenericEventObject>()>;

// Wraps the construction of one event class in a callable of the common type TMake, so that the
// table below can hold different classes side by side and hand out a fresh object on each call.
template <class T>
TMake Maker()
{
    return [] { return std::make_unique<T>(); };
}

// The first input byte modulo 16 indexes this table: bytes 0 and 16 both make a TCVNewImageEvent,
// byte 17 a TCVLoadImageEvent. The order and the length decide what a stored input means, so a new
// or moved entry makes old inputs reach other classes.
const std::array<TMake, 16> Classes = {
    Maker<TCVNewImageEvent>(),        Maker<TCVLoadImageEvent>(),     Maker<TCVDuplicateImageEvent>(),
    Maker<TCVCanvasSizeEvent>(),      Maker<TCVImageSizeEvent>(),     Maker<TCVImageRotationEvent>(),
    Maker<TCVFillLayerEvent>(),       Maker<TCVFillLayerExEvent>(),   Maker<TCVMiscTaskEvent>(),
    Maker<TCVNewLayerEvent>(),        Maker<TCVLayerPropertiesEvent>(), Maker<TCVLayerTaskEvent>(),
    Maker<TCVSelectionTaskEvent>(),   Maker<TCVSelectionPropertiesEvent>(), Maker<TCVPlugInEvent>(),
    Maker<TCVPlugInExEvent>(),
};

QByteArray Written(const TCVGenericEventObject& event)
{
    return event.MakeRecord().Data;
}

// What an object holds beyond its written fields.
QByteArray Extra(const TCVGenericEventObject& event)
{
    if (const auto* load = dynamic_cast<const TCVLoadImageEvent*>(&event))
        return load->Embedded;
    // The leading "+" keeps a parameter block that is present but empty apart from an absent one,
    // which gives "-".
    if (const auto* plugin = dynamic_cast<const TCVPlugInEvent*>(&event))
        return plugin->Parameters ? QByteArray("+") + *plugin->Parameters : QByteArray("-");
    return {};
}

// Expects size to be the length of a block the reader has taken. It must be at least
// TCVLoadImageEvent::Size, because the subtraction is unsigned.
void CheckLoadImage(const TCVLoadImageEvent& event, uint32_t size)
{
    fuzz::Check(uint32_t(event.Embedded.size()) <= size - TCVLoadImageEvent::Size, "embedded bytes within the block");
    const QString name = TCVLoadImageEvent::SafeFileName(event.Path);
    fuzz::Check(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')), "a bare name");
    fuzz::Check(name != QLatin1String(".") && name != QLatin1String(".."), "no folder name");
    for (const QChar c : name)
        fuzz::Check(c.unicode() >= 0x20 && c.unicode() != 0x7F, "no control character");

    QString opened;
    // The replacement callback captures locals by reference, so it has to be reset before this
    // function returns. Its checks run inside Execute, while the extracted file still exists.
    DocumentEventServices.OpenImageFile = [&](const QString& file) {
        opened = file;
        const QFileInfo info(file);
        fuzz::Check(info.fileName() == name, "extracted under the safe name");
        fuzz::Check(info.dir().dirName().startsWith(QStringLiteral("Corvenna Events-")), "in a folder of its own");
        QFile copy(file);
        fuzz::Check(copy.open(QIODevice::ReadOnly) && copy.readAll() == event.Embedded, "the embedded bytes");
        return true;
    };
    const_cast<TCVLoadImageEvent&>(event).Execute();
    DocumentEventServices.OpenImageFile = nullptr;
    // The path stays empty when Execute never asked for a file to be opened, and then there is no
    // folder to look for.
    if (!opened.isEmpty())
        fuzz::Check(!QFileInfo::exists(QFileInfo(opened).absolutePath()), "the folder is removed");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)fuzz::Folder();
    DocumentEventServices.LogSkippedRecord = [](const QString&) {};
    if (size == 0)
        return 0;
    const std::unique_ptr<TCVGenericEventObject> event = Classes[data[0] % Classes.size()]();
    const uint8_t* block = data + 1;
    const uint32_t length = uint32_t(size - 1);
    const QByteArray before = Written(*event);
    const QByteArray extraBefore = Extra(*event);
    try {
        // Just ECVEventStreamError counts as a refusal. Any other exception leaves the function
        // and ends the run as a failure.
        event->ReadData(block, length);
    } catch (const ECVEventStreamError&) {
        fuzz::Check(Written(*event) == before && Extra(*event) == extraBefore, "a refused block changes nothing");
        return 0;
    }
    if (const auto* plugin = dynamic_cast<const TCVPlugInEvent*>(event.get())) {
        fuzz::Check(length == plugin->DataSize(), "plug-in records have their one size");
        fuzz::Check(!plugin->Parameters || (plugin->Parameters->size() >= 1 && plugin->Parameters->size() <= 4095),
                    "a parameter block of 1 to 4095 bytes");
    }
    // The first written form is the reference, not the input block, so a reader may normalise what
    // it takes as long as its own output is stable.
    const QByteArray once = Written(*event);
    fuzz::Check(once.size() == qsizetype(event->DataSize()), "the written size");
    const std::unique_ptr<TCVGenericEventObject> again = Classes[data[0] % Classes.size()]();
    // This read stands outside a try block: a class that refuses the bytes it has just written
    // fails the run.
    again->ReadData(reinterpret_cast<const uint8_t*>(once.constData()), uint32_t(once.size()));
    fuzz::Check(Written(*again) == once, "written bytes read back the same");
    if (const auto* load = dynamic_cast<const TCVLoadImageEvent*>(event.get()))
        CheckLoadImage(*load, length);
    return 0;
}
