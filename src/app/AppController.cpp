#include "app/AppController.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/foundation/FilePath.h"
#include "platform/foundation/Log.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QThread>
#include <QVariantMap>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kProductName = "Glimmora";
const char* const kCompanyName = "Orvane";
const char* const kBundleIdentifier = "com.orvane.Glimmora";

enum class ItemKind { None, Directory, Other };

// What stands at path, without following a symbolic link there.
ItemKind itemAt(const QString& path, struct stat* info = nullptr)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return ItemKind::None;
    if (info)
        *info = st;
    return S_ISDIR(st.st_mode) ? ItemKind::Directory : ItemKind::Other;
}

struct TemporaryDirectory {
    QString path;
    bool madeByThisProcess = false;
    bool removed = false;
    std::mutex mutex;
};

TemporaryDirectory& temporaryDirectoryState()
{
    static TemporaryDirectory state;
    return state;
}

// A directory below the shared temporary directory is used as the parent of
// our own only when it is a real directory of ours that nobody else can write.
bool isPrivateDirectoryOfOurs(const QString& path)
{
    struct stat st;
    if (itemAt(path, &st) != ItemKind::Directory)
        return false;
    if (st.st_uid != ::geteuid())
        return false;
    if ((st.st_mode & 0077) != 0 && ::chmod(QFile::encodeName(path).constData(), 0700) != 0)
        return false;
    return true;
}

QString makeTemporaryDirectory(TemporaryDirectory& state)
{
    const QString systemTemp = QDir::tempPath();
    const QString dir
        = FilePath::appendingPathComponent(systemTemp, AppController::applicationBundleIdentifier());
    const bool existedBefore = itemAt(dir) != ItemKind::None;
    AppController::ensureDirectoryExistsAtPath(dir);
    const bool dirUsable = isPrivateDirectoryOfOurs(dir);
    // Someone else's directory (or link) in the shared place: make ours beside it.
    const QString parent = dirUsable ? dir : systemTemp;
    const QString templ = dirUsable
        ? QStringLiteral("temp.XXXXXX")
        : AppController::applicationBundleIdentifier() + QStringLiteral(".XXXXXX");
    QByteArray pattern = QFile::encodeName(FilePath::appendingPathComponent(parent, templ));
    if (::mkdtemp(pattern.data())) {
        state.madeByThisProcess = true;
        return QFile::decodeName(pattern);
    }
    state.madeByThisProcess = dirUsable && !existedBefore;
    return dir;
}

} // namespace

QString AppController::companyName(bool fromBundle)
{
    // The application carries no separate metadata that could name another
    // company, so both sources give the built-in name.
    Q_UNUSED(fromBundle);
    return QString::fromLatin1(kCompanyName);
}

QString AppController::applicationName(bool fromBundle, bool withCompany)
{
    const QString name = QString::fromLatin1(kProductName);
    if (withCompany)
        return companyName(fromBundle) + u' ' + name;
    return name;
}

QString AppController::applicationBundleIdentifier()
{
    return QString::fromLatin1(kBundleIdentifier);
}

std::optional<QString> AppController::applicationSupportDirectory()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = FilePath::expandingTilde(QStringLiteral("~/.local/share"));
    const QString path = FilePath::appendingPathComponent(
        FilePath::appendingPathComponent(base, companyName(true)), applicationName(true, false));
    switch (itemAt(path)) {
    case ItemKind::None:
        if (!QDir().mkpath(path) || itemAt(path) != ItemKind::Directory) {
            Log::line(
                QStringLiteral("ERROR: failed to create the application support directory:  %1").arg(path));
            return std::nullopt;
        }
        return path;
    case ItemKind::Other:
        // Also a symbolic link: presets files are never written through one.
        Log::line(
            QStringLiteral("ERROR: the application support directory exists, but is not a directory:  %1")
                .arg(path));
        return std::nullopt;
    case ItemKind::Directory:
        break;
    }
    return path;
}

