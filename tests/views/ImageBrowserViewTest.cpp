// Selection, focus, keys, mouse, rubber band and gestures of the thumbnail browser,
// checked through its state and the calls a recording delegate received, in order.
#include "BrowserTestSupport.h"
#include "views/BrowserDragMimeData.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTest>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>

using namespace browsertest;

namespace {

// Eight photos in two rows of four cells of 53 x 50 (zoom 0, a 220-pixel viewport).
class SelectionTest : public ::testing::Test {
protected:
    // Two full rows of four make the vertical steps easy to follow: one row down is +4, so 1 leads
    // to 5.
    SelectionTest()
        : b(QSize(220, 300))
    {
        b.view->setZoomFactor(0);
        b.view->setImages(b.photos(8));
    }
    BrowserFixture b;
};

void click(BrowserFixture& b, qint64 index, Qt::KeyboardModifiers mods = {})
{
    QTest::mouseClick(b.view, Qt::LeftButton, mods, b.centre(index));
}

void key(BrowserFixture& b, int k, Qt::KeyboardModifiers mods = {})
{
    QTest::keyClick(b.view, Qt::Key(k), mods);
}

const QPoint kEmpty(10, 200); // below the two rows

// The expected results in the table below are worked out for four columns. If the layout changes,
// this test fails first and explains the failures there.
TEST_F(SelectionTest, GridOfTheTable)
{
    ASSERT_EQ(b.view->grid().numColumns(), 4u);
    ASSERT_EQ(b.view->grid().cellSize(), 50);
}

// Each case sets up a selection and a focus, performs one action, then compares the state and the
// exact order of the delegate's calls. A focus of -1 means none.
TEST_F(SelectionTest, PressesKeysAndCommands)
{
    struct Case {
        const char* what;
        BrowserIndexSet selection;
        qint64 focus;
        std::function<void(BrowserFixture&)> act;
        BrowserIndexSet selectionAfter;
        qint64 focusAfter;
        // The order counts: a focus that leaves the selection is reported as lost before the new
        // selection, while a newly selected cell is reported in the selection before it gets the
        // focus.
        QStringList calls;
    };
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
    // Vertical steps move by four and stop at the ends: down from 5 would be 9 and becomes 7, up
    // from 1 becomes 0. They report the selection once more after the focus; left and right don't.
    // Shift extends from the focus to the target, so 2 to 6 adds 3, 4, 5 and 6, and moving onto a
    // selected cell lets go of the cells left behind. At the last photo shift-right drops 7 and
    // takes it back, hence two selection calls for an unchanged result.
    const Case cases[] = {
        { "click on an unselected cell", {}, -1, [](auto& b) { click(b, 1); }, { 1 }, 1,
            { "sel 1", "focus 1 from -1" } },
        { "shift-click three after the focus", { 0, 2 }, 2, [&](auto& b) { click(b, 5, shift); },
            { 0, 2, 3, 4, 5 }, 5, { "sel 0,2,3,4,5", "focus 5 from 2" } },
        { "shift-click without a focus", { 0 }, -1, [&](auto& b) { click(b, 5, shift); }, { 0, 5 }, 5,
            { "sel 0,5", "focus 5 from -1" } },
        { "ctrl-click adds", { 1 }, 1, [&](auto& b) { click(b, 4, ctrl); }, { 1, 4 }, 4,
            { "sel 1,4", "focus 4 from 1" } },
        { "ctrl-click on the selected focus", { 1, 2 }, 2, [&](auto& b) { click(b, 2, ctrl); }, { 1 }, -1,
            { "focus -1 from 2", "sel 1" } },
        { "plain click in a multiple selection", { 1, 2, 3 }, 1, [](auto& b) { click(b, 3); }, { 1, 2, 3 }, 3,
            { "focus 3 from 1" } },
        { "left press on the empty area", { 1 }, 1,
            [](auto& b) { QTest::mouseClick(b.view, Qt::LeftButton, {}, kEmpty); }, {}, -1,
            { "focus -1 from 1", "sel " } },
        { "right press on the empty area", { 1 }, 1,
            [](auto& b) { QTest::mouseClick(b.view, Qt::RightButton, {}, kEmpty); }, { 1 }, 1, {} },
        { "right press on a cell", { 1 }, 1,
            [](auto& b) { QTest::mouseClick(b.view, Qt::RightButton, {}, b.centre(6)); }, { 6 }, 6,
            { "sel 6", "focus 6 from 1" } },
        { "down on the last row", { 5 }, 5, [](auto& b) { key(b, Qt::Key_Down); }, { 7 }, 7,
            { "sel 7", "focus 7 from 5", "sel 7" } },
        { "up on the first row", { 1 }, 1, [](auto& b) { key(b, Qt::Key_Up); }, { 0 }, 0,
            { "sel 0", "focus 0 from 1", "sel 0" } },
        { "down without a focus", {}, -1, [](auto& b) { key(b, Qt::Key_Down); }, { 0 }, 0,
            { "sel 0", "focus 0 from -1", "sel 0" } },
        { "up without a focus", {}, -1, [](auto& b) { key(b, Qt::Key_Up); }, { 7 }, 7,
            { "sel 7", "focus 7 from -1", "sel 7" } },
        { "ctrl-down extends", { 1 }, 1, [&](auto& b) { key(b, Qt::Key_Down, ctrl); }, { 1, 5 }, 5,
            { "sel 1,5", "focus 5 from 1", "sel 1,5" } },
        { "shift-down onto an unselected cell", { 2 }, 2, [&](auto& b) { key(b, Qt::Key_Down, shift); },
            { 2, 3, 4, 5, 6 }, 6, { "sel 2,3,4,5,6", "focus 6 from 2", "sel 2,3,4,5,6" } },
        { "shift-up back onto the run's start", { 2, 3, 4, 5, 6 }, 6,
            [&](auto& b) { key(b, Qt::Key_Up, shift); }, { 2 }, 2,
            { "focus -1 from 6", "sel 2", "focus 2 from -1", "sel 2" } },
        { "shift-down at the end keeps the focus cell", { 6, 7 }, 7,
            [&](auto& b) { key(b, Qt::Key_Down, shift); }, { 6, 7 }, 7, { "sel 6,7" } },
        { "shift-right onto a selected cell", { 2, 3 }, 2, [&](auto& b) { key(b, Qt::Key_Right, shift); },
            { 3 }, 3, { "focus -1 from 2", "sel 3", "sel 3", "focus 3 from -1" } },
        { "shift-right at the last photo", { 6, 7 }, 7, [&](auto& b) { key(b, Qt::Key_Right, shift); },
            { 6, 7 }, 7, { "focus -1 from 7", "sel 6", "sel 6,7", "focus 7 from -1" } },
        { "right moves alone", { 2, 3 }, 2, [](auto& b) { key(b, Qt::Key_Right); }, { 3 }, 3,
            { "sel 3", "focus 3 from 2" } },
        { "left without a focus takes the last", {}, -1, [](auto& b) { key(b, Qt::Key_Left); }, { 7 }, 7,
            { "sel 7", "focus 7 from -1" } },
        { "next photo command", { 0 }, 0, [](auto& b) { b.view->selectNeighbourImage(true); }, { 1 }, 1,
            { "sel 1", "focus 1 from 0" } },
        { "invert everything selected", { 0, 1, 2, 3, 4, 5, 6, 7 }, 0,
            [](auto& b) { b.view->invertSelection(); }, {}, -1, { "focus -1 from 0", "sel " } },
        { "invert nothing selected", {}, -1, [](auto& b) { b.view->invertSelection(); },
            { 0, 1, 2, 3, 4, 5, 6, 7 }, 0, { "focus 0 from -1", "sel 0,1,2,3,4,5,6,7" } },
        { "select all keeps the focus", { 3 }, 3, [](auto& b) { b.view->selectAll(); },
            { 0, 1, 2, 3, 4, 5, 6, 7 }, 3, { "sel 0,1,2,3,4,5,6,7" } },
        { "return", { 3 }, 3, [](auto& b) { key(b, Qt::Key_Return); }, { 3 }, 3, { "return" } },
        { "keypad enter", { 3 }, 3, [](auto& b) { key(b, Qt::Key_Enter, Qt::KeypadModifier); }, { 3 }, 3,
            { "return" } },
        { "backspace", { 3 }, 3, [](auto& b) { key(b, Qt::Key_Backspace); }, { 3 }, 3, { "delete" } },
        { "delete", { 3 }, 3, [](auto& b) { key(b, Qt::Key_Delete); }, { 3 }, 3, { "delete" } },
        { "a letter", { 3 }, 3, [](auto& b) { key(b, Qt::Key_A); }, { 3 }, 3, {} },
    };
    for (const Case& c : cases) {
        // The selection goes first, so that the focus set after it is the one the case starts
        // with. Nothing is carried over from the case before.
        b.view->selectIndexesExtend(c.selection, false);
        b.view->setFocusImageIndex(c.focus);
        // The setup reports to the delegate as well; clearing here leaves only the calls of the
        // action.
        b.delegate.calls.clear();
        c.act(b);
        EXPECT_EQ(indexes(b.view->selectionIndexes()), indexes(c.selectionAfter)) << c.what;
        EXPECT_EQ(b.view->focusImageIndex(), c.focusAfter) << c.what;
        EXPECT_EQ(b.delegate.calls, c.calls) << c.what;
    }
}

TEST_F(SelectionTest, LettersGoOnUpTheChainAndTheFocusIsScrolledIntoView)
{
    // Photo 39 is in row 39 / 4 = 9, counted from 0, which starts near 9 * 51 = 459 and so is out
    // of view while the bar is at 0.
    b.view->setImages(b.photos(40)); // ten rows of 51 in a 300-pixel viewport
    b.view->selectIndex(39);
    QScrollBar* bar = b.area->verticalScrollBar();
    bar->setValue(0);
    // The handler is called directly with an event the test owns, so its accepted flag can be read
    // afterwards. A key event starts out accepted; it is only refused here if the view ignores it,
    // which lets a parent handle the letter.
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    b.view->keyDown(&letter);
    EXPECT_FALSE(letter.isAccepted());
    EXPECT_TRUE(b.view->cellIsVisible(39));
    EXPECT_GT(bar->value(), 0);
}

TEST_F(SelectionTest, RightClickShowsTheContextMenuAfterThePress)
{
    QMenu menu;
    menu.addAction(QStringLiteral("Remove"));
    b.view->setContextMenu(&menu);
    // The platform sends the menu event after the right press.
    QTest::mousePress(b.view, Qt::RightButton, {}, b.centre(2));
    QContextMenuEvent event(QContextMenuEvent::Mouse, b.centre(2), b.view->mapToGlobal(b.centre(2)));
    // The view must show the menu without waiting for a choice, or this call would not return
    // while the menu is open and the test would stop here.
    QApplication::sendEvent(b.view, &event);
    QTest::mouseRelease(b.view, Qt::RightButton, {}, b.centre(2));
    EXPECT_TRUE(menu.isVisible());
    // The press selected the cell before the menu came up, so a menu command works on the photo
    // under the pointer.
    EXPECT_EQ(indexes(b.view->selectionIndexes()), "2");
    menu.hide();
}

TEST_F(SelectionTest, DoubleClickReportsTheFocusPhoto)
{
    // The platform's order: press, release, the second press as a double click, release.
    auto doubleClick = [&](QPoint at) {
        QTest::mouseClick(b.view, Qt::LeftButton, {}, at);
        QTest::mouseDClick(b.view, Qt::LeftButton, {}, at);
        QTest::mouseRelease(b.view, Qt::LeftButton, {}, at);
    };
    doubleClick(b.centre(3));
    EXPECT_EQ(b.view->focusImageIndex(), 3);
    // The whole sequence reports one double click; the plain click that comes first doesn't count
    // as another.
    EXPECT_EQ(b.delegate.calls.count("double"), 1);
    // On the empty area there is no focus photo left to open.
    b.delegate.calls.clear();
    doubleClick(kEmpty);
    EXPECT_FALSE(b.delegate.calls.contains("double"));
}

// The band keeps its cells in a set of its own while the mouse moves. The selection takes them
// over on release, and the delegate hears of it just once.
TEST_F(SelectionTest, RubberBandSelectsWithoutPaintingAndAddsOnRelease)
{
    b.view->selectIndexesExtend({ 7 }, false);
    const QPoint start(60, 140); // empty area, between the columns 1 and 2 of row 2's bottom
    QTest::mousePress(b.view, Qt::LeftButton, {}, start);
    // The press on the empty area has already reported the emptied selection. Dropping that call
    // leaves the release's report as the only one expected at the end.
    b.delegate.calls.clear();
    // Over cells 1, 2, 5 and 6; no paint event runs before the check.
    QMouseEvent move(QEvent::MouseMove, QPointF(120, 30), b.view->mapToGlobal(QPointF(120, 30)), Qt::NoButton,
        Qt::LeftButton, Qt::NoModifier);
    // Sent directly, the event is handled before the next line runs, so the set of cells must be
    // computed in the mouse handler and can't wait for a paint.
    QApplication::sendEvent(b.view, &move);
    EXPECT_TRUE(b.view->drawsMouseSelectionRect());
    EXPECT_EQ(indexes(b.view->mouseSelectionIndexes()), "1,2,5,6");
    EXPECT_EQ(indexes(b.view->selectionIndexes()), ""); // the press emptied it
    // Shrinking the band lets cells go again.
    QMouseEvent back(QEvent::MouseMove, QPointF(100, 90), b.view->mapToGlobal(QPointF(100, 90)), Qt::NoButton,
        Qt::LeftButton, Qt::NoModifier);
    // The band now spans x from 60 to 100 and y from 90 to 140, which touches only the second cell
    // of the second row: index 4 + 1 = 5.
    QApplication::sendEvent(b.view, &back);
    EXPECT_EQ(indexes(b.view->mouseSelectionIndexes()), "5");
    QTest::mouseRelease(b.view, Qt::LeftButton, {}, QPoint(100, 90));
    EXPECT_FALSE(b.view->drawsMouseSelectionRect());
    EXPECT_EQ(indexes(b.view->selectionIndexes()), "5");
    EXPECT_TRUE(b.view->mouseSelectionIndexes().empty());
    EXPECT_EQ(b.delegate.calls, QStringList { "sel 5" });
}

// Counts the requests to begin a drag instead of carrying one out, so the test can send its next
// move at once.
class DragCountingBrowser : public ImageBrowserView {
public:
    int drags = 0;

protected:
    void beginDraggingSelectedImages(QMouseEvent*) override { ++drags; }
};

TEST(ImageBrowserViewDrag, StartsOncePastTheDragDistanceWhenAllowed)
{
    BrowserFixture b(QSize(220, 300));
    auto* view = new DragCountingBrowser;
    b.area->setWidget(view); // replaces (and deletes) the fixture's browser
    // The fixture's pointer would otherwise refer to the deleted browser, and centre() is used
    // below. The new view also needs its own delegate, zoom and photos, as the fixture set up only
    // the old one.
    b.view = view;
    view->setDelegate(&b.delegate);
    view->setZoomFactor(0);
    view->setImages(b.photos(8));
    const QPoint from = b.centre(1);
    const int distance = QApplication::startDragDistance();
    // One press with three moves: just short of the drag distance, to dx, and 5 further. With a
    // distance of 10 and dx = 10 the moves go to 9, 10 and 15. The first must not start a drag,
    // the second must, and the third must not start another.
    auto pressAndMove = [&](int dx) {
        // The count goes on over several calls, so the check within the distance compares with the
        // value at the start of this press.
        const int before = view->drags;
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        for (int step : { distance - 1, dx, dx + 5 }) {
            QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(step, 0)),
                view->mapToGlobal(QPointF(from + QPoint(step, 0))), Qt::NoButton, Qt::LeftButton,
                Qt::NoModifier);
            QApplication::sendEvent(view, &move);
            if (step == distance - 1)
                EXPECT_EQ(view->drags, before) << "within the drag distance";
        }
        QTest::mouseRelease(view, Qt::LeftButton, {}, from + QPoint(dx + 5, 0));
    };
    pressAndMove(distance);
    EXPECT_EQ(view->drags, 1);
    // When the delegate refuses, even moves well past the distance leave the count at 1.
    b.delegate.allowDrag = false;
    pressAndMove(distance + 3);
    EXPECT_EQ(view->drags, 1);
    // The delegate belongs to the fixture, so the view lets go of it before the fixture's members
    // are destroyed.
    view->setDelegate(nullptr);
}

