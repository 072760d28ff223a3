#pragma once

#include <QImage>
#include <QString>

// The view that takes the main window's place while an export runs: a picture,
// a message and a progress bar. The main window implements it; tests record
// it. All calls come on the GUI thread.
class ExportProgressView {
public:
    virtual ~ExportProgressView() = default;

    // Puts the progress view in place of the window's content.
    virtual void showExportProgressView() = 0;
    // Puts the window's own content back.
    virtual void hideExportProgressView() = 0;
    virtual void setExportProgressMaximum(double maximum) = 0;
    virtual void setExportProgressValue(double value) = 0;
    virtual void setExportProgressIndeterminate(bool indeterminate) = 0;
    virtual void setExportMessage(const QString& message) = 0;
    // A null image clears the picture.
    virtual void setExportImage(const QImage& image) = 0;
};
