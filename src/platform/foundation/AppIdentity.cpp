/*
 * Holds the identity built into the program and finds or creates the directories it works in.
 * Names are looked up in the information dictionary and fall back to the constants when the value
 * there is empty. The bundle identifier also names the temporary directory, which is made once per
 * process; its path and ownership sit in one shared state that the removal consults before it
 * deletes anything. Items on disk are examined with lstat, so a symbolic link to a directory
 * counts as something other than a directory.
 */
#include "platform/foundation/AppIdentity.h"

#include "platform/foundation/FilePath.h"
#include "platform/foundation/Log.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

// Set at configure time from the build's version and its git history.
#ifndef GLM_VERSION
#define GLM_VERSION "0.0.0"
#endif
#ifndef GLM_BUILD_NUMBER
#define GLM_BUILD_NUMBER "0"
#endif
#ifndef GLM_BUILD_ID
#define GLM_BUILD_ID "unknown"
#endif

namespace {

const char* const kProductName = "Glimmora";
const char* const kCompanyName = "Orvane";
const char* const kBundleIdentifier = "com.orvane.Glimmora";

enum class ItemKind { None, Directory, Other };

// What stands at path, without following a symbolic link there.
ItemKind itemAt(const QString& path, struct stat* info = nullptr)
{
    struct stat st;
    // A failing lstat is taken as nothing there, whatever its errno; info is then left unwritten.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return ItemKind::None;
    if (info)
        *info = st;
    return S_ISDIR(st.st_mode) ? ItemKind::Directory : ItemKind::Other;
}

// path and madeByThisProcess are filled in during the one-time creation; mutex serialises
// removals, and removed lets just one of them do the work.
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
    // Ownership is checked before the mode, so chmod is tried just on a directory that belongs to
    // the effective user.
    if (st.st_uid != ::geteuid())
        return false;
    // Mode 0755 has 0055 set for group and others and is tightened to 0700; if that fails, the
    // directory is not used as a parent.
    if ((st.st_mode & 0077) != 0 && ::chmod(QFile::encodeName(path).constData(), 0700) != 0)
        return false;
    return true;
}

QString makeTemporaryDirectory(TemporaryDirectory& state)
{
    const QString systemTemp = QDir::tempPath();
    const QString dir = FilePath::appendingPathComponent(systemTemp, AppIdentity::bundleIdentifier());
    // Has to be read before the next call creates the directory, because afterwards an old one and
    // a new one look alike.
    const bool existedBefore = itemAt(dir) != ItemKind::None;
    AppIdentity::ensureDirectoryExistsAtPath(dir);
    const bool dirUsable = isPrivateDirectoryOfOurs(dir);
    // Someone else's directory (or link) in the shared place: make ours beside it.
    const QString parent = dirUsable ? dir : systemTemp;
    const QString templ = dirUsable ? QStringLiteral("temp.XXXXXX")
                                    : AppIdentity::bundleIdentifier() + QStringLiteral(".XXXXXX");
    QByteArray pattern = QFile::encodeName(FilePath::appendingPathComponent(parent, templ));
    // mkdtemp replaces the X characters inside pattern and creates the directory with mode 0700,
    // so pattern holds the real name afterwards.
    if (::mkdtemp(pattern.data())) {
        state.madeByThisProcess = true;
        return QFile::decodeName(pattern);
    }
    // With no directory from mkdtemp, the identifier directory itself is returned. It counts as
    // made here just when it is usable and was absent before, so that removal spares one that was
    // already there.
    state.madeByThisProcess = dirUsable && !existedBefore;
    return dir;
}

} // namespace

const QVariantMap& AppIdentity::infoDictionary()
{
    static const QVariantMap info {
        { QStringLiteral("CFBundleName"), QString::fromLatin1(kProductName) },
        { QStringLiteral("CFBundleShortVersionString"), QStringLiteral(GLM_VERSION) },
        { QStringLiteral("CFBundleVersion"), QStringLiteral(GLM_BUILD_NUMBER) },
        { QStringLiteral("CFBundleIdentifier"), QString::fromLatin1(kBundleIdentifier) },
        { QStringLiteral("DeveloperCompany"), QString::fromLatin1(kCompanyName) },
        { QStringLiteral("AppWebPage"), QStringLiteral("orvane.example/glimmora") },
        { QStringLiteral("AppSupportEmail"), QStringLiteral("support@orvane.example") },
        { QStringLiteral("ORXBuildID"), QStringLiteral(GLM_BUILD_ID) },
    };
    return info;
}

