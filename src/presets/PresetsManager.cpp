/*
 * Loads presets from files and resources into memory, announces changes to them and writes them
 * back. Reading goes through preparePresetsOfType, which finds the path, seeds a missing file,
 * parses it and moves an unreadable one aside; writing goes through writePresets. User presets
 * form a tree whose built-in group is put in front after reading and taken off before writing,
 * while export presets are flattened to a list. The preset applied to new images is stored as an
 * index path into the user tree, so it can be resolved only once that tree is set.
 */
#include "presets/PresetsManager.h"

#include "platform/appkit/AlertPresenter.h"
#include "platform/appkit/FilePanelPresenter.h"
#include "platform/appkit/FileRevealer.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/foundation/AppIdentity.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/FilePath.h"
#include "presets/ExportPresetsController.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <limits>

// The presets resources live in the static library; registering them here
// keeps the linker from dropping them.
static void registerPresetsResources()
{
    // The static's initializer runs once, on the first call. Q_INIT_RESOURCE does not work inside
    // a namespace, so this function has to stand outside the unnamed one below.
    static const bool registered = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace {

const QString kUserPresetsFileKey = QStringLiteral("userPresetsFile");
const QString kExportPresetsFileKey = QStringLiteral("exportPresetsFile");
const QString kPresetAppliedKey = QStringLiteral("presetAppliedToNewImagesIndexPath");
const QString kUserPresetsExtension = QStringLiteral("glppr");
const QString kExportPresetsExtension = QStringLiteral("glepr");

// The bytes of a presets resource ("PresetsUserBuiltIn", "glppr"); absent when missing.
std::optional<QByteArray> resourceData(const QString& name, const QString& type)
{
    registerPresetsResources();
    // The resources must be registered before this open. The name "PresetsUserBuiltIn" with type
    // "glppr" opens ":/presets/PresetsUserBuiltIn.glppr".
    QFile file(QStringLiteral(":/presets/%1.%2").arg(name, type));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// Reads a presets resource with the reader of a file type. The reader takes
// a file path, so the resource is read from a copy in the temporary directory.
std::optional<PresetsTree> readResourcePresets(
    const QString& name, const QString& type, int fileType, int* code)
{
    *code = PresetsFileReadInvalid;
    // The early returns below leave the code at PresetsFileReadInvalid, so the caller sees a
    // failure even though no reader ran.
    const std::optional<QByteArray> data = resourceData(name, type);
    if (!data)
        return std::nullopt;
    // QTemporaryFile replaces the X's with a unique part and keeps the extension after them. The
    // file is deleted when copy goes out of scope, so it has to be read within this function.
    QTemporaryFile copy(FilePath::appendingPathComponent(
        AppIdentity::temporaryDirectory(), QStringLiteral("%1.XXXXXX.%2").arg(name, type)));
    // Writes are buffered, so a full disk may show only at the flush; close returns nothing that
    // could be checked.
    if (!copy.open() || copy.write(*data) != data->size() || !copy.flush())
        return std::nullopt;
    copy.close();
    if (fileType == PresetsFileTypeUserPresets)
        return UserPreset::readPresetsFromFile(copy.fileName(), code);
    return ExportPreset::readPresetsFromFile(copy.fileName(), code);
}

// Every type but the user presets takes the export reader.
std::optional<PresetsTree> readPresetsFile(const QString& path, int fileType, int* code)
{
    if (fileType == PresetsFileTypeUserPresets)
        return UserPreset::readPresetsFromFile(path, code);
    return ExportPreset::readPresetsFromFile(path, code);
}

// The export presets of a tree in order; presets inside groups are taken
// along, since the store keeps a flat list.
QList<ExportPresetPtr> exportPresetsOf(const PresetsTree& tree)
{
    // A group's presets take the group's place: A, a group of B and C, then D gives A, B, C, D.
    // Group names are lost, and null pointers or presets of another class are dropped because the
    // cast yields null for both.
    QList<ExportPresetPtr> presets;
    for (const PresetItem& item : tree) {
        if (const auto* preset = std::get_if<XMLPresetPtr>(&item)) {
            if (auto exportPreset = std::dynamic_pointer_cast<ExportPreset>(*preset))
                presets << exportPreset;
        } else if (const PresetGroupPtr& group = std::get<PresetGroupPtr>(item)) {
            presets << exportPresetsOf(group->items);
        }
    }
    return presets;
}

PresetsTree treeOf(const QList<ExportPresetPtr>& presets)
{
    PresetsTree tree;
    for (const ExportPresetPtr& preset : presets)
        tree << PresetItem(XMLPresetPtr(preset));
    return tree;
}

// Sets the parent of the item alone; what lies deeper inside a child group keeps its own parent. A
// null group makes it a top-level item.
void giveParentGroup(const PresetItem& item, const PresetGroupPtr& group)
{
    if (const auto* preset = std::get_if<XMLPresetPtr>(&item)) {
        if (*preset)
            (*preset)->setParentGroup(group);
    } else if (const PresetGroupPtr& child = std::get<PresetGroupPtr>(item)) {
        child->parentGroup = group;
    }
}

// The integer value of an index path component: its leading decimal digits
// after blanks and a sign; none count 0.
qint64 componentValue(QStringView text)
{
    // For example, " -12x" gives -12, "7" gives 7 and "abc" gives 0.
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    qint64 value = 0;
    // Capping after each digit keeps value at 2147483647 or below, so the next multiplication by
    // 10 stays well inside qint64 however many digits follow.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = std::min<qint64>(value * 10 + (text[i].unicode() - u'0'), std::numeric_limits<qint32>::max());
    return negative ? -value : value;
}

std::optional<QString> userDefaultsPath(const QString& key)
{
    const QString path = UserDefaults::standard().stringValue(key);
    // An empty setting counts as no path.
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

std::optional<QString> supportFile(const QString& name)
{
    const std::optional<QString> support = AppIdentity::applicationSupportDirectory();
    if (!support)
        return std::nullopt;
    return FilePath::appendingPathComponent(*support, name);
}

} // namespace

PresetsManager::PresetsManager(QObject* parent)
    : QObject(parent)
{
    // The setters called here emit their signals before anything can be connected to this object,
    // so listeners must take the initial state from the accessors.
    readPresetFiles();
}

PresetsManager::~PresetsManager() = default;

PresetsManager* PresetsManager::sharedPresetsManager()
{
    // Lives until the process ends, like the application it serves.
    static PresetsManager* const shared = new PresetsManager();
    return shared;
}

void PresetsManager::readPresetFiles()
{
    setExportPresets(exportPresetsOf(preparePresetsOfType(PresetsFileTypeExportPresets)));
    setCurrentExportPreset(lastUsedExportPreset());
    setUserPresets(preparePresetsOfType(PresetsFileTypeUserPresets));
    // This has to follow setUserPresets, since the path is looked up in m_userPresets. Replacing
    // the tree may also have destroyed the preset referred to before, so the weak reference is set
    // afresh.
    setPresetAppliedToNewImages(
        presetAtIndexPathString(UserDefaults::standard().stringValue(kPresetAppliedKey)));
}

void PresetsManager::writePresetFiles()
{
    writePresets(treeOf(m_exportPresets), PresetsFileTypeExportPresets);

    // The built-in group comes from the resources and is never written.
    PresetsTree userPresets = m_userPresets;
    // The built-in group is looked for at the front, where preparePresetsOfType puts it.
    // userPresets is a copy, so the removal leaves the store's own tree as it is.
    if (!userPresets.isEmpty()) {
        if (const auto* group = std::get_if<PresetGroupPtr>(&userPresets.first());
            group && *group && (*group)->builtin)
            userPresets.removeFirst();
    }
    writePresets(userPresets, PresetsFileTypeUserPresets);

    ExportPresetPtr lastUsed = m_lastUsedExportPresetStandIn ? m_lastUsedExportPresetStandIn() : nullptr;
    if (!lastUsed)
        lastUsed = m_currentExportPreset;
    if (lastUsed)
        writePresets({ PresetItem(XMLPresetPtr(lastUsed)) }, PresetsFileTypeLastExportPreset);
}

void PresetsManager::setLastUsedExportPresetStandIn(std::function<ExportPresetPtr()> standIn)
{
    m_lastUsedExportPresetStandIn = std::move(standIn);
}

PresetGroupPtr PresetsManager::generateBuiltInPresets()
{
    int code = PresetsFileReadInvalid;
    const std::optional<PresetsTree> items = readResourcePresets(
        QStringLiteral("PresetsUserBuiltIn"), kUserPresetsExtension, PresetsFileTypeUserPresets, &code);
    if (!items || code != PresetsFileReadSuccess)
        return nullptr;
    auto group = std::make_shared<PresetGroup>();
    group->name = QStringLiteral("Built-In");
    group->items = *items;
    group->builtin = true;
    group->expand = true;
    // The group must already be held by a shared pointer here, because parentGroup is a weak
    // reference made from one. Only its direct items are linked.
    for (const PresetItem& item : group->items)
        giveParentGroup(item, group);
    return group;
}

ExportPresetPtr PresetsManager::lastUsedExportPreset()
{
    ExportPresetPtr preset;
    const std::optional<QString> path = lastUsedExportPresetFile();
    if (path && QFileInfo::exists(*path)) {
        int code = PresetsFileReadInvalid;
        const std::optional<PresetsTree> items = ExportPreset::readPresetsFromFile(*path, &code);
        // Only a file with exactly one item, itself an export preset, is accepted. An empty file,
        // two presets or a group lead to a new preset below, with no alert and no backup.
        if (code == PresetsFileReadSuccess && items && items->size() == 1)
            if (const auto* item = std::get_if<XMLPresetPtr>(&items->first()))
                preset = std::dynamic_pointer_cast<ExportPreset>(*item);
    }
    if (!preset)
        preset = std::make_shared<ExportPreset>();
    preset->setName(QStringLiteral("Current Export Preset"));
    return preset;
}

void PresetsManager::setUserPresets(const PresetsTree& presets)
{
    // The two signals must enclose the assignment, so that a view can let go of the old items
    // before they are replaced and read the new ones afterwards.
    emit userPresetsAboutToBeReset();
    m_userPresets = presets;
    emit userPresetsReset();
}

void PresetsManager::insertUserPresetItems(
    const PresetGroupPtr& group, qsizetype index, const PresetsTree& items)
{
    // Without items, last would come out one below index, a range that makes no sense to announce.
    if (items.isEmpty())
        return;
    PresetsTree& list = group ? group->items : m_userPresets;
    // With 3 items in the list, index 9 becomes 3, and two new items are announced as 3 to 4.
    index = std::clamp<qsizetype>(index, 0, list.size());
    const qsizetype last = index + items.size() - 1;
    emit userPresetItemsAboutToBeInserted(group, index, last);
    // Moving the insertion point along with i keeps the items in their given order. Each gets its
    // parent before the closing signal, so listeners find the links already set.
    for (qsizetype i = 0; i < items.size(); ++i) {
        giveParentGroup(items[i], group);
        list.insert(index + i, items[i]);
    }
    emit userPresetItemsInserted(group, index, last);
}

void PresetsManager::removeUserPresetItems(const PresetGroupPtr& group, qsizetype index, qsizetype count)
{
    PresetsTree& list = group ? group->items : m_userPresets;
    // A start outside the list is ignored here, whereas insertion clamps it.
    if (index < 0 || count <= 0 || index >= list.size())
        return;
    // A count that runs past the end is cut: index 3 and count 10 in a list of 5 remove items 3 to
    // 4.
    count = std::min(count, list.size() - index);
    const qsizetype last = index + count - 1;
    emit userPresetItemsAboutToBeRemoved(group, index, last);
    // If the list held the last shared pointer to the preset applied to new images,
    // presetAppliedToNewImages answers null from here on.
    list.remove(index, count);
    emit userPresetItemsRemoved(group, index, last);
}

void PresetsManager::setExportPresets(const QList<ExportPresetPtr>& presets)
{
    // The controller works on m_exportPresets through a pointer, so the list may change as a whole
    // only between its begin and end calls. Before the first use there is no controller to tell.
    if (m_exportPresetsController)
        m_exportPresetsController->beginResetContent();
    m_exportPresets = presets;
    if (m_exportPresetsController)
        m_exportPresetsController->endResetContent();
    emit exportPresetsChanged();
}

ExportPresetsController* PresetsManager::exportPresetsController()
{
    if (!m_exportPresetsController) {
        // The controller gets the address of the store's list, not a copy, so edits made through
        // it are what writePresetFiles later writes.
        m_exportPresetsController = new ExportPresetsController(&m_exportPresets, this);
        emit exportPresetsControllerChanged();
    }
    return m_exportPresetsController;
}

void PresetsManager::setCurrentExportPreset(const ExportPresetPtr& preset)
{
    // Compares pointers, not contents: another preset object with equal values still counts as a
    // change.
    if (m_currentExportPreset == preset)
        return;
    m_currentExportPreset = preset;
    emit currentExportPresetChanged();
}

void PresetsManager::setPresetAppliedToNewImages(const UserPresetPtr& preset)
{
    // Only a weak reference is kept, so this does not keep the preset alive. The user defaults
    // stay as they are until savePresetAppliedToNewImagesInUserDefaults is called.
    m_presetAppliedToNewImages = preset;
    emit presetAppliedToNewImagesChanged();
}

UserPresetPtr PresetsManager::presetAtIndexPathString(const QString& path) const
{
    // Splitting an empty string yields one empty part, which would count as 0 and name the first
    // item.
    if (path.isEmpty())
        return nullptr;
    QList<qint64> components;
    // Empty parts are kept, so "1..2" is read as 1, 0, 2.
    for (QStringView part : QStringView(path).split(u'.'))
        components << componentValue(part);
    const std::optional<PresetItem> item = presetAtIndexPath(components, m_userPresets);
    if (!item)
        return nullptr;
    // A path that ends at a group, or at a preset of another class, gives null.
    const auto* preset = std::get_if<XMLPresetPtr>(&*item);
    return preset ? std::dynamic_pointer_cast<UserPreset>(*preset) : nullptr;
}

std::optional<PresetItem> PresetsManager::presetAtIndexPath(
    const QList<qint64>& components, const PresetsTree& items)
{
    if (components.isEmpty())
        return std::nullopt;
    const qint64 index = components.first();
    // The check is made on the qint64 value, before it is narrowed for indexing; negative
    // components also end here.
    if (index < 0 || index >= items.size())
        return std::nullopt;
    const PresetItem& item = items[qsizetype(index)];
    if (components.size() == 1)
        return item;
    // More components remain, so the item has to be a group. For "1.0", item 1 is opened and 0 is
    // looked up among its items.
    const auto* group = std::get_if<PresetGroupPtr>(&item);
    if (!group || !*group)
        return std::nullopt;
    return presetAtIndexPath(components.mid(1), (*group)->items);
}

QString PresetsManager::indexPathStringForPreset(const XMLPresetPtr& preset) const
{
    return indexPathStringForPreset(preset, m_userPresets);
}

QString PresetsManager::indexPathStringForPreset(const XMLPresetPtr& preset, const PresetsTree& items)
{
    // A null preset must be turned away first, since it would compare equal to a null entry in the
    // tree.
    if (!preset)
        return QString();
    // Searches depth first by identity, so a copy with equal contents is not found. The third
    // preset of a group that stands second at the top level gives "1.2".
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (const auto* item = std::get_if<XMLPresetPtr>(&items[i])) {
            if (*item == preset)
                return QString::number(quint32(i));
        } else if (const PresetGroupPtr& group = std::get<PresetGroupPtr>(items[i])) {
            const QString below = indexPathStringForPreset(preset, group->items);
            // A path that was found has at least one digit, so an empty string means the preset is
            // not in this group and the search goes on with the next item.
            if (!below.isEmpty())
                return QString::number(quint32(i)) + u'.' + below;
        }
    }
    return QString();
}

void PresetsManager::savePresetAppliedToNewImagesInUserDefaults()
{
    // The path records positions, including that of the built-in group: with that group in front,
    // the first item of the user's own is "1". It therefore has to be saved again after items
    // before the preset are added or removed; writePresetFiles does not do so.
    UserDefaults::standard().setValue(
        kPresetAppliedKey, indexPathStringForPreset(presetAppliedToNewImages()));
}

void PresetsManager::showExportPresetsManager()
{
    emit exportPresetsManagerToggleRequested(this);
}

// With defaultPath false, an empty setting gives no path; the support directory is not used as a
// fallback.
std::optional<QString> PresetsManager::userPresetsFile(bool defaultPath)
{
    return defaultPath ? supportFile(QStringLiteral("UserPresets.glppr"))
                       : userDefaultsPath(kUserPresetsFileKey);
}

std::optional<QString> PresetsManager::exportPresetsFile(bool defaultPath)
{
    return defaultPath ? supportFile(QStringLiteral("ExportPresets.glepr"))
                       : userDefaultsPath(kExportPresetsFileKey);
}

std::optional<QString> PresetsManager::lastUsedExportPresetFile()
{
    return supportFile(QStringLiteral("LastExportPreset.glepr"));
}

std::optional<QString> PresetsManager::pathForFileType(int type)
{
    // The first two kinds follow the user defaults, while the last used export preset has a fixed
    // place in the support directory. With no path, preparePresetsOfType skips the file and
    // writePresets returns false.
    switch (type) {
    case PresetsFileTypeUserPresets:
        return userPresetsFile(false);
    case PresetsFileTypeExportPresets:
        return exportPresetsFile(false);
    case PresetsFileTypeLastExportPreset:
        return lastUsedExportPresetFile();
    default:
        return std::nullopt;
    }
}

PresetsTree PresetsManager::preparePresetsOfType(int type)
{
    PresetsTree list;
    PresetGroupPtr builtIn;
    // The built-in group is read for the user presets only. The early returns below hand back
    // list, so the user keeps the built-in presets even when the file cannot be used.
    if (type == PresetsFileTypeUserPresets && (builtIn = generateBuiltInPresets()))
        list << builtIn;

    const std::optional<QString> path = pathForFileType(type);
    if (!path)
        return list;

    // A first start begins with the example presets.
    if (!QFileInfo::exists(*path)) {
        std::optional<QByteArray> example;
        if (type == PresetsFileTypeUserPresets)
            example = resourceData(QStringLiteral("PresetsUserExample"), kUserPresetsExtension);
        else if (type == PresetsFileTypeExportPresets)
            example = resourceData(QStringLiteral("PresetsExportExample"), kExportPresetsExtension);
        // The example is written to the real path and then read below like any other file, so a
        // first start takes the same route as later ones. If there is no example or the write
        // fails, reading is skipped.
        if (!example || !AtomicFile::write(*path, *example))
            return list;
    }

    int code = PresetsFileReadInvalid;
    const std::optional<PresetsTree> items = readPresetsFile(*path, type, &code);
    // A readable file without presets is simply empty: the user removed them all.
    if (code != PresetsFileReadSuccess || !items) {
        // The next writePresetFiles puts a new file at this path, so the unreadable one is moved
        // away first to keep its contents.
        backupWrongPresetsFile(*path, code);
        return list;
    }
    PresetsTree result = *items;
    // Placed at index 0, where writePresetFiles expects it, the group shifts the user's own items
    // up by one in index paths.
    if (builtIn)
        result.prepend(builtIn);
    return result;
}

bool PresetsManager::writePresets(const PresetsTree& presets, int type)
{
    const std::optional<QString> path = pathForFileType(type);
    if (!path)
        return false;
    // The last used export preset is written in the export format, as a file with one item.
    if (type == PresetsFileTypeUserPresets)
        return UserPreset::writePresets(presets, *path);
    return ExportPreset::writePresets(presets, *path);
}

QString PresetsManager::backupPathForPresetsFile(const QString& path)
{
    const QString base = FilePath::deletingPathExtension(path);
    const QString extension = FilePath::pathExtension(path);
    // The first try has no number, so numbering starts at 2. The loop ends only at a free name.
    for (int n = 1;; ++n) {
        const QString suffix = n == 1 ? QStringLiteral("-replaced") : QStringLiteral("-replaced-%1").arg(n);
        const QString candidate = FilePath::appendingPathExtension(base + suffix, extension);
        const QFileInfo info(candidate);
        // A dangling link also takes the name.
        if (!info.exists() && !info.isSymLink())
            return candidate;
    }
}

void PresetsManager::backupWrongPresetsFile(const QString& path, int readingReturnCode)
{
    const QString backupPath = backupPathForPresetsFile(path);
    // Never replaces what stands at the backup path.
    const bool moved = QFile::rename(path, backupPath);

    QString text = readingReturnCode == PresetsFileReadLaterVersion
        ? QStringLiteral(
            "The presets file is generated by a later application version and cannot be read. It "
            "will be replaced with a new file.")
        : QStringLiteral(
            "The presets file is invalid and cannot be read. It will be replaced with a new file.");
    // The backup is mentioned only if the rename worked.
    if (moved)
        text += QStringLiteral(" The old file has been saved in \"%1\".").arg(backupPath);

    Alert alert;
    alert.style = Alert::Style::Warning;
    alert.messageText = QStringLiteral("Cannot read the presets file");
    alert.informativeText = text;
    alert.buttons = { QStringLiteral("OK"), QStringLiteral("Show the old file in file manager") };
    // Button 1 is the second entry, counting from 0. The file is shown where it now lies, which is
    // the old path if the move failed.
    if (AlertPresenter::run(alert).button == 1)
        FileRevealer::reveal({ moved ? backupPath : path });
}

bool PresetsManager::importPresetsOfType(int type)
{
    // The last used export preset is no collection to import into, so its type is refused before a
    // panel opens.
    if (type != PresetsFileTypeUserPresets && type != PresetsFileTypeExportPresets)
        return false;
    OpenPanelRequest request;
    request.title = QStringLiteral("Import Presets");
    request.message = QStringLiteral("Please choose the presets file to import");
    request.prompt = QStringLiteral("Import");
    request.allowedFileTypes
        = { type == PresetsFileTypeUserPresets ? kUserPresetsExtension : kExportPresetsExtension };
    request.allowsOtherFileTypes = true;
    request.canChooseDirectories = false;
    request.allowsMultipleSelection = false;
    const QStringList paths = FilePanelPresenter::openPanel(request);
    if (paths.isEmpty())
        return false;

    // The file is read into a separate tree, so a failure leaves the store unchanged. Unlike
    // preparePresetsOfType, an import neither moves the chosen file nor shows an alert here.
    int code = PresetsFileReadInvalid;
    const std::optional<PresetsTree> items = readPresetsFile(paths.first(), type, &code);
    if (code != PresetsFileReadSuccess || !items)
        return false;
    // User presets keep their groups and go to the end of the top level. Export presets are
    // flattened and added through the controller, which is created here if need be.
    if (type == PresetsFileTypeUserPresets)
        insertUserPresetItems(nullptr, m_userPresets.size(), *items);
    else
        exportPresetsController()->addObjects(exportPresetsOf(*items));
    return true;
}

void PresetsManager::exportPresetsOfType(const PresetsTree& presets, int type)
{
    if (presets.isEmpty() || (type != PresetsFileTypeUserPresets && type != PresetsFileTypeExportPresets))
        return;
    const bool user = type == PresetsFileTypeUserPresets;
    SavePanelRequest request;
    request.title = QStringLiteral("Export Presets");
    request.prompt = QStringLiteral("Export");
    request.suggestedName
        = user ? QStringLiteral("GlimmoraPresets") : QStringLiteral("GlimmoraExportPresets");
    request.allowedFileTypes = { user ? kUserPresetsExtension : kExportPresetsExtension };
    request.allowsOtherFileTypes = true;
    request.canCreateDirectories = true;
    const std::optional<QString> path = FilePanelPresenter::savePanel(request);
    if (!path)
        return;
    // The writers are called directly because writePresets would write to the store's own file
    // instead of the chosen one.
    if (user)
        UserPreset::writePresets(presets, *path);
    else
        ExportPreset::writePresets(presets, *path);
}

void PresetsManager::importExamplePresetsOfType(int type)
{
    // The examples join the presets in memory, whereas preparePresetsOfType uses them to fill a
    // missing file. Nothing reaches the presets files until they are next written.
    int code = PresetsFileReadInvalid;
    if (type == PresetsFileTypeExportPresets) {
        const std::optional<PresetsTree> items = readResourcePresets(
            QStringLiteral("PresetsExportExample"), kExportPresetsExtension, type, &code);
        if (items && code == PresetsFileReadSuccess)
            exportPresetsController()->addObjects(exportPresetsOf(*items));
    } else if (type == PresetsFileTypeUserPresets) {
        // Each call parses the resource afresh and appends the result without looking for
        // duplicates, so a second call adds the examples again.
        const std::optional<PresetsTree> items
            = readResourcePresets(QStringLiteral("PresetsUserExample"), kUserPresetsExtension, type, &code);
        if (items && code == PresetsFileReadSuccess)
            insertUserPresetItems(nullptr, m_userPresets.size(), *items);
    }
}
