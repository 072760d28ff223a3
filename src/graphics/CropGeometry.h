#pragma once

// Plane geometry behind crop and straighten, and two small numeric helpers.
// Crop rectangles are in pixels of the unturned picture with the origin at its
// top-left corner, y down; angles are in degrees, positive counter-clockwise;
// an aspect ratio is width / height, 0 meaning free.

#include <QPointF>
#include <QRectF>
#include <cstdint>

// Inside or on an edge.
bool IsPointInRect(QPointF point, const QRectF& rect);
// Whether (x, y) lies inside the width x height picture turned by the angle
// about its centre; points within a millionth of a pixel of an edge count as on it.
bool IsCornerInsideRotatedImage(double x, double y, double width, double height, double angle);
// Whether all four corners of the crop lie inside the turned picture.
bool CropRectFitsInImage(const QRectF& crop, double width, double height, double angle);
QPointF RotatePointAroundImageCenter(double x, double y, double width, double height, double angle);
// The largest rectangle of the ratio inside rect, centred along the side that is
// cut; with matchOrientation a ratio on the other side of 1 than rect is inverted.
QRectF RectWithAspectRatio(const QRectF& rect, bool matchOrientation, double ratio);
// The largest centred rectangle of the ratio (0: the bounds' own) that stays inside
// the bounds turned by the angle.
QRectF MaxCropRectForAngle(const QRectF& bounds, double ratio, double angle);
// 1, 0 or -1 as a is greater than, equal to or less than b once both are
// truncated to the number of decimals; digits 0 compares them as they are.
int32_t CompareWithPrecision(int32_t digits, double a, double b);
// Nanoseconds of a reading of the monotonic clock
// (std::chrono::steady_clock::now().time_since_epoch().count()).
uint64_t MachTimeToNanoseconds(uint64_t reading);