QString AppIdentity::infoValue(const QString& key)
{
    // A missing key gives an invalid QVariant, whose text is empty; the callers' fallbacks depend
    // on that.
    return infoDictionary().value(key).toString();
}

QString AppIdentity::companyName(bool fromBundle)
{
    if (fromBundle) {
        const QString company = infoValue(QStringLiteral("DeveloperCompany"));
        if (!company.isEmpty())
            return company;
    }
    return QString::fromLatin1(kCompanyName);
}

QString AppIdentity::applicationName(bool fromBundle, bool withCompany)
{
    QString name = fromBundle ? infoValue(QStringLiteral("CFBundleName")) : QString();
    if (name.isEmpty())
        name = QString::fromLatin1(kProductName);
    if (withCompany)
        return companyName(fromBundle) + u' ' + name;
    return name;
}

QString AppIdentity::bundleIdentifier()
{
    static const QString identifier = [] {
        const QString fromInfo = infoValue(QStringLiteral("CFBundleIdentifier"));
        return fromInfo.isEmpty() ? QString::fromLatin1(kBundleIdentifier) : fromInfo;
    }();
    return identifier;
}

std::optional<QString> AppIdentity::applicationSupportDirectory()
{
    // The generic location carries no application part, so the company and application names are
    // appended below.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = FilePath::expandingTilde(QStringLiteral("~/.local/share"));
    const QString path = FilePath::appendingPathComponent(
        FilePath::appendingPathComponent(base, companyName(true)), applicationName(true, false));
    switch (itemAt(path)) {
    case ItemKind::None:
        // mkpath also creates missing parents, unlike ensureDirectoryExistsAtPath. The second look
        // confirms that a real directory, not a link, ended up at the path.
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

QString AppIdentity::temporaryDirectory()
{
    TemporaryDirectory& state = temporaryDirectoryState();
    static std::once_flag once;
    // Threads that arrive during the first call wait here until path is set, so reading it
    // afterwards needs no lock.
    std::call_once(once, [&state] {
        state.path = makeTemporaryDirectory(state);
        // The clean-up runs when the application object is destroyed. If the first call comes
        // before that object exists, nothing is registered and removal takes a direct call.
        if (QCoreApplication::instance())
            qAddPostRoutine(&AppIdentity::removeTemporaryDirectory);
    });
    return state.path;
}

void AppIdentity::removeTemporaryDirectory()
{
    TemporaryDirectory& state = temporaryDirectoryState();
    std::lock_guard lock(state.mutex);
    // An empty path means that no temporary directory was ever asked for.
    if (state.path.isEmpty() || state.removed || !state.madeByThisProcess)
        return;
    // Set before deleting, so a later call returns at once even if some entries could not be
    // deleted.
    state.removed = true;
    // removeRecursively() deletes links themselves and never descends into them.
    if (itemAt(state.path) == ItemKind::Directory)
        QDir(state.path).removeRecursively();
}

FileResult AppIdentity::ensureDirectoryExistsAtPath(const QString& path)
{
    if (path.isEmpty())
        return FileResult::failedWithErrno(ENOENT);
    const QByteArray native = QFile::encodeName(path);
    if (itemAt(path) == ItemKind::Other && ::unlink(native.constData()) != 0)
        return FileResult::failedWithErrno(errno);
    // The umask reduces 0777. EEXIST is tolerated because another process may have created the
    // directory since the look before; the check below decides whether what stands there will do.
    if (itemAt(path) == ItemKind::None && ::mkdir(native.constData(), 0777) != 0 && errno != EEXIST)
        return FileResult::failedWithErrno(errno);
    // Something else may have been put there in the meantime.
    if (itemAt(path) != ItemKind::Directory)
        return FileResult::failedWithErrno(EEXIST);
    return FileResult::done();
}
