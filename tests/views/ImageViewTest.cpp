/*
 * Sends made-up mouse, key, wheel and gesture events to a single ImageView and checks its zoom,
 * position, crop editing and drawing, through its getters and through grabbed pixels. Points are
 * given in view space with y upwards, and the fixture's helpers turn them into widget points
 * before sending. The view asks the recording delegate for the crop rectangle and angle and writes
 * changes back to it, so the results of a drag are read from the delegate. Key holds are timed by
 * the fixture's own counter, while the zoomed cache runs in real time and is waited for.
 */
#include "views/ImageView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Records what the view tells and answers with a crop rectangle and angle it keeps.
class RecordingDelegate : public ImageViewDelegate {
public:
    StoredCropRect crop { QRectF(0, 0, 0, 0) };
    double angle = 0;
    QList<QPointF> clicks;
    QList<QPointF> centredPoints;
    int resets = 0, begins = 0, ends = 0;
    bool consumeKeyEquivalents = false;

    StoredCropRect cropRectForImageView(ImageView*) override { return crop; }
    double straightenAngleForImageView(ImageView*) override { return angle; }
    // Writes to the field that cropRectForImageView answers from, so each further move of a drag
    // starts from the rectangle the last one left.
    void imageViewSetsCropRectTo(ImageView*, const StoredCropRect& rect) override { crop = rect; }
    // Only counts and leaves the rectangle as it is. A view that asks again still finds it outside
    // the picture, so a repeated report would show in the count.
    void imageViewResetsCropRect(ImageView*) override { ++resets; }
    void imageViewSetsStraightenAngleTo(ImageView*, double radians) override { angle = radians; }
    void imageViewUserDidMoveCenteredImagePointTo(ImageView*, QPointF p) override { centredPoints << p; }
    void imageViewMouseClickedTheImagePoint(ImageView*, QPointF p) override { clicks << p; }
    bool imageViewPerformsKeyEquivalent(ImageView*, QKeyEvent*) override { return consumeKeyEquivalents; }
    void imageViewBeginsCropGesture(ImageView*) override { ++begins; }
    void imageViewEndsCropGesture(ImageView*) override { ++ends; }
};

QImage filled(int w, int h, QColor color)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

struct PreviewViewTest : ::testing::Test {
    ImageView view;
    RecordingDelegate delegate;
    // The view's clock in nanoseconds, here 5 s. It starts above zero because a zoomKeyDownTime of
    // 0 means that no zoom key is down.
    uint64_t now = 5'000'000'000;

    void SetUp() override
    {
        view.setDelegate(&delegate);
        view.setClock([this] { return now; });
        view.resize(1000, 800);
        view.show();
    }

    // Events at view-space points (y-up), as Qt delivers them.
    void mouse(QEvent::Type type, QPointF viewPoint, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        const QPointF w = view.toWidgetSpace(viewPoint);
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, w, view.mapToGlobal(w), Qt::LeftButton, buttons, mods);
        QApplication::sendEvent(&view, &event);
    }
    void key(QEvent::Type type, int code, const QString& text, bool repeat = false)
    {
        QKeyEvent event(type, code, Qt::NoModifier, text, repeat);
        QApplication::sendEvent(&view, &event);
    }
    void wheel(QPointF viewPoint, QPoint angle, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        const QPointF w = view.toWidgetSpace(viewPoint);
        QWheelEvent event(
            w, view.mapToGlobal(w), QPoint(), angle, Qt::NoButton, mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view, &event);
    }
};

} // namespace

