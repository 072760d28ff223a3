#include "platform/foundation/AtomicFile.h"

#include <QSaveFile>

FileResult AtomicFile::write(const QString& path, const QByteArray& data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return FileResult::failed(file.errorString());
    if (file.write(data) != data.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return FileResult::failed(reason);
    }
    // A name the file system refuses shows only here, when the file gets its name.
    if (!file.commit())
        return FileResult::failed(file.errorString());
    return FileResult::done();
}
