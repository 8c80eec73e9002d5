/*
 * Checks when a frame announces its creation and destruction, and what happens to exceptions
 * thrown by those handlers. The test frame calls AfterConstruction at the end of its constructor
 * and BeforeDestruction in its destructor, so both handlers run while its label exists. A short
 * test of the status bar follows.
 */
#include "CVControls/CVFrame.h"

#include "CVControls/CVControlsLib.h"
#include "CVControls/CVStatusBar.h"

#include <QLabel>
#include <QPointer>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A frame with a part of its own, announced once the part exists.
class TTestFrame : public TCVFrame
{
public:
    explicit TTestFrame(std::function<void(QObject*)> onCreate, QWidget* parent = nullptr) : TCVFrame(parent)
    {
        // The handler has to be in place before AfterConstruction, and the label before it too, or
        // the handler would find no part.
        OnCreate = std::move(onCreate);
        m_Part = new QLabel(QStringLiteral("Teil"), this);
        AfterConstruction();
    }
    // By the time the QWidget destructor deletes the children, the derived part is gone, so the
    // announcement is made here.
    ~TTestFrame() override { BeforeDestruction(); }

    QLabel* Part() const { return m_Part; }

private:
    QLabel* m_Part;
};

TEST(Frame, CreateFiresOnceAfterThePartsExistAndItsExceptionReachesTheCreator)
{
    int created = 0;
    bool partExisted = false;
    TTestFrame* self = nullptr;
    TTestFrame frame([&](QObject* sender) {
        ++created;
        // The constructor of frame is still running at this point, so the sender is kept and
        // compared with its address afterwards.
        self = static_cast<TTestFrame*>(sender);
        partExisted = self->findChild<QLabel*>() != nullptr;
    });
    EXPECT_EQ(created, 1);
    EXPECT_EQ(self, &frame);
    EXPECT_TRUE(partExisted);
    frame.AfterConstruction();
    EXPECT_EQ(created, 1);

    // An exception leaving the constructor means ~TTestFrame is not run; only the base and the
    // members already built are unwound.
    EXPECT_THROW(TTestFrame([](QObject*) { throw std::runtime_error("create failed"); }), std::runtime_error);
}

TEST(Frame, DestroyExceptionIsReportedAndTheFrameIsStillFreed)
{
    QStringList reported;
    ApplicationExceptionHandler = [&](const QString& message) { reported << message; };
    QWidget parent;
    auto* frame = new TTestFrame({}, &parent);
    QPointer<QLabel> part = frame->Part();
    bool partAlive = false;
    int destroyed = 0;
    frame->OnDestroy = [&](QObject*) {
        ++destroyed;
        partAlive = !part.isNull();
        throw std::runtime_error("destroy failed");
    };
    QPointer<TTestFrame> watch = frame;
    delete frame;
    // The handler is global and refers to the local list, so it is removed before that list goes
    // out of scope.
    ApplicationExceptionHandler = nullptr;
    EXPECT_TRUE(watch.isNull());
    EXPECT_TRUE(part.isNull());
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(partAlive);
    // The exception has to be caught and reported inside the destruction, since one that escaped a
    // destructor would end the program.
    EXPECT_EQ(reported, QStringList {QStringLiteral("destroy failed")});
}

TEST(Frame, BaseAnnouncesDestructionWhenNoDerivedClassDid)
{
    int destroyed = 0;
    {
        TCVFrame frame;
        // The counter lives outside the inner block because the handler runs while that block is
        // closing.
        frame.OnDestroy = [&](QObject*) { ++destroyed; };
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(StatusBar, KeepsTheHostsIndexAndChildControls)
{
    TCVStatusBar bar;
    EXPECT_EQ(bar.InfoIndex(), 0);
    bar.SetInfoIndex(3);
    EXPECT_EQ(bar.InfoIndex(), 3);
    auto* label = new QLabel(QStringLiteral("100%"));
    bar.addPermanentWidget(label);
    // The label was made without a parent; adding it hands it to the bar, which deletes it.
    EXPECT_EQ(label->parentWidget(), &bar);
}

} // namespace
