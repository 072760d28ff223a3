// The collapsible controls group: frames kept at the top edge while it expands and
// collapses, the messages its delegate gets, the header's buttons and hover fill.
#include "panels/ControlsGroupView.h"

#include "panels/GroupHeader.h"

#include <QEnterEvent>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Writes all callbacks into one list, so a test can check their order and also that none came.
struct RecordingDelegate : QObject, ControlsGroupViewDelegate {
    QStringList messages;
    // New frame first, old frame second, as the callback passes them.
    QList<std::pair<QRect, QRect>> frames;
    void controlsGroupDidChangeFrame(
        ControlsGroupView*, const QRect& newFrame, const QRect& oldFrame) override
    {
        messages << "frame";
        frames.append({ newFrame, oldFrame });
    }
    void controlsGroupDidReset(ControlsGroupView*) override { messages << "reset"; }
    void controlsGroupDidSetAuto(ControlsGroupView*) override { messages << "auto"; }
    void controlsGroupDidExpand(ControlsGroupView*) override { messages << "expand"; }
    void controlsGroupDidCollapse(ControlsGroupView*) override { messages << "collapse"; }
};

// A collapsed group at 30 high, with controls of 120. These two numbers give the heights expected
// below: 30 collapsed and 30 + 120 = 150 expanded.
struct Fixture {
    QWidget panel;
    ControlsGroupView* group = new ControlsGroupView(&panel);
    QWidget* controls = new QWidget;
    RecordingDelegate delegate;
    Fixture()
    {
        panel.resize(400, 400);
        group->setGeometry(10, 40, 300, 30);
        controls->resize(300, 120);
        group->setControlsSubview(controls);
        group->setDelegate(&delegate);
        group->setTitle("Exposure");
    }
};

TEST(ControlsGroupView, ExpandsAndCollapsesKeepingTheTopEdge)
{
    Fixture f;
    EXPECT_TRUE(f.group->collapsed());
    // The panel is never shown here, so isVisible() would be false either way. isVisibleTo asks
    // whether the controls would appear if the group did.
    EXPECT_FALSE(f.controls->isVisibleTo(f.group));

    f.group->setCollapsed(false);
    // Left, top and width stay at 10, 40 and 300; only the height grows, so the group extends
    // downwards.
    EXPECT_EQ(f.group->geometry(), QRect(10, 40, 300, 150));
    EXPECT_EQ(f.controls->geometry(), QRect(0, 30, 300, 120)) << "right below the header";
    EXPECT_TRUE(f.controls->isVisibleTo(f.group));
    EXPECT_EQ(f.group->header()->geometry(), QRect(0, 0, 300, 30));
    // The frame message precedes the expand message, so a delegate can lay out its neighbours
    // before it hears of the new state.
    EXPECT_EQ(f.delegate.messages, QStringList({ "frame", "expand" }));
    EXPECT_EQ(f.delegate.frames.last(), std::make_pair(QRect(10, 40, 300, 150), QRect(10, 40, 300, 30)));

    f.group->setCollapsed(false);
    EXPECT_EQ(f.delegate.messages.size(), 2) << "an unchanged value sends nothing";

    f.group->setCollapsed(true);
    EXPECT_EQ(f.group->geometry(), QRect(10, 40, 300, 30));
    EXPECT_FALSE(f.controls->isVisibleTo(f.group));
    EXPECT_EQ(f.delegate.messages, QStringList({ "frame", "expand", "frame", "collapse" }));

    // Without controls the state is stored, the frame kept and nothing told.
    ControlsGroupView bare;
    RecordingDelegate quiet;
    bare.setDelegate(&quiet);
    bare.setGeometry(0, 0, 200, 30);
    bare.setCollapsed(false);
    EXPECT_FALSE(bare.collapsed());
    EXPECT_EQ(bare.geometry(), QRect(0, 0, 200, 30));
    EXPECT_TRUE(quiet.messages.isEmpty());
}

