#pragma once

#include <QString>
#include <QStringList>

// An open panel: what it asks for and which files it lets the user choose.
// Shown through FilePanelPresenter::runOpenPanel, which tests answer.
struct OpenPanelRequest {
    QString title;
    // A line that says what to choose; file dialogs without a place for it
    // show the title alone.
    QString message;
    QString prompt;
    // Extensions without the dot; the first names the filter shown first.
    QStringList allowedFileTypes;
    bool allowsOtherFileTypes = false;
    bool canChooseDirectories = false;
    bool canChooseFiles = true;
    bool allowsMultipleSelection = false;
    // Whether the panel offers to make a new folder.
    bool canCreateDirectories = true;
    // Where the panel starts; empty for the dialog's own choice.
    QString directory;
};

// A save panel: its texts, the suggested name and the extension it adds.
// Shown through FilePanelPresenter::runSavePanel, which tests answer.
struct SavePanelRequest {
    QString title;
    QString prompt;
    // The file name proposed, without extension.
    QString suggestedName;
    // Extensions without the dot; the first is added to a name typed without one.
    QStringList allowedFileTypes;
    bool allowsOtherFileTypes = false;
    bool canCreateDirectories = true;
};