TEST_F(PreviewViewTest, ClickZoomsAroundThePointAndADragFromTheFitReturnsOnRelease)
{
    view.setImage(filled(4000, 3000, Qt::red));
    ASSERT_EQ(view.zoomFactor(), 0.0);
    // The fit leaves 16 points free on each side: 968 / 4000 = 0.242 across and 768 / 3000 = 0.256
    // down, and the smaller one counts. The picture thus runs from x 16 to 984, which the expected
    // centre below relies on.
    EXPECT_NEAR(view.shownImageScale(), 0.242, 1e-12);
    // A press at the fitted zoom looks at full size; a drag of more than 4 points ends at the fit.
    mouse(QEvent::MouseButtonPress, { 200, 400 });
    EXPECT_EQ(view.zoomFactor(), 1.0);
    EXPECT_NEAR(view.centeredImagePoint().x(), (200.0 - 16) / 968, 1e-9);
    mouse(QEvent::MouseMove, { 205, 400 });
    mouse(QEvent::MouseButtonRelease, { 205, 400 });
    EXPECT_EQ(view.zoomFactor(), 0.0);
    // Within 4 points it stays zoomed; a click at zoom 1 fits again.
    mouse(QEvent::MouseButtonPress, { 500, 400 });
    // 4 points right and 4 down are about 5.7 along the diagonal and still count as a click, so
    // the limit holds for each direction by itself.
    mouse(QEvent::MouseMove, { 504, 396 });
    mouse(QEvent::MouseButtonRelease, { 504, 396 });
    EXPECT_EQ(view.zoomFactor(), 1.0);
    mouse(QEvent::MouseButtonPress, { 500, 400 });
    mouse(QEvent::MouseButtonRelease, { 500, 400 });
    EXPECT_EQ(view.zoomFactor(), 0.0);
    // Releases over the picture report its pixel (bottom-left origin); the margin reports nothing.
    ASSERT_FALSE(delegate.clicks.isEmpty());
    // At the fit, x 500 lies (500 - 16) / 0.242 = 2000 pixels into the picture.
    EXPECT_NEAR(delegate.clicks.last().x(), 2000, 1e-6);
    delegate.clicks.clear();
    mouse(QEvent::MouseButtonPress, { 500, 20 });
    // At full size the picture covers the whole view. Fitting it again before the release brings
    // back the margin: the picture is 3000 x 0.242 = 726 high, which leaves 37 points below it,
    // and y 20 lies in there.
    view.setZoomFactor(0);
    mouse(QEvent::MouseButtonRelease, { 500, 20 });
    EXPECT_TRUE(delegate.clicks.isEmpty());
}

TEST_F(PreviewViewTest, WithoutAPictureTheMouseDoesNothingAndTheTextIsShown)
{
    view.setNoImageText("Select an image to preview");
    mouse(QEvent::MouseButtonPress, { 500, 400 });
    mouse(QEvent::MouseButtonRelease, { 500, 400 });
    EXPECT_EQ(view.zoomFactor(), 0.0);
    EXPECT_EQ(view.shownImageScale(), 0.0);
    EXPECT_TRUE(delegate.clicks.isEmpty());
    const QImage shot = view.grab().toImage();
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(128, 128, 128));
    bool dark = false;
    // Looks along the middle row for one pixel much darker than the 128 gray background. Any such
    // pixel can only come from the text, whatever the font.
    for (int x = 300; x < 700 && !dark; ++x)
        dark = qGray(shot.pixel(x, 400)) < 80;
    EXPECT_TRUE(dark);
}

TEST_F(PreviewViewTest, SmallPictureLocksAtActualPixels)
{
    QSignalSpy fits(&view, &ImageView::fullImageFitsInViewChanged);
    view.setImage(filled(300, 200, Qt::blue));
    EXPECT_EQ(view.zoomFactor(), 1.0);
    EXPECT_TRUE(view.fullImageFitsInView());
    EXPECT_EQ(fits.count(), 1);
    // The picture is already shown whole at its pixel size, so a request for the fit changes
    // nothing.
    view.setZoomFactor(0.0);
    EXPECT_EQ(view.zoomFactor(), 1.0);
    // A picture exactly as wide as the view fits too.
    view.setImage(filled(1000, 600, Qt::blue));
    EXPECT_TRUE(view.fullImageFitsInView());
    EXPECT_EQ(view.shownImageScale(), 1.0);
}

TEST_F(PreviewViewTest, WheelPansAndCtrlWheelZoomsATenthPerNotchAtThePointer)
{
    view.setImage(filled(4000, 3000, Qt::red));
    view.setZoomFactor(1.0);
    const QPointF before = view.centeredImagePoint();
    wheel({ 500, 400 }, QPoint(0, 120));
    EXPECT_GT(view.centeredImagePoint().y(), before.y());
    EXPECT_EQ(view.centeredImagePoint().x(), before.x());
    ASSERT_FALSE(delegate.centredPoints.isEmpty());

    view.setZoomFactor(0.0);
    const QPointF pointer(300, 500);
    const QPointF under = view.previewGeometry().normalizedImagePointAt(pointer);
    // Two notches of 120 add 0.2. The count starts from the zoom factor 0.0 of the fit, not from
    // the shown scale of 0.242. The five notches down further below would give -0.3 and stop at
    // 0.0.
    wheel(pointer, QPoint(0, 240), Qt::ControlModifier);
    EXPECT_NEAR(view.zoomFactor(), 0.2, 1e-12);
    const QPointF after = view.previewGeometry().normalizedImagePointAt(pointer);
    EXPECT_NEAR(after.x(), under.x(), 1e-9);
    EXPECT_NEAR(after.y(), under.y(), 1e-9);
    wheel(pointer, QPoint(0, -120 * 5), Qt::ControlModifier);
    EXPECT_EQ(view.zoomFactor(), 0.0);
}

