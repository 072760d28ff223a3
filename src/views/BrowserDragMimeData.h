#pragma once

#include "views/ImageBrowserViewDelegate.h"

#include <QByteArray>
#include <QImage>
#include <QMimeData>
#include <QStringList>
#include <functional>
#include <optional>

// What photos carry when they leave the browser, by a drag or through the
// clipboard: the browser's own selection (for moves and copies inside this very
// process), a picture, and files. The picture and the files are made only when a
// destination asks for them: the picture is encoded on the first request, and
// the files are written once, on the first request for the file list, which
// waits in a local event loop until they exist. GUI thread only.
class BrowserDragMimeData : public QMimeData {
    Q_OBJECT

public:
    // The private type of cells moved or copied inside the browser.
    static QString selectionsMimeType();
    static QString uriListMimeType() { return QStringLiteral("text/uri-list"); }

    // The selection with this process's token.
    void setSelectionIndexes(const BrowserIndexSet& indexes);
    // The selection the data carries when this process wrote it, not empty; none
    // for other data, another process's token or a damaged archive.
    static std::optional<BrowserIndexSet> selectionIndexesIn(const QMimeData* data);

    // The picture offered as image data, asked for when a destination first wants it.
    using ImageSource = std::function<QImage()>;
    void setImageSource(ImageSource source);

    // Writes the files and calls done with their paths (an empty list when nothing
    // was written); done may be called at once or later on the GUI thread.
    using FileExporter = std::function<void(std::function<void(const QStringList& paths)> done)>;
    void setFileExporter(FileExporter exporter);
    // Whether the exporter ran to its end.
    bool filesExported() const { return m_exportState == ExportState::Done; }

    // A new folder for one drag's or one copy's files inside the process's
    // temporary directory, which goes at quit; empty when it cannot be made.
    static QString makeExportFolder();

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

signals:
    // The file list is ready (the exporter called done).
    void exportFinished();

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    QImage image() const;
    QByteArray uriList() const;

    enum class ExportState { NotStarted, Running, Done };

    ImageSource m_imageSource;
    mutable std::optional<QImage> m_image;
    mutable QByteArray m_png;
    FileExporter m_exporter;
    mutable ExportState m_exportState = ExportState::NotStarted;
    mutable QByteArray m_uriList;
};
