#pragma once

#include "app/MainWindowController.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <functional>

class MainWindowController;
class QPainter;
class QPropertyAnimation;
class SidePanel;

// The base of the help overlays (tip pages and the quick-start guide): a
// widget laid over the whole main window that veils it, leaves rounded holes
// over the controls it explains, takes the keyboard focus and swallows every
// click and key until it closes. Only one overlay is open at a time. Closing
// fades it out, puts back the layout and side panel its pages changed and
// removes it a second later. GUI thread only.
//
// Coordinates are the overlay's own (y down); the rectangles of the main
// window's controls are mapped into them.
class HelpOverlayView : public QWidget {
    Q_OBJECT
    // The fade: 0 draws nothing, 1 the whole page.
    Q_PROPERTY(double overlayOpacity READ overlayOpacity WRITE setOverlayOpacity)

public:
    ~HelpOverlayView() override;

    // Opens an overlay of the class T. With another open: nullptr when not
    // replacing; else the open one closes first.
    template <typename T> static T* showOverlayReplacingIfOpen(bool replacing)
    {
        if (!prepareToOpen(replacing))
            return nullptr;
        auto* overlay = new T;
        overlay->open();
        return overlay;
    }
    static bool isShown() { return !s_current.isNull(); }
    // The open overlay, or nullptr (one fading out after its close is not open).
    static HelpOverlayView* currentHelpOverlay() { return s_current.data(); }

    // Where overlays find the main window; by default the application's.
    static void setMainWindowControllerSource(std::function<MainWindowController*()> source);
    // The sound of a key the overlay does not take; by default the system beep.
    static void setBeeper(std::function<void()> beeper);

    // Fades out, schedules the restore and the removal, and unregisters. A
    // second close does nothing.
    virtual void closeOverlay();
    bool isClosing() const { return m_closing; }
    double overlayOpacity() const { return m_overlayOpacity; }
    void setOverlayOpacity(double opacity);

    MainWindowController* mainWindowController() const { return m_mainWindowController; }
    qint32 layoutBeforeOverlay() const { return m_layoutBeforeOverlay; }

    double backgroundAlpha() const { return m_backgroundAlpha; }
    void setBackgroundAlpha(double alpha) { m_backgroundAlpha = alpha; }
    double strokeGrayLevel() const { return m_strokeGrayLevel; }
    void setStrokeGrayLevel(double level) { m_strokeGrayLevel = level; }
    int textFontSize() const { return m_textFontSize; }
    void setTextFontSize(int size) { m_textFontSize = size; }

    // The font and colour of every text the helpers draw.
    QFont textFont() const;
    QColor textColor() const;

    // The veil with a rounded hole per rectangle; overlapping holes leave
    // their overlap veiled.
    void drawDarkOverlayHighlightingRects(QPainter& painter, const QList<QRectF>& rects) const;
    // Text in a rectangle, centred vertically; a negative padding centres it
    // horizontally; an empty rectangle is grown around the text. Returns the
    // rectangle used. Stroking leaves the grey as the painter's pen.
    QRectF drawText(
        QPainter& painter, const QString& text, QRectF rect, double leftPadding, bool strokeRect) const;
    // A caption below (positive distance) or above the rectangle, with a line to it.
    void drawRect(
        QPainter& painter, const QRectF& rect, const QString& description, qint64 distanceBelow) const;

    // Rectangles of main-window areas in overlay coordinates; empty when missing.
    QRectF rectOf(const QWidget* widget) const;
    QRectF toolbarButtonRect(const char* name) const;
    QRectF previewRect() const;
    QRectF imageBrowserRect() const;
    QRectF sideToolbarButtonsEnclosingRect() const;
    QRectF previewConfigButtonsRect() const;
    QList<QRectF> rectsContainingSidePanel(bool sidePanel, bool sideToolbar, bool importExportButtons,
        bool exportButtons, bool copySettingsButtons, bool batchOperationsButtons,
        bool previewConfigButtons) const;

protected:
    HelpOverlayView();

    // Subclasses draw their page here, at full strength: the painter carries
    // the fade's opacity and antialiasing. The base draws nothing.
    virtual void drawPage(QPainter& painter);
    void paintEvent(QPaintEvent* event) override;

    // Subclasses handle their keys here and set eventHasBeenHandled.
    virtual void keyDown(QKeyEvent* event);
    bool m_eventHasBeenHandled = false;

    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    static void beep();

private:
    static bool prepareToOpen(bool replacing);
    void open();
    void followParent();

    static QPointer<HelpOverlayView> s_current;

    QPointer<MainWindowController> m_mainWindowController;
    qint32 m_layoutBeforeOverlay = -1;
    SidePanel* m_panelBeforeOverlay = nullptr;
    double m_backgroundAlpha = 0.7;
    double m_strokeGrayLevel = 0.9;
    int m_textFontSize = 14;
    bool m_closing = false;
    double m_overlayOpacity = 0.0;
    QPropertyAnimation* m_fade = nullptr;
};
