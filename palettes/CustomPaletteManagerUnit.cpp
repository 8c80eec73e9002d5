/*
 * Keeps the list of user-made palettes and hands them out by index. The list holds weak pointers,
 * as a frame can be freed elsewhere, and lookups go through a filtered copy, so an index counts
 * live frames only and shifts when an earlier one goes. One counter feeds component names, default
 * captions and IDs.
 */
#include "palettes/CustomPaletteManagerUnit.h"

#include "foundation/LanguageManager.h"
#include "palettes/CustomPaletteFrameUnit.h"
#include "palettes/PaletteManagerUnit.h"

TCVCustomPaletteHooks CustomPaletteHooks;

TCVCustomPaletteManager::TCVCustomPaletteManager(TCVPaletteManager* manager) : m_Manager(manager) {}

TCVCustomPaletteManager::~TCVCustomPaletteManager() = default;

std::vector<TCustomPaletteFrame*> TCVCustomPaletteManager::Live() const
{
    std::vector<TCustomPaletteFrame*> live;
    live.reserve(m_Palettes.size());
    for (const QPointer<TCustomPaletteFrame>& palette : m_Palettes) {
        if (palette != nullptr)
            live.push_back(palette.data());
    }
    return live;
}

int32_t TCVCustomPaletteManager::Count() const { return static_cast<int32_t>(Live().size()); }

TCustomPaletteFrame* TCVCustomPaletteManager::GetPalette(int32_t index) const
{
    const std::vector<TCustomPaletteFrame*> live = Live();
    if (index < 0 || index >= static_cast<int32_t>(live.size()))
        return nullptr;
    return live[static_cast<size_t>(index)];
}

int32_t TCVCustomPaletteManager::CreateCustomPalette(const QString& caption, const QString& id)
{
    auto* frame = new TCustomPaletteFrame(m_Counter);
    frame->SetPaletteCaption(caption);
    frame->SetPaletteID(id);
    // Dead entries go before the append, so that the last slot of m_Palettes is also the new
    // frame's index in Live(), which GetPalette uses.
    std::erase_if(m_Palettes, [](const QPointer<TCustomPaletteFrame>& palette) { return palette == nullptr; });
    m_Palettes.emplace_back(frame);
    if (m_Manager != nullptr) {
        m_Manager->RegisterFrame(frame);
        m_Manager->RebuildWindowMenu();
    }
    // Advances for palettes re-created from a layout too, so no two frames are constructed with
    // the same number.
    ++m_Counter;
    return static_cast<int32_t>(m_Palettes.size()) - 1;
}

int32_t TCVCustomPaletteManager::NewCustomPalette(const QString& caption)
{
    // A palette re-created from a layout keeps its stored ID, which may be
    // any "Custom" + number: skip numbers whose ID is taken.
    if (m_Manager != nullptr) {
        // With Custom1 and Custom2 registered and the counter at 1, this stops at 3: the new ID is
        // Custom3 and the counter ends at 4.
        while (m_Manager->IndexOfPalette(QStringLiteral("Custom") + QString::number(m_Counter)) != -1)
            ++m_Counter;
    }
    return CreateCustomPalette(caption, QStringLiteral("Custom") + QString::number(m_Counter));
}

int32_t TCVCustomPaletteManager::NewDefaultCustomPalette()
{
    if (m_Manager != nullptr) {
        // Taken numbers are skipped before the caption is built, so caption and ID carry the same
        // number; the loop in NewCustomPalette then stops at once.
        while (m_Manager->IndexOfPalette(QStringLiteral("Custom") + QString::number(m_Counter)) != -1)
            ++m_Counter;
    }
    QString caption = TranslateText(QStringLiteral("Eigene Palette %d"));
    caption.replace(QStringLiteral("%d"), QString::number(m_Counter));
    return NewCustomPalette(caption);
}

int32_t TCVCustomPaletteManager::IndexOfName(const QString& name) const
{
    const std::vector<TCustomPaletteFrame*> live = Live();
    for (size_t i = 0; i < live.size(); ++i) {
        if (live[i]->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int32_t>(i);
    }
    return -1;
}

void TCVCustomPaletteManager::DeletePalette(int32_t index)
{
    TCustomPaletteFrame* frame = GetPalette(index);
    if (frame == nullptr)
        return;
    if (m_Manager != nullptr) {
        m_Manager->UnregisterFrame(frame);
        m_Manager->RebuildWindowMenu();
    }
    std::erase_if(m_Palettes, [frame](const QPointer<TCustomPaletteFrame>& palette) {
        return palette == nullptr || palette.data() == frame;
    });
    // The frame outlives this call, so it is hidden at once and detached from any parent that
    // could delete it first.
    frame->hide();
    frame->setParent(nullptr);
    frame->deleteLater();
}
