/*
 * A drop is judged by dropOperationFor and carried out by performDragOperation, both built on the
 * same static checks of the mime data. Local files go straight to the controller's scan. Image
 * data is first written to a file under a free name, and that path then takes the same scan. The
 * only state is a weak pointer to the controller, with the application delegate's controller as
 * fallback.
 */
#include "app/PhotoDropTarget.h"

#include "app/AppController.h"
#include "app/AppDelegate.h"
#include "documents/ImageObject.h"
#include "export/StatusManager.h"
#include "export/StatusOperation.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QUrl>

namespace {

const QString kPrivateTypePrefix = QStringLiteral("application/x-glimmora-");

// One path component that cannot climb out of the directory or name another one.
bool isSafeComponent(const QString& name)
{
    // The dot names would resolve to the directory itself or its parent, and a slash would split
    // the name into several components.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

} // namespace

PhotoDropTarget::PhotoDropTarget(AppController* controller)
    : m_appController(controller)
{
}

void PhotoDropTarget::setAppController(AppController* controller)
{
    m_appController = controller;
}

AppController* PhotoDropTarget::appController() const
{
    // The weak pointer turns null when its controller is destroyed, so the fallback also serves
    // after that, not only when none was set.
    if (m_appController)
        return m_appController;
    AppDelegate* delegate = AppDelegate::shared();
    return delegate ? delegate->appController() : nullptr;
}

QStringList PhotoDropTarget::localFilePaths(const QMimeData* mime)
{
    QStringList paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl& url : mime->urls()) {
        // In a mixed list the remote addresses are skipped and the local ones still count;
        // duplicates are kept.
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths.append(url.toLocalFile());
    }
    return paths;
}

bool PhotoDropTarget::holdsOnlyLocalFiles(const QMimeData* mime)
{
    // Without the test for an empty list, all_of would answer true for a drop with no addresses.
    if (!mime || !mime->hasUrls() || mime->urls().isEmpty())
        return false;
    // urls() returns a list by value, so one copy is held to make both iterators belong to the
    // same list.
    const QList<QUrl> urls = mime->urls();
    return std::all_of(urls.begin(), urls.end(),
        [](const QUrl& url) { return url.isLocalFile() && !url.toLocalFile().isEmpty(); });
}

bool PhotoDropTarget::holdsPrivateType(const QMimeData* mime)
{
    if (!mime)
        return false;
    const QStringList formats = mime->formats();
    return std::any_of(
        formats.begin(), formats.end(), [](const QString& f) { return f.startsWith(kPrivateTypePrefix); });
}

QString PhotoDropTarget::importableImageFormat(const QMimeData* mime)
{
    if (!mime)
        return {};
    const QMimeDatabase db;
    const QStringList importable = ImageObject::supportedImportFileTypes();
    for (const QString& format : mime->formats()) {
        const QMimeType type = db.mimeTypeForName(format);
        if (!type.isValid())
            continue;
        for (const QString& name : importable) {
            // The drop's order of formats decides, not the order of the importable types. The
            // format is returned as the drop spells it, since writeDroppedData later passes it to
            // data(), while the comparison uses the database's name for the type.
            if (type.name() == name || type.inherits(name))
                return format;
        }
    }
    return {};
}

// A private type is refused before the contents are looked at, so a drag carrying both a private
// type and local files is ignored.
Qt::DropAction PhotoDropTarget::dropOperationFor(const QMimeData* mime, Qt::DropActions actions)
{
    // Copying is the only operation a drop of photos offers.
    if (!mime || !(actions & Qt::CopyAction) || holdsPrivateType(mime))
        return Qt::IgnoreAction;
    if (holdsOnlyLocalFiles(mime))
        return Qt::CopyAction;
    if (!importableImageFormat(mime).isEmpty())
        return Qt::CopyAction;
    return Qt::IgnoreAction;
}

QString PhotoDropTarget::draggedFilesDirectory()
{
    return QDir(AppController::temporaryDirectory()).filePath(QStringLiteral("draggedFiles"));
}