QString AppController::temporaryDirectory()
{
    TemporaryDirectory& state = temporaryDirectoryState();
    static std::once_flag once;
    std::call_once(once, [&state] {
        state.path = makeTemporaryDirectory(state);
        if (QCoreApplication::instance())
            qAddPostRoutine(&AppController::removeTemporaryDirectory);
    });
    return state.path;
}

void AppController::removeTemporaryDirectory()
{
    TemporaryDirectory& state = temporaryDirectoryState();
    std::lock_guard lock(state.mutex);
    if (state.path.isEmpty() || state.removed || !state.madeByThisProcess)
        return;
    state.removed = true;
    // removeRecursively() deletes links themselves and never descends into them.
    if (itemAt(state.path) == ItemKind::Directory)
        QDir(state.path).removeRecursively();
}

bool AppController::ensureDirectoryExistsAtPath(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(path);
    if (itemAt(path) == ItemKind::Other)
        ::unlink(native.constData());
    if (itemAt(path) == ItemKind::None)
        ::mkdir(native.constData(), 0777);
    return itemAt(path) == ItemKind::Directory;
}

void AppController::registerDefaults()
{
    static std::atomic<bool> registered { false };
    if (registered.exchange(true))
        return;

    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (pictures.isEmpty())
        pictures = FilePath::expandingTilde(QStringLiteral("~/Pictures"));

    QVariantMap d;
    d.insert(QStringLiteral("showQuitWithoutSavingWarning"), true);
    d.insert(QStringLiteral("askForFeedbackOrMASReview"), true);
    d.insert(QStringLiteral("useCoreImageAutoEnhancement"), false);
    d.insert(QStringLiteral("numberUsedProcessorCores"), QString::number(QThread::idealThreadCount()));
    d.insert(QStringLiteral("imageBrowserZoomFactor"), 0.8);
    d.insert(QStringLiteral("lastUsedPanel"), QString());
    d.insert(QStringLiteral("lastUsedLayout"), 1);
    d.insert(QStringLiteral("previewLayout"), 0);
    d.insert(QStringLiteral("splitViewDividerPosition"), 0.0);
    d.insert(QStringLiteral("previewToolMode"), 0);
    d.insert(QStringLiteral("syncPreviewZoomedPositions"), true);
    d.insert(QStringLiteral("manualAdjustmentsHistogramCollapsed"), true);
    d.insert(QStringLiteral("manualAdjustmentsColorCollapsed"), false);
    d.insert(QStringLiteral("manualAdjustmentsExposureCollapsed"), false);
    d.insert(QStringLiteral("manualAdjustmentsContrastCollapsed"), false);
    d.insert(QStringLiteral("manualAdjustmentsSaturationCollapsed"), false);
    d.insert(QStringLiteral("fileExportDirectory"),
        FilePath::appendingPathComponent(pictures, applicationName(true, false)));
    d.insert(QStringLiteral("fileExportReplicateOriginalDirStructure"), false);
    d.insert(QStringLiteral("fileExportReplicationStartDirectory"), pictures);
    d.insert(QStringLiteral("fileExportAdvancedMode"), false);
    d.insert(QStringLiteral("exportPreserveOriginalFileCreationDate"), true);
    d.insert(QStringLiteral("lastMetadataPanelTabID"), QStringLiteral("General"));
    d.insert(QStringLiteral("enableExifDataEditing"), false);
    d.insert(QStringLiteral("showQuickStartGuide"), true);
    d.insert(QStringLiteral("tipPagesToHide"), 0);
    // The presets store names its files the same way; without a support
    // directory these two keys get no registered value.
    if (const std::optional<QString> support = applicationSupportDirectory()) {
        d.insert(QStringLiteral("userPresetsFile"),
            FilePath::appendingPathComponent(*support, QStringLiteral("UserPresets.glppr")));
        d.insert(QStringLiteral("exportPresetsFile"),
            FilePath::appendingPathComponent(*support, QStringLiteral("ExportPresets.glepr")));
    }
    d.insert(QStringLiteral("presetAppliedToNewImagesIndexPath"), QStringLiteral("0.0"));
    d.insert(QStringLiteral("runNumber"), 0);
    UserDefaults::standard().registerDefaults(d);
}
