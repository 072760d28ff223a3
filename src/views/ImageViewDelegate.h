#pragma once

#include "views/PreviewGeometry.h"

#include <QPointF>

class ImageView;
class QKeyEvent;

// What a preview view asks and tells its owner. The view keeps no crop state: it
// reads the crop rectangle and straighten angle here every time and reports the
// user's changes back. The optional messages do nothing by default.
class ImageViewDelegate {
public:
    virtual ~ImageViewDelegate() = default;

    // The photo's crop rectangle, pixels with the origin at the top left.
    virtual StoredCropRect cropRectForImageView(ImageView* view) = 0;
    // Radians, positive counter-clockwise on screen.
    virtual double straightenAngleForImageView(ImageView* view) = 0;

    virtual void imageViewSetsCropRectTo(ImageView*, const StoredCropRect&) { }
    // The crop rectangle no longer lies inside the picture.
    virtual void imageViewResetsCropRect(ImageView*) { }
    // Radians within a quarter turn either way.
    virtual void imageViewSetsStraightenAngleTo(ImageView*, double) { }
    // The centred point (fractions of the picture) after panning, scrolling or zooming at a point.
    virtual void imageViewUserDidMoveCenteredImagePointTo(ImageView*, QPointF) { }
    // A key with Ctrl, before shortcuts see it; true consumes it.
    virtual bool imageViewPerformsKeyEquivalent(ImageView*, QKeyEvent*) { return false; }
    // A key the view itself does not use; true stops it.
    virtual bool imageViewHandlesKeyDown(ImageView*, QKeyEvent*) { return false; }
    virtual bool imageViewHandlesKeyUp(ImageView*, QKeyEvent*) { return false; }
    // Every release over the picture, in pixels with the origin at its bottom left.
    virtual void imageViewMouseClickedTheImagePoint(ImageView*, QPointF) { }
    virtual void imageViewDidSwipe(ImageView*, bool) { }
    // One crop or straighten gesture (press to release, a rotate gesture, one arrow
    // step) begins and ends, so that the owner records it as one undoable step.
    virtual void imageViewBeginsCropGesture(ImageView*) { }
    virtual void imageViewEndsCropGesture(ImageView*) { }
};
