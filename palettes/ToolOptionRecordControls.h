#pragma once

// Controls of the option pages bound to one field of a tool's options record.
// The record is reached through a getter that answers nullptr while the tool
// does not exist; the controls then store nothing.

#include "CVControls/CVSpinEditEx.h"
#include "palettes/ToolOptionPages.h"

#include <QCheckBox>

#include <algorithm>
#include <cstdint>

template<class Options, class Value>
void StoreOption(Options* (*options)(), Value Options::*field, Value value)
{
    if (Options* o = options())
        o->*field = value;
}

// A check box that stores its state into a byte of the record (1 checked).
template<class Options>
QCheckBox* OptionBox(QWidget* page, const char* name, const char* caption, Options* (*options)(),
                     uint8_t Options::*field)
{
    QCheckBox* box = NewOptionCheckBox(page, QString::fromLatin1(name), QString::fromUtf8(caption));
    QObject::connect(box, &QCheckBox::toggled, box,
                     [options, field](bool on) { StoreOption(options, field, uint8_t(on ? 1 : 0)); });
    return box;
}

// A value edit 0..255 that stores into a byte of the record.
template<class Options>
TCVSpinEditEx* ByteEdit(TToolPropertiesPaletteFrame& frame, QWidget* page, const char* name, Options* (*options)(),
                        uint8_t Options::*field)
{
    TCVSpinEditEx* edit = NewOptionEdit(frame, page, QString::fromLatin1(name), 0, 255);
    edit->OnChange = [edit, options, field](QObject*) {
        StoreOption(options, field, uint8_t(std::clamp(edit->Value(), 0, 255)));
    };
    return edit;
}
