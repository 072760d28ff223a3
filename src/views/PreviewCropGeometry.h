#pragma once

#include "views/PreviewGeometry.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <array>
#include <optional>

// The crop rectangle's handles, hit tests and the moves and resizes of a crop drag,
// all in the preview's y-up view space over one PreviewGeometry (in crop mode, so the
// image tests follow the straighten rotation). Pure: the view asks and stores.
class PreviewCropGeometry {
public:
    // Corner arms 2k and 2k+1 form corner k: 0 bottom-left, 1 top-left, 2 top-right,
    // 3 bottom-right. Sides: 0 top, 1 right, 2 bottom, 3 left.
    using CornerArms = std::array<QRectF, 8>;
    using Sides = std::array<QRectF, 4>;

    // What a press on the rectangle's handles starts.
    struct Press {
        bool definesRect = false; // a handle was hit: a resize
        bool dragsRect = false; // inside the rectangle, no handle: a move
        QPointF basePoint; // the point that stays fixed while resizing
        bool constrainWidth = false; // top or bottom side: the width stays
        bool constrainHeight = false; // left or right side: the height stays
    };

    // A move gives up after this many rounds of corrections and keeps the old rectangle.
    static constexpr int kMaxAdjustRounds = 8;

    PreviewCropGeometry(const PreviewGeometry& geometry, double hintWidth, double hintLength);

    static CornerArms cornerArms(const QRectF& r, double cw, double cl);
    // Hit areas along the sides between the corner arms; never of negative size.
    static Sides sideAreas(const QRectF& r, double cw, double cl);
    // The shorter knobs drawn at the middle of each side.
    static Sides sideKnobs(const QRectF& r, double cw, double cl);

    static bool isPointWithinRect(QPointF p, const QRectF& r, double margin);
    static QPointF pointWithinRect(const QRectF& r, QPointF p, bool addExtraPixel);

    // The press at p against the rectangle's handles: a corner outranks a side, and
    // a corner hit resizes freely from the opposite corner.
    Press pressAt(QPointF p, const ViewCropRect& rect) const;

    bool isPointWithinImage(QPointF p) const;
    bool isRectWithinImage(const QRectF& r) const;
    // The shortest view-space move, along the picture's own axes, that brings p into
    // the picture; the zero size when it lies inside.
    QSizeF pointOffsetFromImage(QPointF p) const;
    QPointF pointWithinImageForPoint(QPointF p) const;
    QPointF pointWithinImageAtSameCoordinate(bool sameX, QPointF p) const;
    QRectF moveOutsideRectCornersWithinImage(
        QRectF r, bool sameXIfSameBasePointX, bool sameX, QPointF basePoint) const;
    // r moved into the picture by its corners' shortest offsets; none when it is
    // still outside after kMaxAdjustRounds rounds (the caller keeps its rectangle).
    std::optional<QRectF> adjustedCropRectWithinImage(QRectF r) const;

    // The rectangle spanned from the base point to the mouse, kept in the picture,
    // of the ratio (0 free) when one is set.
    QRectF resizedFromCorners(QPointF mouse, QPointF basePoint, double ratio) const;
    // The rectangle with one side following the mouse; none when a step with a
    // fixed ratio would leave the picture.
    std::optional<QRectF> resizedFromSides(const QRectF& current, QPointF mouse, QPointF basePoint,
        double ratio, bool constrainWidth, bool constrainHeight) const;

    // The straighten angle after the mouse turned from prev to cur around the
    // picture's centre; none when the step touches or crosses the vertical through
    // the centre. Clamped to plus or minus a quarter turn.
    std::optional<double> straightenedAngle(double angle, QPointF prev, QPointF cur) const;
    static double clampedAngle(double angle);

    // The resource name of the crop-mode cursor at p (empty: none of its own).
    QString cursorNameAt(QPointF p, const ViewCropRect& rect, bool straightening, bool dragging) const;

private:
    PreviewGeometry m_geometry;
    double m_hintWidth;
    double m_hintLength;
};
