/*
 * Offers types to drop and paste targets before their contents exist. The formats follow from
 * whether an image source or an exporter is set, and retrieveData makes the content on request and
 * keeps it in mutable members; the selection alone is stored at once as plain QMimeData. The
 * export runs forward from NotStarted through Running to Done, and uriList blocks its caller until
 * Done.
 */
#include "views/BrowserDragMimeData.h"

#include "platform/appkit/ProcessToken.h"
#include "platform/foundation/AppIdentity.h"

#include <QBuffer>
#include <QDataStream>
#include <QEventLoop>
#include <QFile>
#include <QList>
#include <QPointer>
#include <QUrl>
#include <cstdlib>

namespace {

// The type under which Qt itself hands pictures around inside a process.
const QString kQtImageMimeType = QStringLiteral("application/x-qt-image");
const QString kPngMimeType = QStringLiteral("image/png");

} // namespace

QString BrowserDragMimeData::selectionsMimeType()
{
    return QStringLiteral("application/x-glimmora-GLMImageBrowserSelections");
}

void BrowserDragMimeData::setSelectionIndexes(const BrowserIndexSet& indexes)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    // The token goes before the indexes, and selectionIndexesIn must read them in this same order
    // and with the same types.
    out << processToken() << QList<qint64>(indexes.begin(), indexes.end());
    setData(selectionsMimeType(), payload);
}

std::optional<BrowserIndexSet> BrowserDragMimeData::selectionIndexesIn(const QMimeData* data)
{
    if (!data || !data->hasFormat(selectionsMimeType()))
        return std::nullopt;
    QByteArray token;
    QList<qint64> indexes;
    QDataStream in(data->data(selectionsMimeType()));
    in >> token >> indexes;
    if (in.status() != QDataStream::Ok || token != processToken() || indexes.isEmpty())
        return std::nullopt;
    return BrowserIndexSet(indexes.begin(), indexes.end());
}

// Both cached forms are dropped, so the next request asks the new source.
void BrowserDragMimeData::setImageSource(ImageSource source)
{
    m_imageSource = std::move(source);
    m_image.reset();
    m_png.clear();
}

// The export state is left alone, so an exporter set after the first file request is not called.
void BrowserDragMimeData::setFileExporter(FileExporter exporter)
{
    m_exporter = std::move(exporter);
}

QString BrowserDragMimeData::makeExportFolder()
{
    const QString base = AppIdentity::temporaryDirectory();
    if (base.isEmpty())
        return {};
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and the final
    // name is decoded from that buffer.
    QByteArray path = QFile::encodeName(base + QStringLiteral("/photos-XXXXXX"));
    if (!::mkdtemp(path.data()))
        return {};
    return QFile::decodeName(path);
}

// Types are listed on promise alone; a picture that fails to load or encode still appears here and
// yields an invalid QVariant later.
QStringList BrowserDragMimeData::formats() const
{
    QStringList list = QMimeData::formats();
    if (m_imageSource)
        list << kPngMimeType << kQtImageMimeType;
    if (m_exporter)
        list << uriListMimeType();
    return list;
}

bool BrowserDragMimeData::hasFormat(const QString& mimeType) const
{
    return formats().contains(mimeType);
}

QVariant BrowserDragMimeData::retrieveData(const QString& mimeType, QMetaType type) const
{
    if (m_imageSource && mimeType == kQtImageMimeType) {
        const QImage picture = image();
        return picture.isNull() ? QVariant() : QVariant(picture);
    }
    if (m_imageSource && mimeType == kPngMimeType) {
        // Empty bytes mean "not encoded yet", so a failed encoding is tried again on the next
        // request, though image() does not ask the source twice.
        if (m_png.isEmpty()) {
            const QImage picture = image();
            QBuffer buffer(&m_png);
            if (picture.isNull() || !buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG"))
                m_png.clear();
        }
        return m_png.isEmpty() ? QVariant() : QVariant(m_png);
    }
    if (m_exporter && mimeType == uriListMimeType())
        return uriList();
    return QMimeData::retrieveData(mimeType, type);
}

QImage BrowserDragMimeData::image() const
{
    // The optional is filled even with a null picture, so a failing source is called once.
    if (!m_image)
        m_image = m_imageSource ? m_imageSource() : QImage();
    return *m_image;
}

QByteArray BrowserDragMimeData::uriList() const
{
    if (m_exportState == ExportState::NotStarted) {
        // Set before the call because the exporter may call done at once; set afterwards, it would
        // overwrite Done and the wait below would not end.
        m_exportState = ExportState::Running;
        // The callback can outlive this object, hence the guarded pointer.
        QPointer<BrowserDragMimeData> self(const_cast<BrowserDragMimeData*>(this));
        m_exporter([self](const QStringList& paths) {
            if (!self || self->m_exportState == ExportState::Done)
                return;
            QByteArray list;
            for (const QString& path : paths)
                list += QUrl::fromLocalFile(path).toEncoded() + "\r\n";
            self->m_uriList = list;
            self->m_exportState = ExportState::Done;
            emit self->exportFinished();
        });
    }
    if (m_exportState == ExportState::Running) {
        // A request that comes while the files are still being written (the first
        // one, or another one from inside this wait) waits for the same files.
        QPointer<const BrowserDragMimeData> self(this);
        QEventLoop loop;
        connect(this, &BrowserDragMimeData::exportFinished, &loop, &QEventLoop::quit);
        // Destruction during the wait must end the loop too; after it no member may be touched,
        // which the check of self ensures.
        connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (!self)
            return {};
    }
    return m_uriList;
}
