#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <Qt>

class AppController;
class QMimeData;

// The main window as a drop target for photos. Local files and folders, when the
// source allows copying, are imported as if opened. Image data without a file (a
// picture dragged out of another application), of an importable type or one
// inheriting it, is written whole into "draggedFiles" of the process's temporary
// directory and imported from there under "Importing images". Everything else is
// refused: addresses that are not local files (never downloaded) and the private
// drag types of this application's own views.
class PhotoDropTarget {
public:
    explicit PhotoDropTarget(AppController* controller = nullptr);

    AppController* appController() const;
    void setAppController(AppController* controller);

    // CopyAction when the drop would import something, else IgnoreAction.
    static Qt::DropAction dropOperationFor(const QMimeData* mime, Qt::DropActions actions);
    // Imports what the drop holds; true in every case (a drop that imports
    // nothing gives no message of its own).
    bool performDragOperation(const QMimeData* mime);

    // The local files of the drop, in order; addresses of other schemes left out.
    static QStringList localFilePaths(const QMimeData* mime);
    // Whether every address of the drop names a local file (false without any).
    static bool holdsOnlyLocalFiles(const QMimeData* mime);
    // The first format of the drop whose type is importable (or inherits such a
    // type); empty when there is none.
    static QString importableImageFormat(const QMimeData* mime);
    // Whether the drop carries a private type of one of this application's views.
    static bool holdsPrivateType(const QMimeData* mime);
    // The file name for dropped data: the name the drop gives (the last component
    // of its first address) when it is one safe path component, else a generated
    // one; with the type's usual extension when it has none.
    static QString fileNameForDroppedData(const QMimeData* mime, const QString& format);
    // Writes the data of the format into the directory under a name no existing
    // file has; the path, or empty when nothing could be written.
    static QString writeDroppedData(const QMimeData* mime, const QString& format, const QString& directory);
    // The directory that receives dropped data.
    static QString draggedFilesDirectory();

private:
    QPointer<AppController> m_appController;
};
