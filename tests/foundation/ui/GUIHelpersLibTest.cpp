#include "foundation/ui/GUIHelpersLib.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// The focusable widgets in tab order, starting at the given one (the chain is a ring).
std::string TabOrder(QWidget* first)
{
    QStringList names;
    QWidget* w = first;
    do {
        if ((w->focusPolicy() & Qt::TabFocus) && !w->objectName().isEmpty())
            names.append(w->objectName());
        w = w->nextInFocusChain();
    } while (w != first);
    return names.join(QLatin1Char(',')).toStdString();
}

template<class T>
T* Make(QWidget* parent, const char* name, int x, int y)
{
    auto* w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(x, y, 60, 20);
    return w;
}

} // namespace

TEST(GUIHelpers, TabOrderFollowsPositionTopFirstThenLeftWithChildrenAfterTheirContainer)
{
    QWidget form;
    // Created in scrambled order on purpose.
    Make<QPushButton>(&form, "cancel", 200, 300);
    Make<QLineEdit>(&form, "nameRight", 150, 10);
    auto* group = Make<QGroupBox>(&form, "group", 10, 100);
    group->resize(300, 150);
    Make<QLineEdit>(group, "inner2", 10, 60);
    Make<QLineEdit>(group, "inner1", 10, 20);
    Make<QPushButton>(&form, "ok", 100, 300);
    auto* nameLeft = Make<QLineEdit>(&form, "nameLeft", 10, 10);
    Make<QLineEdit>(&form, "sameSpotFirst", 10, 50);
    Make<QLineEdit>(&form, "sameSpotSecond", 10, 50);

    SetTabOrderByPosition(&form);
    EXPECT_EQ(TabOrder(nameLeft), "nameLeft,nameRight,sameSpotFirst,sameSpotSecond,inner1,inner2,ok,cancel");
}

TEST(GUIHelpers, PlacingLabelsAndFields)
{
    QWidget form;
    auto* shortLabel = new QLabel(QStringLiteral("Ab"), &form);
    auto* longLabel = new QLabel(QStringLiteral("Längerer Text"), &form);
    auto* edit = new QLineEdit(&form);
    auto* second = new QLineEdit(&form);
    shortLabel->move(10, 0);
    edit->move(0, 0);
    second->move(50, 30);
    const int w = LabelTextWidth(shortLabel);

    PlaceControlsRightOfLabel({edit, second}, shortLabel);
    EXPECT_EQ(edit->x(), 10 + w + 4);
    EXPECT_EQ(second->x(), 50 + 10 + w + 4);
    AlignLabelRightTo(shortLabel, 200);
    EXPECT_EQ(shortLabel->x(), 200 - w - 4);
    AlignLabelRightTo(edit, 5); // not a label: unchanged
    EXPECT_EQ(edit->x(), 10 + w + 4);
    EXPECT_EQ(FindWidestLabel({shortLabel, longLabel}), longLabel);

    auto* combo = new QComboBox(&form);
    combo->setGeometry(20, 0, 200, 20);
    LimitComboBoxWidth(combo, 100);
    EXPECT_EQ(combo->width(), 100 - 20 - 4);
}

TEST(GUIHelpers, MonitorHelpers)
{
    ASSERT_GE(GetMonitorCount(), 1);
    QWidget window;
    window.setGeometry(MonitorList()[0].Rect.left() + 30, MonitorList()[0].Rect.top() + 40, 100, 80);
    EXPECT_EQ(GetMonitorIndexOfWindow(&window), 0);
    const QPoint before = window.pos();
    MoveWindowToMonitor(&window, int32_t(MonitorList().size()), false); // index out of range
    MoveWindowToMonitor(&window, 0, true);                                // already there
    EXPECT_EQ(window.pos(), before);
    EXPECT_TRUE(GetVirtualScreenRect().contains(MonitorList()[0].Rect.topLeft()));
}