TEST(ControlsGroupView, ButtonsStayInTheHeaderAndComeAndGoWithTheirFlags)
{
    Fixture f;
    f.group->setShowButtonAuto(true);
    f.group->setShowButtonReset(true);
    ASSERT_TRUE(f.group->buttonAuto());
    ASSERT_TRUE(f.group->buttonReset());
    EXPECT_EQ(f.group->buttonAuto()->text(), "AUTO");
    EXPECT_EQ(f.group->buttonReset()->text(), "RESET");
    // The fixture starts collapsed, so this expands, collapses and expands again, and leaves the
    // group expanded for the checks after the loop.
    for (bool collapsed : { false, true, false }) {
        f.group->setCollapsed(collapsed);
        for (QPushButton* b : { f.group->buttonAuto(), f.group->buttonReset() }) {
            EXPECT_EQ(b->parentWidget(), f.group->header());
            EXPECT_EQ(b->height(), 20) << "header height - 10, expanded or not";
            // QRect::bottom() is the last row inside the rectangle, hence the - 1: a button at y 5
            // and 20 high has bottom 24, and 30 - 24 - 1 = 5.
            EXPECT_EQ(f.group->header()->height() - b->geometry().bottom() - 1, 5)
                << "5 above the header's bottom";
        }
        // Laid out from the right edge of the 300 wide header: RESET ends at 290, leaving 10, and
        // AUTO ends at 240, 10 before RESET begins.
        EXPECT_EQ(f.group->buttonAuto()->geometry(), QRect(200, 5, 40, 20));
        EXPECT_EQ(f.group->buttonReset()->geometry(), QRect(250, 5, 40, 20));
    }

    // Shown while expanded, the button is still header height - 10 high.
    f.group->setShowButtonAuto(false);
    EXPECT_EQ(f.group->buttonAuto(), nullptr);
    f.group->setShowButtonAuto(true);
    ASSERT_TRUE(f.group->buttonAuto());
    EXPECT_EQ(f.group->buttonAuto()->height(), 20);

    // The pointer clears itself when the button is destroyed. No events are processed before the
    // check, so hiding the button or a pending deleteLater() would not pass.
    QPointer<QPushButton> old = f.group->buttonReset();
    f.group->setShowButtonReset(false);
    EXPECT_TRUE(old.isNull()) << "the removed button is gone";
    f.group->setShowButtonReset(true);
    EXPECT_NE(f.group->buttonReset(), nullptr);

    f.group->setEnableButtonAuto(false);
    EXPECT_FALSE(f.group->buttonAuto()->isEnabled());
    f.group->setEnableButtonAuto(true);
    EXPECT_TRUE(f.group->buttonAuto()->isEnabled());
}

// Real mouse events go to the header, the buttons and the controls, and the message list shows
// which of them reached the group.
TEST(ControlsGroupView, HeaderClicksToggleButButtonClicksNever)
{
    Fixture f;
    f.group->setShowButtonAuto(true);
    f.group->setShowButtonReset(true);
    f.panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.panel));
    GroupHeader* header = f.group->header();

    // The point lies left of both buttons, which begin at x 200 and 250.
    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(60, 15));
    EXPECT_FALSE(f.group->collapsed());
    QTest::mouseClick(f.group->buttonAuto(), Qt::LeftButton);
    QTest::mouseClick(f.group->buttonReset(), Qt::LeftButton);
    EXPECT_FALSE(f.group->collapsed());
    EXPECT_EQ(f.delegate.messages, QStringList({ "frame", "expand", "auto", "reset" }));

    // A disabled button passes its click to the header, which still does not toggle.
    f.group->setEnableButtonReset(false);
    // Aims at the header itself, at (269, 14) inside the disabled button, so the header must
    // compare the position with the button's area. The next line sends the click through the
    // button instead.
    QTest::mouseClick(header, Qt::LeftButton, {}, f.group->buttonReset()->geometry().center());
    QTest::mouseClick(f.group->buttonReset(), Qt::LeftButton);
    EXPECT_FALSE(f.group->collapsed());
    // Still the four messages from before: neither click may toggle, and a disabled RESET may not
    // report a reset.
    EXPECT_EQ(f.delegate.messages.size(), 4);

    // The same header away from the buttons does toggle, so the refusals above come from the
    // position and not from a header that has stopped reacting.
    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(f.group->collapsed());

    // Clicks below the header (on the controls) do nothing to the group.
    f.group->setCollapsed(false);
    QTest::mouseClick(f.controls, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_FALSE(f.group->collapsed());
}

// Checks both the colour the group reports and the pixels the header draws, as either could change
// without the other.
TEST(ControlsGroupView, HeaderTurnsDarkerUnderThePointer)
{
    Fixture f;
    GroupHeader* header = f.group->header();
    // Reads one channel only, which is enough for a gray. The fill is drawn as 0.65 * 255 =
    // 165.75, rounded to 166, and under the pointer as 0.60 * 255 = 153.
    auto headerGray = [&] { return qRed(header->grab().toImage().pixel(5, 5)); };
    EXPECT_NEAR(f.group->backgroundColor().redF(), 0.65, 1e-3);
    EXPECT_EQ(headerGray(), 166);

    // Sent directly, so the outcome does not depend on where the real pointer is. The three points
    // are the local, window and global positions.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(header, &enter);
    EXPECT_NEAR(f.group->backgroundColor().redF(), 0.60, 1e-3);
    EXPECT_EQ(headerGray(), 153);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(header, &leave);
    EXPECT_NEAR(f.group->backgroundColor().redF(), 0.65, 1e-3);
    EXPECT_EQ(headerGray(), 166);
}

} // namespace
