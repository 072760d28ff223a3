// The panels' small controls: click reports of the clickable label and image, the
// link button's look and the picker button's cursors.
#include "panels/ClickableImage.h"
#include "panels/ClickableLabel.h"
#include "panels/IconPickupButton.h"
#include "panels/LinkButton.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Serves as delegate for both controls and keeps one entry per report, true for a double click, so
// the list shows the number of reports as well as their order.
struct ClickRecorder : QObject, ClickableLabelDelegate, ClickableImageDelegate {
    QList<bool> clicks;
    void textFieldClicked(ClickableLabel*, bool doubleClick) override { clicks.append(doubleClick); }
    void imageViewClicked(ClickableImage*, bool doubleClick) override { clicks.append(doubleClick); }
};

// A double click as a window system delivers it to a widget: press, release, then
// the second press as a double-click event, and its release.
void doubleClick(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton);
    const QPointF pos(w->rect().center());
    QMouseEvent second(
        QEvent::MouseButtonDblClick, pos, w->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton, {});
    // Delivered at once, before the call returns, so the release below comes after it. The second
    // press arrives only as this event, with no ordinary press beside it.
    QApplication::sendEvent(w, &second);
    QTest::mouseRelease(w, Qt::LeftButton);
}

// One set of checks for both controls, so that label and image are held to the same click
// behaviour.
template <typename Control> void checkClickSequences(const char* name)
{
    struct Case {
        const char* gesture;
        std::function<void(QWidget*)> run;
        QList<bool> reported;
    };
    const QList<Case> cases = {
        { "single click", [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }, { false } },
        { "double click", [](QWidget* w) { doubleClick(w); }, { false, true } },
        { "triple click",
            [](QWidget* w) {
                doubleClick(w);
                QTest::mouseClick(w, Qt::LeftButton);
            },
            { false, true, false } },
        { "right click", [](QWidget* w) { QTest::mouseClick(w, Qt::RightButton); }, {} },
    };
    // A new control and recorder for each gesture, so that no earlier click can turn a single
    // click into part of a double one.
    for (const Case& c : cases) {
        Control control;
        control.resize(80, 20);
        ClickRecorder recorder;
        // The two controls name their setter differently. In a template the branch not chosen is
        // not compiled for that type, which an ordinary if would not allow.
        if constexpr (std::is_same_v<Control, ClickableLabel>)
            control.setClickDelegate(&recorder);
        else
            control.setDelegate(&recorder);
        c.run(&control);
        EXPECT_EQ(recorder.clicks, c.reported) << name << ": " << c.gesture;
    }
    // Without a delegate, or after it is gone, a click is the label's own.
    Control control;
    control.resize(80, 20);
    doubleClick(&control);
    {
        // The recorder is destroyed at the end of this block while the control lives on. The click
        // after it must find the delegate gone and not call it.
        ClickRecorder gone;
        if constexpr (std::is_same_v<Control, ClickableLabel>)
            control.setClickDelegate(&gone);
        else
            control.setDelegate(&gone);
    }
    QTest::mouseClick(&control, Qt::LeftButton);
    EXPECT_EQ(control.cursor().shape(), Qt::PointingHandCursor) << name;
    control.setPointingHandCursor(false);
    EXPECT_EQ(control.cursor().shape(), Qt::ArrowCursor) << name;
}

TEST(ClickableControls, ReportEveryReleaseAndDoubleClicksTwice)
{
    checkClickSequences<ClickableLabel>("label");
    checkClickSequences<ClickableImage>("image");
}

struct CursorChangeCounter : QObject {
    int changes = 0;
    // Returns false so that the button still gets each event; the filter only counts.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::CursorChange)
            ++changes;
        return false;
    }
};

TEST(IconPickupButton, ShowsTheEyedropperWhilePickedUpAndSetsTheCursorOncePerChange)
{
    IconPickupButton button;
    CursorChangeCounter counter;
    // Installed after construction, so the cursor the button sets for itself at the start is not
    // counted.
    button.installEventFilter(&counter);
    EXPECT_FALSE(button.pickedUp());
    EXPECT_EQ(button.cursor().shape(), Qt::OpenHandCursor);

    button.setPickedUp(true);
    // Repeating the state must not set the cursor again, so the count stays at 1.
    button.setPickedUp(true);
    EXPECT_EQ(counter.changes, 1);
    EXPECT_EQ(button.cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(button.cursor().hotSpot(), QPoint(4, 27));
    EXPECT_FALSE(button.cursor().pixmap().isNull()) << "the eyedropper picture is in the resources";

    button.setPickedUp(false);
    EXPECT_EQ(counter.changes, 2);
    EXPECT_EQ(button.cursor().shape(), Qt::OpenHandCursor);
}

TEST(LinkButton, ReadsAsABlueLinkUnderThePointingHand)
{
    LinkButton button("orvane.example");
    button.resize(140, 24);
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
    // Converted to one fixed format, so the pixels read the same whatever the platform draws in.
    const QImage shot = button.grab().toImage().convertToFormat(QImage::Format_RGB32);
    int blue = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb c = shot.pixel(x, y);
            // Adds 1 for a strongly blue pixel. Pure blue (0, 0, 255) counts, white does not
            // because of its red, and a half-blended edge such as (128, 128, 255) does not either.
            blue += qBlue(c) > 150 && qRed(c) < 90 && qGreen(c) < 90;
        }
    // A low bar among the 3360 pixels of a 140 by 24 button, since fonts and smoothing change how
    // many are fully blue.
    EXPECT_GT(blue, 10);
}

} // namespace
