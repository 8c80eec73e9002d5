#pragma once

// The base of the program's frames, with creation and destruction events.
//
// A frame's parts are built by the constructors of its classes, so the frame
// announces its creation when the creator (or the most derived constructor)
// calls AfterConstruction, and its destruction when the most derived
// destructor calls BeforeDestruction; the base's destructor calls it when no
// derived class did.

#include <QFrame>

#include <functional>

class TCVCustomFrame : public QFrame
{
    Q_OBJECT

public:
    explicit TCVCustomFrame(QWidget* parent = nullptr);
    ~TCVCustomFrame() override;

    // Fires OnCreate once; an exception from it passes to the caller.
    void AfterConstruction();
    // Fires OnDestroy once; an exception from it goes to the application's
    // exception handler and destruction goes on.
    void BeforeDestruction() noexcept;

    std::function<void(QObject* sender)> OnCreate;
    std::function<void(QObject* sender)> OnDestroy;

private:
    bool m_Created = false;
    bool m_Destroying = false;
};

class TCVFrame : public TCVCustomFrame
{
    Q_OBJECT

public:
    using TCVCustomFrame::TCVCustomFrame;
};
