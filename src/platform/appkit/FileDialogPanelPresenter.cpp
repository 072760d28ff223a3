/*
 * Answers open and save requests with Qt file dialogs, run modally over the active window. A
 * request for both files and folders goes to FileAndFolderDialog, the others to a plain
 * QFileDialog set up from the request. Both kinds of panel share nameFilters, and cancelling gives
 * an empty list or an empty optional.
 */
#include "platform/appkit/FileDialogPanelPresenter.h"

#include "platform/appkit/FileAndFolderDialog.h"

#include <QApplication>
#include <QFileDialog>

QStringList FileDialogPanelPresenter::nameFilters(
    const QStringList& allowedFileTypes, bool allowsOtherFileTypes)
{
    QStringList filters;
    if (!allowedFileTypes.isEmpty()) {
        QStringList patterns;
        // Types are extensions without the dot: png and jpg give Files (*.png *.jpg).
        for (const QString& type : allowedFileTypes)
            patterns << QStringLiteral("*.") + type;
        filters << QStringLiteral("Files (%1)").arg(patterns.join(u' '));
    }
    // Without allowed types the catch-all is added regardless of the flag, so the result is never
    // empty.
    if (allowsOtherFileTypes || filters.isEmpty())
        filters << QStringLiteral("All files (*)");
    return filters;
}

QStringList FileDialogPanelPresenter::runOpenPanel(const OpenPanelRequest& request)
{
    if (request.canChooseDirectories && request.canChooseFiles) {
        FileAndFolderDialog dialog(QApplication::activeWindow(), request.title);
        dialog.setNameFilters(nameFilters(request.allowedFileTypes, request.allowsOtherFileTypes));
        if (!request.prompt.isEmpty())
            dialog.setLabelText(QFileDialog::Accept, request.prompt);
        dialog.setWindowModality(Qt::ApplicationModal);
        if (dialog.exec() != QDialog::Accepted)
            return {};
        const QStringList chosen = dialog.chosenPaths();
        // FileAndFolderDialog lets the user select several items, so a request for a single one is
        // cut to the first here.
        return request.allowsMultipleSelection ? chosen : chosen.mid(0, 1);
    }
    QFileDialog dialog(QApplication::activeWindow(), request.title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A request with neither flag set falls to the other branch and chooses files.
    if (request.canChooseDirectories && !request.canChooseFiles)
        dialog.setFileMode(QFileDialog::Directory);
    else
        dialog.setFileMode(
            request.allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog.setNameFilters(nameFilters(request.allowedFileTypes, request.allowsOtherFileTypes));
    // In Qt's own dialog ReadOnly disables renaming and deleting as well as creating folders.
    dialog.setOption(QFileDialog::ReadOnly, !request.canCreateDirectories);
    if (!request.directory.isEmpty())
        dialog.setDirectory(request.directory);
    if (!request.prompt.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, request.prompt);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

std::optional<QString> FileDialogPanelPresenter::runSavePanel(const SavePanelRequest& request)
{
    QFileDialog dialog(QApplication::activeWindow(), request.title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(nameFilters(request.allowedFileTypes, request.allowsOtherFileTypes));
    if (!request.allowedFileTypes.isEmpty()) {
        dialog.setDefaultSuffix(request.allowedFileTypes.first());
        // The extension is appended unconditionally, so suggestedName has to come without one:
        // Holiday with jpg gives Holiday.jpg.
        dialog.selectFile(request.suggestedName + u'.' + request.allowedFileTypes.first());
    } else {
        dialog.selectFile(request.suggestedName);
    }
    dialog.setOption(QFileDialog::ReadOnly, !request.canCreateDirectories);
    if (!request.prompt.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, request.prompt);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}
