#include "export/ExportEngine.h"

#include "platform/appkit/AlertPresenter.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/FilePath.h"
#include "presets/ExportPreset.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

const QString kReplaceOriginalFiles = QStringLiteral("Replace original files");

bool existsAt(const QString& path) { return QFileInfo::exists(path) || QFileInfo(path).isSymLink(); }

// Path components as the folder comparison needs them: "/" first for an absolute path.
QStringList components(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (clean.startsWith(QLatin1Char('/')))
        parts.prepend(QStringLiteral("/"));
    return parts;
}

// "base-n.ext" for the first n in 1..9999 at which nothing exists (and that taken does not hold).
std::optional<QString> numberedPath(const QString& path, const std::function<bool(const QString&)>& taken)
{
    const QString base = FilePath::deletingPathExtension(path);
    const QString extension = FilePath::pathExtension(path);
    for (int n = 1; n < 10000; ++n) {
        const QString candidate = QStringLiteral("%1-%2.%3").arg(base).arg(n).arg(extension);
        if (!taken(candidate))
            return candidate;
    }
    return std::nullopt;
}

}  // namespace

ExportEngine& ExportEngine::sharedExportEngine()
{
    static ExportEngine* engine = new ExportEngine;
    return *engine;
}

ExportPresetPtr ExportEngine::defaultExportConfiguration()
{
    auto preset = std::make_shared<ExportPreset>();
    preset->setImageFormat(QStringLiteral("JPEG"));
    preset->setJpegQuality(Decimal(80));
    preset->setConstrainImageSize(false);
    preset->setFilenameTokens({ QStringLiteral("filename") });
    return preset;
}

QString ExportEngine::targetDirectoryForOriginalPath(const QString& originalPath,
                                                     const std::optional<QString>& directory,
                                                     const std::optional<QString>& replicationRoot) const
{
    const QString folder = FilePath::deletingLastPathComponent(originalPath);
    if (!directory)
        return folder;
    if (!replicationRoot)
        return *directory;
    const QStringList folderParts = components(folder);
    const QStringList rootParts = components(*replicationRoot);
    if (folderParts.size() < rootParts.size())
        return *directory;
    for (qsizetype i = 0; i < rootParts.size(); ++i)
        if (folderParts[i] != rootParts[i])
            return *directory;
    QString target = *directory;
    for (qsizetype i = rootParts.size(); i < folderParts.size(); ++i) {
        // Cleaned paths hold no "." or "..", but a component may never climb out of the export directory.
        const QString& part = folderParts[i];
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            continue;
        target = FilePath::appendingPathComponent(target, part);
    }
    if (target != *directory && !QFileInfo(target).isDir())
        QDir().mkpath(target);  // a failure shows later as a failed write
    return target;
}

QString ExportEngine::filenameForImage(const ImageObject& image, const ExportPreset& preset,
                                       quint64 sequenceNumber) const
{
    if (m_heldSheetExportType == kReplaceOriginalFiles)
        return FilePath::lastPathComponent(image.path());
    QString name;
    for (const QString& token : preset.filenameTokens()) {
        if (token == QLatin1String("sequence #"))
            name += QString::asprintf("%llu", static_cast<unsigned long long>(sequenceNumber));
        else if (token == QLatin1String("sequence ##"))
            name += QString::asprintf("%02llu", static_cast<unsigned long long>(sequenceNumber));
        else if (token == QLatin1String("sequence ###"))
            name += QString::asprintf("%03llu", static_cast<unsigned long long>(sequenceNumber));
        else if (token == QLatin1String("sequence ####"))
            name += QString::asprintf("%04llu", static_cast<unsigned long long>(sequenceNumber));
        else {
            bool exists = false;
            const std::optional<QString> value = image.stringForInfoToken(token, &exists);
            name += exists ? value.value_or(QString()) : token;
        }
    }
    if (name.isEmpty())
        name = image.filename();
    name.replace(QLatin1Char(':'), QLatin1Char('_'));
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return filenameWithExtensionForFilename(name, image.path(), preset);
}

QString ExportEngine::filenameWithExtensionForFilename(const QString& filename, const QString& originalPath,
                                                       const ExportPreset& preset) const
{
    const QString extension = FilePath::pathExtension(filename).toLower();
    const QStringList candidates = preset.filenameExtensions(originalPath).value_or(QStringList());
    QString base = filename;
    QString ext = candidates.value(0);
    if (!extension.isEmpty() && candidates.contains(extension)) {
        base = FilePath::deletingPathExtension(filename);
        ext = extension;
    }
    if (preset.fileBaseNameCase() == QStringLiteral("upper case"))
        base = base.toUpper();
    else if (preset.fileBaseNameCase() == QStringLiteral("lower case"))
        base = base.toLower();
    if (preset.fileExtensionCase() == QStringLiteral("upper case"))
        ext = ext.toUpper();
    return QStringLiteral("%1.%2").arg(base, ext);
}

std::optional<QString> ExportEngine::finalExportPathWithUserOverwriteHandlingForPath(const QString& path,
                                                                                     quint64* overwriteCode)
{
    if (!existsAt(path))
        return path;
    quint64 word = overwriteCode ? *overwriteCode : quint64(FileOverwriteGenerateUnique | FileOverwriteDontAsk);
    if (!(word & FileOverwriteDontAsk)) {
        MainQueue::sync([&word, &path] {
            Alert alert;
            alert.style = Alert::Style::Warning;
            alert.messageText = QStringLiteral("The file exists:\n  ") + FilePath::lastPathComponent(path);
            alert.informativeText
                = QStringLiteral("An overwritten file cannot be recovered. Consider generating a unique filename instead.");
            alert.buttons = { QStringLiteral("Generate a unique filename"), QStringLiteral("Overwrite file"),
                              QStringLiteral("Skip file") };
            alert.suppressionText = QStringLiteral("Do not show this message again");
            const AlertResponse response = AlertPresenter::run(alert);
            word = response.button == 0 ? FileOverwriteGenerateUnique
                : response.button == 1  ? FileOverwriteReplace
                                        : FileOverwriteSkip;
            if (response.suppressed)
                word |= FileOverwriteDontAsk;
        });
        if (overwriteCode)
            *overwriteCode = word;
    }
    const quint64 decision = word & 0x7fffffffu;
    if (decision == FileOverwriteReplace)
        return path;
    if (decision == FileOverwriteGenerateUnique)
        return numberedPath(path, existsAt);
    return std::nullopt;
}

QStringList ExportEngine::uniqueOutputFilenamesForImages(const QList<ImageObjectPtr>& images,
                                                         const QString& directory) const
{
    const ExportPresetPtr preset = defaultExportConfiguration();
    QStringList names;
    QSet<QString> predicted;
    // Names are kept apart from each other as well as from what the folder holds,
    // so two photos of the same name never promise the same file.
    const auto taken = [&predicted](const QString& p) { return existsAt(p) || predicted.contains(p); };
    for (const ImageObjectPtr& image : images) {
        if (!image)
            continue;
        const QString path = FilePath::appendingPathComponent(directory, filenameForImage(*image, *preset, 1));
        std::optional<QString> target = taken(path) ? numberedPath(path, taken) : std::optional<QString>(path);
        // All 9999 numbered names taken: the plain name stands in, so the list keeps one name per photo.
        const QString chosen = target.value_or(path);
        predicted.insert(chosen);
        names << FilePath::lastPathComponent(chosen);
    }
    return names;
}