TEST_F(PreviewViewTest, ZoomKeyTapTogglesAndAHoldShowsActualPixelsWhileHeld)
{
    view.setImage(filled(4000, 3000, Qt::red));
    // Tap: stays at actual pixels, auto-repeats change nothing.
    key(QEvent::KeyPress, Qt::Key_Space, " ");
    EXPECT_EQ(view.zoomFactor(), 1.0);
    now += 300'000'000;
    // A held key repeats as pairs of release and press marked as auto-repeat. Taking such a
    // release for the real one would end the hold early, so the key time has to run on from the
    // first press.
    key(QEvent::KeyRelease, Qt::Key_Space, " ", true);
    key(QEvent::KeyPress, Qt::Key_Space, " ", true);
    EXPECT_EQ(view.zoomFactor(), 1.0);
    key(QEvent::KeyRelease, Qt::Key_Space, " ");
    EXPECT_EQ(view.zoomFactor(), 1.0);
    EXPECT_EQ(view.zoomKeyDownTime(), 0u);
    // Hold of 1.5 s from the fit with "z": back to the fit on release.
    view.setZoomFactor(0.0);
    key(QEvent::KeyPress, Qt::Key_Z, "z");
    EXPECT_EQ(view.zoomFactor(), 1.0);
    for (int i = 0; i < 5; ++i) {
        now += 300'000'000;
        key(QEvent::KeyRelease, Qt::Key_Z, "z", true);
        key(QEvent::KeyPress, Qt::Key_Z, "z", true);
    }
    key(QEvent::KeyRelease, Qt::Key_Z, "z");
    EXPECT_EQ(view.zoomFactor(), 0.0);
    // Focus lost during a hold: the hold is undone and the key works again.
    key(QEvent::KeyPress, Qt::Key_Space, " ");
    now += 1'500'000'000;
    // The release of the key would go to another widget once the focus is lost, so the view has to
    // end the hold itself, as a release after 1.5 s does.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(&view, &out);
    EXPECT_EQ(view.zoomFactor(), 0.0);
    EXPECT_EQ(view.zoomKeyDownTime(), 0u);
    key(QEvent::KeyPress, Qt::Key_Space, " ");
    EXPECT_EQ(view.zoomFactor(), 1.0);
}

TEST_F(PreviewViewTest, KeyEquivalentsGoToTheDelegateBeforeShortcuts)
{
    view.setImage(filled(400, 300, Qt::red));
    delegate.consumeKeyEquivalents = true;
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Z, Qt::ControlModifier, "z");
    QApplication::sendEvent(&view, &override);
    EXPECT_TRUE(override.isAccepted());
    delegate.consumeKeyEquivalents = false;
    QKeyEvent other(QEvent::ShortcutOverride, Qt::Key_Z, Qt::ControlModifier, "z");
    // The event starts out ignored, so it could only become accepted through the view. Left
    // ignored, it lets Qt go on to the shortcut.
    other.ignore();
    QApplication::sendEvent(&view, &other);
    EXPECT_FALSE(other.isAccepted());
}

