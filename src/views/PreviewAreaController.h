#pragma once

class QWidget;

// What the main window asks of the controller of its preview: the view that
// fills the preview area, the preview's own layout (0 comparison, 1 final,
// 2 original), the fast-preview mode that some side panels need, and a
// refresh after the space around it changed. GUI thread only.
class PreviewAreaController {
public:
    virtual ~PreviewAreaController() = default;

    // The widget put into the main window's preview area.
    virtual QWidget* previewWidget() const = 0;
    virtual int previewLayout() const = 0;
    virtual void setPreviewLayout(int layout) = 0;
    virtual bool fastPreviewMode() const = 0;
    virtual void setFastPreviewMode(bool on) = 0;
    virtual void refresh() = 0;
};
