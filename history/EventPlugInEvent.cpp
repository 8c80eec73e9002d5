/*
 * Records one plug-in run as id, run profile and parameter block, and repeats it. Replay turns the
 * id into an index, asks PluginRunAllowed, lets a derived class apply its colours, and then runs
 * the plug-in while a TParameterLoan holds the recorded block in place of its own. Replay and the
 * protected helpers are open to derived events; Execute here asks for no colours.
 */
#include "history/EventPlugInEvent.h"

#include "foundation/LanguageManager.h"
#include "history/DocumentEventServices.h"
#include "history/EventDataAccess.h"

namespace {

// Gives the plug-in back its own parameter block when the replay ends,
// however it ends; a plug-in without one keeps the replayed block.
class TParameterLoan
{
public:
    TParameterLoan(int32_t index, const std::optional<QByteArray>& lent) : FIndex(index)
    {
        const TCVDocumentEventServices& s = DocumentEventServices;
        if (s.PluginParameters)
            FOwn = s.PluginParameters(index);
        // An empty block counts as none, so the destructor does not write it back.
        if (FOwn && FOwn->isEmpty())
            FOwn.reset();
        // An event without parameters passes nullopt, so the plug-in is not handed its own current
        // block for the run.
        if (s.SetPluginParameters)
            s.SetPluginParameters(index, lent && !lent->isEmpty() ? lent : std::nullopt);
    }
    ~TParameterLoan()
    {
        if (FOwn && DocumentEventServices.SetPluginParameters)
            DocumentEventServices.SetPluginParameters(FIndex, FOwn);
    }
    TParameterLoan(const TParameterLoan&) = delete;
    TParameterLoan& operator=(const TParameterLoan&) = delete;

private:
    int32_t FIndex;
    std::optional<QByteArray> FOwn;
};

} // namespace

void TCVPlugInEvent::SetParameterBlock(uint32_t size)
{
    if (size == 0)
        Parameters.reset();
    else
        Parameters = QByteArray(qsizetype(size), '\0');
}

void TCVPlugInEvent::CheckSize(uint32_t size) const
{
    // DataSize is virtual, so a derived event that overrides it is checked against its own record
    // size.
    if (size != DataSize())
        throw ECVEventStreamError(std::string("Stream read error"));
}

void TCVPlugInEvent::WriteParameters(TCVEventDataWriter& writer) const
{
    // A block that does not fit the record is left out.
    const bool fits = Parameters && !Parameters->isEmpty() && uint32_t(Parameters->size()) <= kPlugInEventMaxParameters;
    // The limit of 4095 fits a uint16_t, so the cast keeps the count exact; a block of 5000 bytes
    // is written as count 0.
    const uint16_t count = fits ? uint16_t(Parameters->size()) : 0;
    writer.WriteValue(count);
    if (fits)
        writer.Write(Parameters->constData(), count);
}

std::optional<QByteArray> TCVPlugInEvent::ReadParameters(TCVEventDataReader& reader)
{
    const uint16_t count = reader.ReadValue<uint16_t>();
    if (count == 0 || count > kPlugInEventMaxParameters)
        return std::nullopt;
    QByteArray block(qsizetype(count), '\0');
    reader.Read(block.data(), count);
    return block;
}

void TCVPlugInEvent::WriteData(uint8_t* block) const
{
    TCVEventDataWriter writer(block, Size);
    writer.WriteAnsiText(Id, 100);
    writer.WriteValue(Profile);
    WriteParameters(writer);
}

void TCVPlugInEvent::ReadData(const uint8_t* block, uint32_t size)
{
    CheckSize(size);
    TCVEventDataReader reader(block, size);
    // Reading into locals means a read that throws leaves all three fields unchanged.
    const QString id = reader.ReadAnsiText(100);
    const uint32_t profile = reader.ReadValue<uint32_t>();
    std::optional<QByteArray> parameters = ReadParameters(reader);
    Id = id;
    Profile = profile;
    Parameters = std::move(parameters);
}

bool TCVPlugInEvent::Replay(bool withColors)
{
    const TCVDocumentEventServices& s = DocumentEventServices;
    // A missing lookup hook counts as an unknown plug-in and leads to the same warning.
    const int32_t index = s.PluginIndexOfId ? s.PluginIndexOfId(Id) : -1;
    if (index < 0) {
        if (s.ShowWarning)
            s.ShowWarning(TranslateText(
                QStringLiteral("Konnte den Vorgang nicht ausführen, weil ein benötigter Filter nicht vorhanden ist.")));
        return false;
    }
    // Only what a recorder of this program records replays: a plug-in of
    // the kind and a profile the recording menus use.
    if (!(s.PluginRunAllowed && s.PluginRunAllowed(index, Profile))) {
        LogSkippedEventRecord(
            QStringLiteral("plug-in \"%1\" with run profile %2 is not replayed").arg(Id).arg(Profile));
        return false;
    }
    if (withColors)
        ApplyRecordedColors();
    // A named object, so the loan lasts past RunPlugin; a temporary would hand the block back
    // before the run.
    const TParameterLoan loan(index, Parameters);
    if (s.RunPlugin)
        s.RunPlugin(index, uint16_t(Profile));
    return true;
}

void TCVPlugInEvent::Execute()
{
    Replay(false);
}