TEST_F(PreviewViewTest, ZoomedCacheIsRebuiltAsideOnceTheZoomRests)
{
    view.setImage(filled(4000, 3000, Qt::red));
    // The first drawing shows the whole picture scaled and builds the cache aside.
    view.grab();
    QTRY_VERIFY_WITH_TIMEOUT(view.hasZoomedCache(), 5000);
    view.setZoomFactor(0.3);
    view.setZoomFactor(0.4);
    EXPECT_TRUE(view.isZoomedCachePending());
    // A build starts from a drawing, and grab forces one. While the cache is pending, the drawing
    // must start none, or each zoom step would build a cache that the next one makes useless. Once
    // the wait is over, the next grab starts it.
    view.grab();
    EXPECT_FALSE(view.hasZoomedCache());
    EXPECT_FALSE(view.isZoomedCacheBuilding()) << "no build while the zoom moves";
    QTRY_VERIFY_WITH_TIMEOUT(!view.isZoomedCachePending(), 2000);
    view.grab();
    QTRY_VERIFY_WITH_TIMEOUT(view.hasZoomedCache(), 5000);
    // Panning within the margin keeps it; past it the cache waits again.
    view.moveImageByDelta(20, 0);
    EXPECT_FALSE(view.isZoomedCachePending());
    view.moveImageByDelta(800, 0);
    EXPECT_TRUE(view.isZoomedCachePending());
    // A build for a zoom that changed meanwhile is dropped.
    QTRY_VERIFY_WITH_TIMEOUT(!view.isZoomedCachePending(), 2000);
    view.grab();
    // The grab before started a build for zoom 0.4. When it ends the zoom is 0.6, so its result
    // must not be taken over.
    view.setZoomFactor(0.6);
    QTRY_VERIFY_WITH_TIMEOUT(!view.isZoomedCacheBuilding(), 5000);
    EXPECT_FALSE(view.hasZoomedCache());
}

