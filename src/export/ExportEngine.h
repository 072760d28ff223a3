#pragma once

#include "documents/ImageObject.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class ExportPreset;
using ExportPresetPtr = std::shared_ptr<ExportPreset>;

// The collision decision carried through one export run or settings-file
// export: the low 31 bits decide, bit 31 applies the decision without asking.
enum FileOverwriteCode : quint64 {
    FileOverwriteAsk = 0,
    FileOverwriteGenerateUnique = 1,
    FileOverwriteReplace = 2,
    FileOverwriteSkip = 3,
    FileOverwriteDontAsk = 0x80000000u,
};

// Exports photos to files: where each file goes, what it is called, and what
// happens when a file of that name exists.
class ExportEngine : public QObject {
    Q_OBJECT

public:
    static ExportEngine& sharedExportEngine();

    // A new preset each time: JPEG at quality 80, no size constraint, files
    // named after their originals.
    static ExportPresetPtr defaultExportConfiguration();

    // The folder an exported file of the original goes to: the original's own
    // folder without a directory; with a replication root, the original's
    // folders below the root repeated inside the directory (created).
    QString targetDirectoryForOriginalPath(const QString& originalPath, const std::optional<QString>& directory,
                                           const std::optional<QString>& replicationRoot) const;
    // The file name built from the preset's tokens, with extension and case settled.
    QString filenameForImage(const ImageObject& image, const ExportPreset& preset, quint64 sequenceNumber) const;
    QString filenameWithExtensionForFilename(const QString& filename, const QString& originalPath,
                                             const ExportPreset& preset) const;
    // The path to write, or nothing when the photo is to be left out. Asks the
    // user on the GUI thread (and waits) unless the word says not to; the
    // answer may change the word for the rest of the run.
    static std::optional<QString> finalExportPathWithUserOverwriteHandlingForPath(const QString& path,
                                                                                  quint64* overwriteCode);
    // The names a drag out of the browser promises for the photos, one each, in order.
    QStringList uniqueOutputFilenamesForImages(const QList<ImageObjectPtr>& images, const QString& directory) const;

    // The export type of the export sheet the engine holds, while it holds one.
    std::optional<QString> heldSheetExportType() const { return m_heldSheetExportType; }
    void setHeldSheetExportType(const std::optional<QString>& type) { m_heldSheetExportType = type; }

private:
    std::optional<QString> m_heldSheetExportType;
};