QString PhotoDropTarget::fileNameForDroppedData(const QMimeData* mime, const QString& format)
{
    QString name;
    if (mime && mime->hasUrls() && !mime->urls().isEmpty()) {
        // Only the name is taken from an address; nothing is ever fetched from it.
        const QUrl url = mime->urls().first();
        // The length limit counts UTF-8 bytes, not characters: 70 characters of three bytes make
        // 210 and the name is discarded. Stopping at 200 leaves room below 255 for an extension
        // and a number added later.
        name = url.fileName(QUrl::FullyDecoded);
        // A name no file system takes (over 255 bytes) is not written: a generated one is.
        if (!isSafeComponent(name) || name.toUtf8().size() > 200
            || url.path(QUrl::FullyDecoded).endsWith(QLatin1Char('/')))
            name.clear();
    }
    if (name.isEmpty())
        name = QStringLiteral("Dropped image");
    // "photo" with a PNG format becomes "photo.png". An extension already present is kept even if
    // it does not match the format, and a type without a preferred suffix leaves the name as it
    // is.
    if (QFileInfo(name).suffix().isEmpty()) {
        const QString suffix = QMimeDatabase().mimeTypeForName(format).preferredSuffix();
        if (!suffix.isEmpty())
            name += QLatin1Char('.') + suffix;
    }
    return name;
}

QString PhotoDropTarget::writeDroppedData(
    const QMimeData* mime, const QString& format, const QString& directory)
{
    if (!mime || format.isEmpty())
        return {};
    const QByteArray data = mime->data(format);
    if (data.isEmpty())
        return {};
    const QDir dir(directory);
    const QString name = fileNameForDroppedData(mime, format);
    const QFileInfo info(name);
    // The number goes before the last extension: "a.b.jpg" has base "a.b" and continues as "a.b
    // 2.jpg". A name like ".jpg" has an empty base, so the whole name stands in for it.
    const QString base = info.completeBaseName().isEmpty() ? name : info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    // A file of an earlier drop may still be imported from here: never overwrite it.
    QString path = dir.filePath(name);
    // exists() follows links and is false for a dangling one, hence the separate link test. The
    // three-argument arg() substitutes in one pass, so a "%2" inside the dropped name stays as it
    // is.
    for (int n = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n)
        path = dir.filePath(QStringLiteral("%1 %2%3").arg(base, QString::number(n), suffix));
    // QSaveFile writes to a temporary file and puts it in place at commit, so a failed or short
    // write leaves no partial image under this name.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        return {};
    return path;
}

bool PhotoDropTarget::performDragOperation(const QMimeData* mime)
{
    AppController* controller = appController();
    if (!mime || !controller || holdsPrivateType(mime))
        return true;
    const QStringList files = localFilePaths(mime);
    // Files win over image data: a drop that holds both a file and its picture is imported once,
    // from the file.
    if (!files.isEmpty()) {
        controller->scanImagesAtPaths(files);
        return true;
    }
    const QString format = importableImageFormat(mime);
    if (format.isEmpty())
        return true;
    const QString directory = draggedFilesDirectory();
    // mkdir creates just the last level, so the temporary directory must already exist. If the
    // directory is missing, opening the file fails and the empty path ends the drop below.
    QDir().mkdir(directory); // an existing directory or a failure is not reported
    const QString path = writeDroppedData(mime, format, directory);
    if (path.isEmpty())
        return true;
    // The status starts only after the file is written, so the early returns above leave no
    // operation running. Without a status manager the import still runs.
    StatusManager* status = controller->statusManager();
    if (status)
        status->startOperation(StatusOperationImporting);
    // The count must be taken before the scan: 5 images before and 5 after mean that nothing was
    // added. This relies on the scan adding its images before it returns.
    const qsizetype before = controller->images().size();
    controller->scanImagesAtPaths({ path });
    // The batch processor ends the status once it has loaded what was queued;
    // when nothing was, nothing else would end it.
    if (status && controller->images().size() == before)
        status->endOperation(StatusOperationImporting);
    return true;
}
