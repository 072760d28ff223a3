#include "views/PreviewGeometry.h"

#include "views/PreviewCropGeometry.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

PreviewGeometry geometry(QSizeF bounds, QSizeF image, double zoom = 0, QPointF centre = { 0.5, 0.5 })
{
    PreviewGeometry g;
    g.bounds = bounds;
    g.imageSize = image;
    g.zoomFactor = zoom;
    g.centeredImagePoint = centre;
    return g;
}

void expectRect(const QRectF& actual, const QRectF& expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
    EXPECT_NEAR(actual.width(), expected.width(), tolerance);
    EXPECT_NEAR(actual.height(), expected.height(), tolerance);
}

} // namespace

TEST(PreviewGeometry, ZoomModelOfALargePictureAcrossZoomsAndCentredPoints)
{
    struct Case {
        double zoom;
        QPointF centre;
        QRectF zoomed;
        QPointF adjustedCentre;
    };
    // A 4000 x 3000 picture in a 1000 x 800 view with 2 % padding: the padded
    // rectangle is (16, 16, 968, 768) and the width limits the fit.
    const Case cases[] = {
        { 0.0, { 0.5, 0.5 }, { 16, 37, 968, 726 }, { 0.5, 0.5 } },
        { 0.5, { 0.5, 0.5 }, { -742, -531.5, 2484, 1863 }, { 0.5, 0.5 } },
        { 1.0, { 1.0, 0.5 }, { -3016, -1100, 4000, 3000 }, { 3516.0 / 4000, 0.5 } },
        // Past the bottom-left corner: the picture's corner stays on the padded corner.
        { 1.0, { -0.3, -2.0 }, { 16, 16, 4000, 3000 }, { 484.0 / 4000, 384.0 / 3000 } },
        // Above 1 the zoom is read as 1.
        { 1.7, { 0.5, 0.5 }, { -1500, -1100, 4000, 3000 }, { 0.5, 0.5 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        const PreviewGeometry g = geometry({ 1000, 800 }, { 4000, 3000 }, c.zoom, c.centre);
        expectRect(g.paddedViewRect(), { 16, 16, 968, 768 });
        expectRect(g.zoomedImageRectInView(), c.zoomed);
        const QPointF q = g.adjustedCenteredImagePoint(c.centre);
        EXPECT_NEAR(q.x(), c.adjustedCentre.x(), 1e-9);
        EXPECT_NEAR(q.y(), c.adjustedCentre.y(), 1e-9);
        EXPECT_FALSE(g.fullImageFitsInView());
    }
    EXPECT_NEAR(geometry({ 1000, 800 }, { 4000, 3000 }).zoomedToOriginalCoordinatesRatio(), 0.242, 1e-12);
}

TEST(PreviewGeometry, PicturesThatFitTheViewAreShownAtTheirPixelSizeCentred)
{
    struct Case {
        QSizeF image;
        QRectF zoomed;
    };
    const Case cases[] = {
        { { 300, 200 }, { 350, 300, 300, 200 } },
        // Exactly as wide as the view: it fits and reaches one pixel per point.
        { { 1000, 500 }, { 0, 150, 1000, 500 } },
        { { 1000, 800 }, { 0, 0, 1000, 800 } },
    };
    for (const Case& c : cases) {
        for (double zoom : { 0.0, 0.4, 1.0 }) {
            const PreviewGeometry g = geometry({ 1000, 800 }, c.image, zoom, { 0.9, 0.1 });
            EXPECT_TRUE(g.fullImageFitsInView());
            expectRect(g.zoomedImageRectInView(), c.zoomed);
            EXPECT_EQ(g.zoomedToOriginalCoordinatesRatio(), 1.0);
        }
    }
    // One pixel more than the view in one direction no longer fits.
    EXPECT_FALSE(geometry({ 1000, 800 }, { 1001, 500 }).fullImageFitsInView());
}

TEST(PreviewGeometry, WithoutAPictureEverythingThroughImageSpaceIsZero)
{
    const PreviewGeometry g = geometry({ 1000, 800 }, { 0, 0 }, 0.5);
    EXPECT_EQ(g.zoomedImageSize(), QSizeF(0, 0));
    EXPECT_EQ(g.zoomedImageRectInView(), QRectF(0, 0, 0, 0));
    EXPECT_EQ(g.zoomedToOriginalCoordinatesRatio(), 0.0);
    EXPECT_EQ(g.viewToImagePoint({ 300, 200 }), QPointF(0, 0));
    EXPECT_EQ(g.viewToImageDistance(5), 0.0);
    EXPECT_EQ(g.viewToZoomedImagePoint({ 300, 200 }), QPointF(300, 200));
    EXPECT_FALSE(g.fullImageFitsInView());
    EXPECT_EQ(g.centeredImagePointMovedBy(10, 10), QPointF(0.5, 0.5));
}

TEST(PreviewGeometry, ConversionsRoundTripWithAndWithoutTheCropRotation)
{
    for (double angle : { 0.0, 0.3, -M_PI / 4 }) {
        for (bool cropMode : { false, true }) {
            PreviewGeometry g = geometry({ 900, 700 }, { 3000, 2000 }, 0.3, { 0.4, 0.6 });
            g.cropMode = cropMode;
            g.straightenAngle = angle;
            for (QPointF p : { QPointF(0, 0), QPointF(450, 350), QPointF(-20, 810.5) }) {
                const QPointF back = g.imageToViewPoint(g.viewToImagePoint(p));
                EXPECT_NEAR(back.x(), p.x(), 1e-9);
                EXPECT_NEAR(back.y(), p.y(), 1e-9);
            }
        }
    }
    // The rotation turns about the centre of Z, counter-clockwise, in crop mode only.
    PreviewGeometry g = geometry({ 1000, 800 }, { 4000, 3000 });
    g.straightenAngle = M_PI / 2;
    const QPointF centre = g.zoomedImageCenterPoint();
    EXPECT_EQ(g.imageToViewPoint({ 4000, 1500 }), g.zoomedImageToViewPoint({ 968, 363 }));
    g.cropMode = true;
    const QPointF turned = g.imageToViewPoint({ 4000, 1500 });
    EXPECT_NEAR(turned.x(), centre.x(), 1e-9);
    EXPECT_NEAR(turned.y(), centre.y() + 484, 1e-9);
}

TEST(PreviewGeometry, CropRectanglesCrossTheirSpacesWithTheTopLeftFlip)
{
    const PreviewGeometry g = geometry({ 1000, 800 }, { 4000, 3000 });
    const ImageSpaceCropRect image = g.toImageSpace(StoredCropRect { QRectF(100, 200, 1000, 500) });
    EXPECT_EQ(image.rect, QRectF(100, 2300, 1000, 500));
    EXPECT_EQ(g.toStored(image).rect, QRectF(100, 200, 1000, 500));
    const ViewCropRect view = g.toView(image);
    expectRect(view.rect, QRectF(16 + 24.2, 37 + 556.6, 242, 121));
    expectRect(g.toImageSpace(view).rect, image.rect, 1e-9);
}

TEST(PreviewGeometry, PanningMovesTheCentredPointByPictureFractions)
{
    const PreviewGeometry g = geometry({ 1000, 800 }, { 4000, 3000 }, 1.0);
    const QPointF moved = g.centeredImagePointMovedBy(400, -300);
    EXPECT_NEAR(moved.x(), 0.6, 1e-12);
    EXPECT_NEAR(moved.y(), 0.4, 1e-12);
    const QPointF under = g.normalizedImagePointAt({ 500 + 400, 400 - 300 });
    EXPECT_NEAR(under.x(), 0.6, 1e-12);
    EXPECT_NEAR(under.y(), 0.4, 1e-12);
}

// ---- Crop handles and resizing ----

namespace {

// A 400 x 300 picture fitting a 500 x 400 view at padding 0 shows at its pixel size,
// centred at (50, 50): view = image + (50, 50).
PreviewGeometry cropGeometry(double angle = 0)
{
    PreviewGeometry g = geometry({ 500, 400 }, { 400, 300 });
    g.imagePadding = 0;
    g.cropMode = true;
    g.straightenAngle = angle;
    return g;
}

} // namespace

TEST(PreviewCropGeometry, HandleRectanglesAndNarrowRectangles)
{
    const QRectF R(100, 50, 200, 100);
    const auto arms = PreviewCropGeometry::cornerArms(R, 6, 10);
    EXPECT_EQ(arms[0], QRectF(94, 44, 16, 6));
    EXPECT_EQ(arms[3], QRectF(100, 150, 10, 6));
    EXPECT_EQ(arms[5], QRectF(300, 140, 6, 10));
    EXPECT_EQ(arms[7], QRectF(290, 44, 16, 6));
    const auto sides = PreviewCropGeometry::sideAreas(R, 6, 10);
    EXPECT_EQ(sides[0], QRectF(110, 150, 180, 6));
    EXPECT_EQ(sides[1], QRectF(300, 60, 6, 80));
    EXPECT_EQ(sides[2], QRectF(110, 44, 180, 6));
    EXPECT_EQ(sides[3], QRectF(94, 60, 6, 80));
    const auto knobs = PreviewCropGeometry::sideKnobs(R, 6, 10);
    EXPECT_EQ(knobs[0], QRectF(195, 150, 10, 6));
    EXPECT_EQ(knobs[3], QRectF(94, 95, 6, 10));
    // Narrower than two arms: the side areas shrink to nothing, never below.
    for (const QRectF& side : PreviewCropGeometry::sideAreas(QRectF(100, 50, 12, 8), 6, 10)) {
        EXPECT_GE(side.width(), 0);
        EXPECT_GE(side.height(), 0);
    }
    const PreviewCropGeometry crop(cropGeometry(), 6, 10);
    const auto press = crop.pressAt({ 97, 100 }, ViewCropRect { QRectF(100, 50, 12, 8) });
    EXPECT_FALSE(press.constrainHeight);
}

TEST(PreviewCropGeometry, PressesPickCornerBeforeSideAndTheirFixedPoints)
{
    const PreviewCropGeometry crop(cropGeometry(), 6, 10);
    const ViewCropRect R { QRectF(100, 50, 200, 100) };
    struct Case {
        QPointF press;
        bool defines, drags, constrainWidth, constrainHeight;
        QPointF base;
    };
    const Case cases[] = {
        { { 96, 46 }, true, false, false, false, { 300, 150 } }, // bottom-left corner
        { { 110, 152 }, true, false, false, false, { 300, 50 } }, // top-left arm meets the top side
        { { 303, 145 }, true, false, false, false, { 100, 50 } }, // top-right corner
        { { 200, 153 }, true, false, true, false, { 200, 50 } }, // top side
        { { 303, 100 }, true, false, false, true, { 100, 100 } }, // right side
        { { 200, 46 }, true, false, true, false, { 200, 150 } }, // bottom side
        { { 96, 100 }, true, false, false, true, { 300, 100 } }, // left side
        { { 200, 100 }, false, true, false, false, { 0, 0 } }, // inside: a move
        { { 20, 20 }, false, false, false, false, { 0, 0 } }, // elsewhere
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.press.x());
        const auto press = crop.pressAt(c.press, R);
        EXPECT_EQ(press.definesRect, c.defines);
        EXPECT_EQ(press.dragsRect, c.drags);
        EXPECT_EQ(press.constrainWidth, c.constrainWidth);
        EXPECT_EQ(press.constrainHeight, c.constrainHeight);
        if (c.defines)
            EXPECT_EQ(press.basePoint, c.base);
    }
}

TEST(PreviewCropGeometry, SideDragsMirrorPastTheBaseEdge)
{
    const PreviewCropGeometry crop(cropGeometry(), 6, 10);
    const QRectF R(100, 100, 200, 100);
    // Top side dragged below the bottom edge: the mirrored height above it.
    auto top = crop.resizedFromSides(R, { 200, 80 }, { 200, 100 }, 0, true, false);
    ASSERT_TRUE(top);
    EXPECT_EQ(*top, QRectF(100, 100, 200, 20));
    // Bottom side dragged above the top edge: the rectangle below the top edge.
    auto bottom = crop.resizedFromSides(R, { 200, 230 }, { 200, 200 }, 0, true, false);
    ASSERT_TRUE(bottom);
    EXPECT_EQ(*bottom, QRectF(100, 170, 200, 30));
    // With a ratio the width follows, centred; a step out of the picture is dropped.
    auto ratio = crop.resizedFromSides(R, { 200, 220 }, { 200, 100 }, 2.0, true, false);
    ASSERT_TRUE(ratio);
    EXPECT_EQ(*ratio, QRectF(80, 100, 240, 120));
    EXPECT_FALSE(crop.resizedFromSides(R, { 200, 340 }, { 200, 100 }, 2.0, true, false));
    // Without a ratio a side dragged past the picture is shrunk to its edge.
    auto free = crop.resizedFromSides(R, { 200, 500 }, { 200, 100 }, 0, true, false);
    ASSERT_TRUE(free);
    EXPECT_NEAR(free->y() + free->height(), 350, 1e-9);
}

TEST(PreviewCropGeometry, CornerDragTurnsAFixedRatioAnchoredAtTheOppositeCorner)
{
    const PreviewCropGeometry crop(cropGeometry(), 6, 10);
    // Base at the bottom-left (100, 100): a wide span keeps 3:2, a tall one turns to 2:3.
    expectRect(crop.resizedFromCorners({ 400, 200 }, { 100, 100 }, 1.5), QRectF(100, 100, 150, 100));
    expectRect(crop.resizedFromCorners({ 200, 300 }, { 100, 100 }, 1.5), QRectF(100, 100, 100, 150));
    // Base at the top-right (300, 300): the rectangle hangs from it.
    expectRect(crop.resizedFromCorners({ 200, 150 }, { 300, 300 }, 1.5), QRectF(200, 150, 100, 150));
    // Free: the span from the base to the mouse, the mouse kept a pixel inside the picture.
    expectRect(crop.resizedFromCorners({ 600, -40 }, { 100, 300 }, 0), QRectF(100, 51, 349, 249));
}

TEST(PreviewCropGeometry, MovesStayInThePictureAndGiveUpAfterTheRoundLimit)
{
    const PreviewCropGeometry crop(cropGeometry(), 6, 10);
    // Moved past the top-right corner: back on the edges, not outside.
    auto moved = crop.adjustedCropRectWithinImage(QRectF(400, 300, 100, 80));
    ASSERT_TRUE(moved);
    expectRect(*moved, QRectF(350, 270, 100, 80));
    EXPECT_TRUE(crop.isRectWithinImage(*moved));
    auto inside = crop.adjustedCropRectWithinImage(QRectF(60, 60, 10, 10));
    ASSERT_TRUE(inside);
    EXPECT_EQ(*inside, QRectF(60, 60, 10, 10));
    // Larger than the picture: every round leaves a corner outside.
    EXPECT_FALSE(crop.adjustedCropRectWithinImage(QRectF(40, 40, 420, 320)));
    // On a turned picture the corner is brought along the picture's own axes.
    const PreviewCropGeometry turned(cropGeometry(0.2), 6, 10);
    auto rotated = turned.adjustedCropRectWithinImage(QRectF(380, 150, 60, 40));
    ASSERT_TRUE(rotated);
    EXPECT_TRUE(turned.isRectWithinImage(*rotated));
}

TEST(PreviewCropGeometry, StraighteningFollowsTheTurnAroundTheCentreWithinAQuarterTurn)
{
    const PreviewCropGeometry crop(cropGeometry(), 6, 10);
    // Centre (250, 200). Up on the right side: counter-clockwise, the angle grows.
    auto up = crop.straightenedAngle(0, { 350, 200 }, { 350, 210 });
    ASSERT_TRUE(up);
    EXPECT_NEAR(*up, std::atan(0.1), 1e-12);
    EXPECT_FALSE(crop.straightenedAngle(0, { 240, 200 }, { 260, 230 }));
    EXPECT_FALSE(crop.straightenedAngle(0, { 250, 200 }, { 260, 230 }));
    EXPECT_EQ(*crop.straightenedAngle(M_PI / 4, { 350, 200 }, { 350, 260 }), M_PI / 4);
    EXPECT_EQ(*crop.straightenedAngle(-M_PI / 4, { 350, 200 }, { 350, 140 }), -M_PI / 4);
}

TEST(PreviewCropGeometry, CursorsByPlace)
{
    const PreviewCropGeometry crop(cropGeometry(), 6, 10);
    const ViewCropRect R { QRectF(100, 50, 200, 100) };
    struct Case {
        QPointF p;
        bool straightening, dragging;
        const char* name;
    };
    const Case cases[] = {
        { { 96, 46 }, false, false, "cursorCropResizeCornerDownUp" },
        { { 96, 145 }, false, false, "cursorCropResizeCornerUpDown" },
        { { 200, 153 }, false, false, "cursorCropResizeUpDown" },
        { { 303, 100 }, false, false, "cursorCropResizeLeftRight" },
        { { 200, 100 }, false, true, "closedhand" },
        { { 200, 100 }, false, false, "openhand" },
        { { 20, 20 }, false, false, "" },
        { { 60, 60 }, true, false, "cursorCropStraighten-LeftBottom" },
        { { 440, 200 }, true, false, "cursorCropStraighten-RightMiddle" },
        { { 250, 300 }, true, false, "cursorCropStraighten-Top" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(crop.cursorNameAt(c.p, R, c.straightening, c.dragging), QString(c.name)) << c.name;
}