TEST_F(PreviewViewTest, GrabsShowTheCheckerboardOverlayCaptionAndCropDrawing)
{
    view.resize(400, 300);
    view.setImage(filled(200, 100, QColor(0, 200, 0)));
    view.setImageOverlayTopShadedText("Final");
    QImage shot = view.grab().toImage();
    EXPECT_EQ(shot.pixelColor(200, 150), QColor(0, 200, 0));
    EXPECT_EQ(shot.pixelColor(5, 295), QColor(128, 128, 128));
    // The caption's box darkens the top centre.
    EXPECT_LT(qGray(shot.pixel(182, 4)), 100);
    view.setImageOverlayCenterText("Processing…");
    shot = view.grab().toImage();
    // Under the note the picture keeps 30 % of its brightness: 200 x 0.3 = 60.
    EXPECT_NEAR(shot.pixelColor(150, 120).green(), 60, 2);
    view.setImageOverlayCenterText(QString());
    view.setImageOverlayTopShadedText(QString());

    // Crop mode: the checkerboard starts white at the bottom-left corner.
    delegate.crop = StoredCropRect { QRectF(50, 25, 90, 45) };
    view.setCropMode(true);
    shot = view.grab().toImage();
    // Outside the crop: darkened checkerboard (white and 0.9 gray at 30 %).
    EXPECT_NEAR(shot.pixelColor(5, 295).red(), 77, 2);
    EXPECT_NEAR(shot.pixelColor(25, 295).red(), 69, 2);
    EXPECT_NEAR(shot.pixelColor(5, 275).red(), 69, 2);
    // Inside: the picture; on a thirds line: the dark line over it.
    const QRectF r = view.toWidgetSpace(view.cropRectInView().rect);
    EXPECT_EQ(shot.pixelColor(r.center().toPoint() + QPoint(3, 3)), QColor(0, 200, 0));
    // The line's position is rounded down to its pixel column. The row just below the centre lies
    // between the two horizontal thirds, so only the vertical line can darken it.
    const int thirdX = int(std::floor(r.x() + r.width() / 3));
    EXPECT_LT(shot.pixelColor(thirdX, int(r.center().y()) + 3).green(), 100);
    // Alt shows the straighten grid instead of the thirds.
    QKeyEvent alt(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    QApplication::sendEvent(&view, &alt);
    shot = view.grab().toImage();
    EXPECT_EQ(shot.pixelColor(thirdX, int(r.center().y()) + 3), QColor(0, 200, 0));
    EXPECT_LT(shot.pixelColor(int(r.x()) + 25, int(r.center().y()) + 3).green(), 100);
}

TEST_F(PreviewViewTest, CropDragIsOneGestureAndTheRectangleStaysInThePicture)
{
    view.setImage(filled(400, 300, Qt::red));
    delegate.crop = StoredCropRect { QRectF(100, 100, 100, 50) };
    view.setCropMode(true);
    EXPECT_EQ(delegate.resets, 0);
    const double zoom = view.zoomFactor();
    const QRectF R = view.cropRectInView().rect;
    QPointF p = R.center();
    mouse(QEvent::MouseButtonPress, p);
    for (int i = 0; i < 20; ++i) {
        // The moves add up to 400 points, but the right side starts at 200 of 400 pixels, so the
        // rectangle has to stop at x 300. Moving must not squeeze it either, so its height stays
        // 50.
        p += QPointF(20, 0);
        mouse(QEvent::MouseMove, p);
    }
    mouse(QEvent::MouseButtonRelease, p);
    EXPECT_EQ(delegate.begins, 1);
    EXPECT_EQ(delegate.ends, 1);
    // Dragged far right: touching the picture's right edge, not past it.
    EXPECT_NEAR(delegate.crop.rect.x() + delegate.crop.rect.width(), 400, 1.0);
    EXPECT_LE(delegate.crop.rect.x() + delegate.crop.rect.width(), 400.5);
    EXPECT_EQ(delegate.crop.rect.height(), 50);
    // A press and release in crop mode never zooms.
    EXPECT_EQ(view.zoomFactor(), zoom);
    // Arrow keys move by a point, each its own gesture.
    const QRectF before = delegate.crop.rect;
    key(QEvent::KeyPress, Qt::Key_Down, QString());
    key(QEvent::KeyPress, Qt::Key_Down, QString());
    // One gesture from the drag and one for each key press. The rectangle's y grows downwards,
    // unlike view space, so the Down key makes it larger.
    EXPECT_EQ(delegate.begins, 3);
    EXPECT_GT(delegate.crop.rect.y(), before.y());
    // A rectangle out of the picture is reported once when crop mode starts.
    view.setCropMode(false);
    // 350 + 100 = 450 reaches past the picture's width of 400. Crop mode has to be off while this
    // is set, as the check comes with switching it on.
    delegate.crop = StoredCropRect { QRectF(350, 100, 100, 50) };
    view.setCropMode(true);
    EXPECT_EQ(delegate.resets, 1);
    view.grab();
    view.grab();
    EXPECT_EQ(delegate.resets, 1);
}

TEST_F(PreviewViewTest, AltDragAndRotateGestureStraightenWithinAQuarterTurn)
{
    view.setImage(filled(400, 300, Qt::red));
    delegate.crop = StoredCropRect { QRectF(100, 100, 100, 50) };
    view.setCropMode(true);
    const QPointF c = view.previewGeometry().zoomedImageCenterPoint();
    mouse(QEvent::MouseButtonPress, c + QPointF(200, 0), Qt::AltModifier);
    for (int i = 1; i <= 10; ++i)
        mouse(QEvent::MouseMove, c + QPointF(200, 10 * i), Qt::AltModifier);
    mouse(QEvent::MouseButtonRelease, c + QPointF(200, 100), Qt::AltModifier);
    // The pointer ends 200 points right of the centre and 100 above it, an angle of atan(0.5),
    // about 0.46 radians. That lies under the limit of pi / 4, about 0.79.
    EXPECT_GT(delegate.angle, 0.3);
    EXPECT_LE(delegate.angle, M_PI / 4);
    EXPECT_EQ(delegate.begins, 1);
    EXPECT_EQ(delegate.ends, 1);
    // Starts 0.01 below the limit, so the first turn of 5 degrees, about 0.087 radians, already
    // goes past it. The angle is set to the limit itself, hence the exact comparison. Begin and
    // end frame the three turns as one gesture.
    delegate.angle = M_PI / 4 - 0.01;
    QNativeGestureEvent begin(Qt::BeginNativeGesture, QPointingDevice::primaryPointingDevice(), 0,
        QPointF(100, 100), QPointF(100, 100), QPointF(100, 100), 0, QPointF());
    QApplication::sendEvent(&view, &begin);
    for (int i = 0; i < 3; ++i) {
        QNativeGestureEvent rotate(Qt::RotateNativeGesture, QPointingDevice::primaryPointingDevice(), 0,
            QPointF(100, 100), QPointF(100, 100), QPointF(100, 100), 5.0, QPointF());
        QApplication::sendEvent(&view, &rotate);
    }
    QNativeGestureEvent end(Qt::EndNativeGesture, QPointingDevice::primaryPointingDevice(), 0,
        QPointF(100, 100), QPointF(100, 100), QPointF(100, 100), 0, QPointF());
    QApplication::sendEvent(&view, &end);
    EXPECT_EQ(delegate.angle, M_PI / 4);
    EXPECT_EQ(delegate.begins, 2);
    EXPECT_EQ(delegate.ends, 2);
}
