#pragma once

#include <QString>
#include <functional>

// What the export engine needs of the export sheet: the export type and
// directory the user chose, and showing the sheet on the main window. The
// sheet's window implements it; tests answer it.
class ExportSheet {
public:
    virtual ~ExportSheet() = default;

    // "Export to directory:", "Export to the original location" or "Replace original files".
    virtual QString exportType() const = 0;
    virtual QString exportDirectory() const = 0;
    virtual void setExportDirectory(const QString& directory) = 0;
    // Shows the sheet (its controls exist from the first call on) and calls done
    // on the GUI thread with the return code when it ends: 1 for confirmed.
    virtual void begin(std::function<void(int returnCode)> done) = 0;
};
