#pragma once

#include "views/PreviewAreaController.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

// Holds the preview's place in the main window until the real preview is
// installed: a plain gray view that keeps the layout and mode it is given.
class PreviewPlaceholderController : public QObject, public PreviewAreaController {
    Q_OBJECT

public:
    explicit PreviewPlaceholderController(QObject* parent = nullptr);
    ~PreviewPlaceholderController() override;

    QWidget* previewWidget() const override { return m_widget; }
    int previewLayout() const override { return m_layout; }
    void setPreviewLayout(int layout) override { m_layout = layout; }
    bool fastPreviewMode() const override { return m_fastPreviewMode; }
    void setFastPreviewMode(bool on) override { m_fastPreviewMode = on; }
    void refresh() override { ++m_refreshes; }
    int refreshes() const { return m_refreshes; }

private:
    QPointer<QWidget> m_widget;
    int m_layout = 0;
    bool m_fastPreviewMode = false;
    int m_refreshes = 0;
};
