// The reader of the names a second start forwards: any bytes are read
// without crashing; a message it takes holds only absolute paths within the
// limits and is read the same when written again; every prefix of a taken
// message waits for more bytes.
#include "FuzzSupport.h"

#include "shell/SingleInstanceLib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QStringList names;
    QString error;
    const TForwardReadResult result = ReadForwardMessage(bytes, names, error);
    if (result != frComplete) {
        fuzz::Check(names.isEmpty(), "no names from a message that was not taken");
        fuzz::Check(result == frIncomplete || !error.isEmpty(), "a refusal says why");
        return 0;
    }
    fuzz::Check(names.size() <= MaxForwardedArguments, "name count within the limit");
    for (const QString& name : names) {
        fuzz::Check(name.startsWith(QLatin1Char('/')) && !IsSwitchArgument(name), "names are absolute paths");
        fuzz::Check(name.toUtf8().size() <= MaxForwardedArgumentBytes, "name length within the limit");
    }
    QStringList again;
    fuzz::Check(ReadForwardMessage(EncodeForwardMessage(names), again, error) == frComplete && again == names,
                "a taken message is written and read back the same");
    QStringList partial;
    fuzz::Check(ReadForwardMessage(bytes.left(bytes.size() - 1), partial, error) == frIncomplete,
                "a prefix of a message waits for more");
    return 0;
}