TEST(ImageBrowserViewButtons, ReleaseOnAButtonSwitchesThePressedCellOrTheSelection)
{
    BrowserFixture b(QSize(700, 300)); // zoom 1: cells of 298 with headers, two columns
    b.view->setZoomFactor(1);
    // The list shares its photos with the view, so the flags read below are those the view
    // switched.
    const QList<ImageObjectPtr> photos = b.photos(3);
    b.view->setImages(photos);
    ASSERT_TRUE(b.view->showsCellHeader());
    ASSERT_EQ(b.view->grid().numColumns(), 2u); // cells 0 and 1 in view
    // Cell 2 is in the second row, out of the 300-pixel view. It can change only as part of the
    // selection, never by a click on its own button.
    b.view->selectIndexesExtend({ 0, 2 }, false);
    b.delegate.calls.clear();
    auto clickButton = [&](qint64 cell, bool original) {
        const QRectF r = b.view->cellRectForImageIndex(cell);
        // The button's place comes from the grid's own geometry, so the click follows any change
        // of the header's layout.
        const QRectF button = original ? BrowserGrid::originalButtonRect(r) : BrowserGrid::finalButtonRect(r);
        QTest::mouseClick(b.view, Qt::LeftButton, {}, button.center().toPoint());
    };
    clickButton(1, true); // unselected: only that photo
    EXPECT_FALSE(photos[0]->showsOriginalInBrowser());
    EXPECT_TRUE(photos[1]->showsOriginalInBrowser());
    EXPECT_FALSE(photos[2]->showsOriginalInBrowser());
    clickButton(0, true); // selected: every selected photo
    EXPECT_TRUE(photos[0]->showsOriginalInBrowser());
    EXPECT_TRUE(photos[2]->showsOriginalInBrowser());
    // The final button switches the selected photos 0 and 2 back. Photo 1 isn't selected and keeps
    // showing its original.
    clickButton(0, false);
    EXPECT_FALSE(photos[0]->showsOriginalInBrowser());
    EXPECT_TRUE(photos[1]->showsOriginalInBrowser());
    EXPECT_FALSE(photos[2]->showsOriginalInBrowser());
    // Nothing was selected by the presses.
    EXPECT_EQ(indexes(b.view->selectionIndexes()), "0,2");
    EXPECT_TRUE(b.delegate.calls.isEmpty());
}

