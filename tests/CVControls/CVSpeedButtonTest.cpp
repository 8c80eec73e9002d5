/*
 * Tests dragging from one speed button to another without a real system drag. ExecuteDrag is
 * replaced by a function that gets the prepared QDrag, sends the target hand-made drag events and
 * returns the object that took the drop, or null. BeginDrag runs that function and then reports
 * the result through OnEndDrag. The callbacks append to one log string, so a single comparison
 * checks calls, positions and their order.
 */
#include "CVControls/CVSpeedButton.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

class SpeedButtonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Window = std::make_unique<QWidget>();
        m_Window->resize(200, 100);
        m_Source = new TCVSpeedButtonEx(m_Window.get());
        m_Source->setGeometry(0, 0, 24, 24);
        m_Target = new TCVSpeedButton(m_Window.get());
        m_Target->setGeometry(100, 0, 24, 24);
        m_Source->OnEndDrag = [this](QObject* sender, QObject* target, int32_t, int32_t) {
            EXPECT_EQ(sender, m_Source);
            // A question mark stands for an end target that is neither the other button nor null,
            // so it would fail the log comparison.
            m_Log += QStringLiteral("end %1;").arg(target == m_Target ? "target" : target == nullptr ? "none" : "?");
        };
        m_Target->OnDragOver = [this](QObject* sender, QObject* source, int32_t x, int32_t y, TDragState state,
                                      bool& accept) {
            EXPECT_EQ(sender, m_Target);
            EXPECT_EQ(source, m_Source);
            m_Log += QStringLiteral("over %1 %2,%3;").arg(int(state)).arg(x).arg(y);
            accept = m_Accept;
        };
        m_Target->OnDragDrop = [this](QObject*, QObject* source, int32_t x, int32_t y) {
            EXPECT_EQ(source, m_Source);
            m_Log += QStringLiteral("drop %1,%2;").arg(x).arg(y);
        };
        m_Window->show();
    }

    // Plays a drag over the target: enter, move and a drop when accepted, else a leave.
    QObject* PlayOverTarget(QDrag& drag)
    {
        // The events carry the data BeginDrag put into the drag, because the target looks at the
        // format before it asks its own callback.
        const QMimeData* data = drag.mimeData();
        QDragEnterEvent enter(QPoint(5, 6), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_Target, &enter);
        QDragMoveEvent move(QPoint(7, 8), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_Target, &move);
        if (!enter.isAccepted() || !move.isAccepted()) {
            QDragLeaveEvent leave;
            QApplication::sendEvent(m_Target, &leave);
            return nullptr;
        }
        QDropEvent drop(QPointF(7, 8), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_Target, &drop);
        // The result plays the part of the drag's final target: it comes back in OnEndDrag as "end
        // target" or, when null, as "end none".
        return drop.isAccepted() ? m_Target : nullptr;
    }

    std::unique_ptr<QWidget> m_Window;
    TCVSpeedButton* m_Source = nullptr;
    TCVSpeedButton* m_Target = nullptr;
    QString m_Log;
    bool m_Accept = true;
};

TEST_F(SpeedButtonTest, DragOverAndDropFollowTheTargetsAnswer)
{
    m_Source->ExecuteDrag = [this](QDrag& drag) { return PlayOverTarget(drag); };
    m_Source->BeginDrag(true);
    // State 0 goes with the enter event and 2 with the move; the refused run below adds 1 for the
    // leave.
    EXPECT_EQ(m_Log, QStringLiteral("over 0 5,6;over 2 7,8;drop 7,8;end target;"));

    m_Log.clear();
    // Refusing turns the drop into a leave. A leave event has no position of its own, so the
    // expected coordinates are those of the cursor, mapped into the target.
    m_Accept = false;
    m_Source->BeginDrag(true);
    EXPECT_EQ(m_Log, QStringLiteral("over 0 5,6;over 2 7,8;over 1 %1,%2;end none;")
                         .arg(m_Target->mapFromGlobal(QCursor::pos()).x())
                         .arg(m_Target->mapFromGlobal(QCursor::pos()).y()));

    // A target without a handler takes nothing.
    m_Log.clear();
    // With the callback gone neither the enter nor the leave is logged; the source still hears
    // that its drag has ended.
    m_Target->OnDragOver = nullptr;
    m_Source->BeginDrag(true);
    EXPECT_EQ(m_Log, QStringLiteral("end none;"));
}

TEST_F(SpeedButtonTest, OnlyTheProgramsOwnRunningDragIsTaken)
{
    // The format without a drag of ours running (another program's data),
    // and a running drag without the format.
    QMimeData foreign;
    foreign.setData(QString::fromLatin1(ControlDragFormat), QByteArray("x"));
    QDragEnterEvent enter(QPoint(5, 6), Qt::MoveAction, &foreign, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_Target, &enter);
    EXPECT_FALSE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 6), Qt::MoveAction, &foreign, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_Target, &drop);
    EXPECT_FALSE(drop.isAccepted());

    // This body runs inside BeginDrag, so a drag of the program is under way while the event
    // offers plain text. That separates the check of the format from the check of the running
    // drag.
    m_Source->ExecuteDrag = [this](QDrag&) {
        QMimeData text;
        text.setText(QStringLiteral("Pinsel"));
        QDragEnterEvent other(QPoint(5, 6), Qt::MoveAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_Target, &other);
        EXPECT_FALSE(other.isAccepted());
        return static_cast<QObject*>(nullptr);
    };
    m_Source->BeginDrag(true);
    EXPECT_EQ(m_Log, QStringLiteral("end none;"));
}

TEST_F(SpeedButtonTest, AutomaticDragStartsOnlyBeyondTheDistanceElseTheButtonClicks)
{
    int drags = 0;
    m_Source->ExecuteDrag = [&](QDrag&) {
        ++drags;
        return static_cast<QObject*>(nullptr);
    };
    QSignalSpy clicks(m_Source, &QAbstractButton::clicked);
    // The limit itself does not count as a drag. With a distance of 10, a press at x 5 moved to 15
    // still clicks, and moved to 16 starts the drag.
    const int distance = QApplication::startDragDistance();

    // Manual: a press starts nothing.
    QTest::mousePress(m_Source, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_FALSE(m_Source->DragPending());
    QTest::mouseRelease(m_Source, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(clicks.count(), 1);

    m_Source->SetDragMode(dmAutomatic);
    QCursor::setPos(m_Source->mapToGlobal(QPoint(5, 5)));
    QTest::mousePress(m_Source, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(m_Source->DragPending());
    QTest::mouseMove(m_Source, QPoint(5 + distance, 5));
    QTest::mouseRelease(m_Source, Qt::LeftButton, Qt::NoModifier, QPoint(5 + distance, 5));
    EXPECT_EQ(drags, 0);
    EXPECT_EQ(clicks.count(), 2);

    QCursor::setPos(m_Source->mapToGlobal(QPoint(5, 5)));
    QTest::mousePress(m_Source, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseMove(m_Source, QPoint(6 + distance, 5));
    EXPECT_EQ(drags, 1);
    // Starting the drag lifts the button, so the release that follows is no click and the count
    // stays at 2.
    EXPECT_FALSE(m_Source->isDown());
    QTest::mouseRelease(m_Source, Qt::LeftButton, Qt::NoModifier, QPoint(6 + distance, 5));
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_EQ(m_Log, QStringLiteral("end none;"));
}

} // namespace
