#pragma once
// What the brush engine asks of the session manager (the application state,
// the busy flags, event playback). The session manager lives above the brush
// engine; the shell installs it with SetPaintCoreSession when it starts.
// Until then, and after it is removed, every flag reads clear.
//
// Main thread only.

class TCVPaintCoreSession {
public:
    virtual ~TCVPaintCoreSession() = default;
    // Set while a pointer drag paints.
    virtual bool PointerDragBusy() const = 0;
    virtual void SetPointerDragBusy(bool busy) = 0;
    // Set while recorded events are played back.
    virtual bool EventPlayback() const = 0;
};

// The installed session, or null.
TCVPaintCoreSession* PaintCoreSession();
void SetPaintCoreSession(TCVPaintCoreSession* session);

inline bool SessionPointerDragBusy()
{
    const TCVPaintCoreSession* s = PaintCoreSession();
    return s != nullptr && s->PointerDragBusy();
}
inline bool SessionEventPlayback()
{
    const TCVPaintCoreSession* s = PaintCoreSession();
    return s != nullptr && s->EventPlayback();
}