// The value is what the gesture adds since the event before: a change of scale for a zoom, degrees
// for a rotation. The position is used for both local and window coordinates, as only the value
// matters here.
void sendGesture(QWidget* w, Qt::NativeGestureType type, double value)
{
    QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, QPointF(5, 5), QPointF(5, 5),
        w->mapToGlobal(QPointF(5, 5)), value, QPointF());
    QApplication::sendEvent(w, &event);
}

// The delegate is asked for a zoom, and the view stays at 0.5 until it is set from outside. So
// each request starts from 0.5 again: 0.1 asks for 0.60 and 0.7 for 1.20, not 1.30. A wheel step
// of 120 is worth 0.05, giving 0.55 for one step up and 0.40 for two down.
TEST_F(SelectionTest, GesturesAndCtrlWheelAskTheDelegate)
{
    b.view->setZoomFactor(0.5f);
    b.delegate.calls.clear();
    sendGesture(b.view, Qt::ZoomNativeGesture, 0.1);
    sendGesture(b.view, Qt::ZoomNativeGesture, 0.7); // not clamped
    // Native rotations count clockwise: 50 clockwise is one clockwise turn.
    sendGesture(b.view, Qt::RotateNativeGesture, 50);
    sendGesture(b.view, Qt::RotateNativeGesture, -30); // 30 counter-clockwise: nothing yet
    // The turned angle is summed anew after each reported turn. Were the first 50 kept, 50 - 30 -
    // 20 would come to 0 and no second turn would be reported.
    sendGesture(b.view, Qt::RotateNativeGesture, -20); // 50 in all: one turn
    QWheelEvent up(QPointF(5, 5), b.view->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
        Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(b.view, &up);
    QWheelEvent down(QPointF(5, 5), b.view->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -240),
        Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(b.view, &down);
    EXPECT_EQ(b.delegate.calls,
        (QStringList { "zoom 0.60", "zoom 1.20", "rotate cw", "rotate ccw", "zoom 0.55", "zoom 0.40" }));
    // The view's own zoom changes only when the value comes back.
    EXPECT_EQ(b.view->zoomFactor(), 0.5f);
}

TEST_F(SelectionTest, NewPhotosFromTheSameSourceOnlyDropIndexesPastTheEnd)
{
    // Only the address of this variable identifies the source; its value plays no part, and the
    // second source below holds 0 as well.
    int source = 0;
    b.view->setImages(b.photos(8), &source);
    b.view->selectIndexesExtend({ 1, 6, 7 }, false);
    b.view->setFocusImageIndex(1);
    b.delegate.calls.clear();
    // Seven photos end at index 6, so 7 is dropped and 1 and 6 stay. This is done without a call
    // to the delegate, unlike the change of source further down.
    b.view->setImages(b.photos(7), &source);
    EXPECT_EQ(indexes(b.view->selectionIndexes()), "1,6");
    EXPECT_EQ(b.view->focusImageIndex(), 1);
    EXPECT_TRUE(b.delegate.calls.isEmpty());
    // Another source starts afresh.
    int other = 0;
    b.view->setImages(b.photos(7), &other);
    EXPECT_TRUE(b.view->selectionIndexes().empty());
    EXPECT_EQ(b.view->focusImageIndex(), -1);
    EXPECT_EQ(b.delegate.calls, (QStringList { "focus -1 from 1", "sel " }));
}

TEST_F(SelectionTest, DragsOfOtherKindsAreLeftToTheWindow)
{
    auto enter = [&](QMimeData& data) {
        QDragEnterEvent event(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Starting from a refused event, an accepted one can only be the view's doing.
        event.setAccepted(false);
        QApplication::sendEvent(b.view, &event);
        return event.isAccepted();
    };
    QMimeData files;
    files.setUrls({ QUrl::fromLocalFile(b.path("dropped.jpg")) });
    EXPECT_FALSE(enter(files));
    BrowserDragMimeData cells;
    // The browser's own mime type carries the indexes of the dragged cells, and this kind of drag
    // is the one the view takes.
    cells.setSelectionIndexes({ 1 });
    EXPECT_TRUE(enter(cells));
}

// The argument may be the very set that is about to be replaced. The view must not empty its
// selection before it has read the new one, or this call would leave nothing selected.
TEST_F(SelectionTest, SelectingTheBrowsersOwnSetKeepsIt)
{
    b.view->selectIndexesExtend({ 2, 5 }, false);
    b.view->selectIndexesExtend(b.view->selectionIndexes(), false);
    EXPECT_EQ(indexes(b.view->selectionIndexes()), "2,5");
}

} // namespace
