/*
 * Collects the photos that one edit changes, with the settings they had before, and registers them
 * as undo operations at the end. The constructor fixes the photos, and each list's befores and
 * updated flags run parallel to them by index. Updates set flags in the newest list; finish() then
 * ends any gesture, locks the run and hands over the flagged photos list by list.
 */
#include "panels/BatchRun.h"

BatchRun::BatchRun(const QList<ImageObjectPtr>& photos, UndoManager* undoManager, Rule rule)
    : m_undoManager(undoManager)
    , m_rule(rule)
{
    for (const ImageObjectPtr& photo : photos) {
        // A photo given twice is kept once, so one index leads to its flag and its earlier
        // settings.
        if (!photo || m_photos.contains(photo))
            continue;
        m_photos.append(photo);
        if (rule == Rule::Focus)
            break;
    }
    startList();
}

BatchRun::~BatchRun()
{
    endGesture();
}

void BatchRun::startList()
{
    List next;
    for (const ImageObjectPtr& photo : m_photos) {
        next.befores.append(UndoManager::snapshot(*photo));
        next.updated.append(false);
    }
    m_lists.append(std::move(next));
}

void BatchRun::list(const ImageObjectPtr& photo, const QString& name)
{
    const qsizetype i = m_photos.indexOf(photo);
    if (i < 0 || m_finished)
        return;
    m_lists.last().updated[i] = true;
    // An empty name keeps the one set before.
    if (!name.isEmpty())
        m_name = name;
}

void BatchRun::updatePhoto(const ImageObjectPtr& photo, bool refreshAuto, const QString& name)
{
    // Checked before the update, because list() would only skip the flag and a photo outside the
    // run would already have been updated.
    if (!photo || m_finished || !m_photos.contains(photo))
        return;
    photo->updateImageFromSettingsRefreshingAuto(refreshAuto);
    list(photo, name);
}

void BatchRun::notePhotoUpdated(const ImageObjectPtr& photo, const QString& name)
{
    list(photo, name);
}

void BatchRun::setName(const QString& name)
{
    m_name = name;
}

QList<ImageObjectPtr> BatchRun::updatedPhotos(int listIndex) const
{
    QList<ImageObjectPtr> result;
    if (listIndex < 0 || listIndex >= m_lists.size())
        return result;
    for (qsizetype i = 0; i < m_photos.size(); ++i) {
        if (m_lists[listIndex].updated[i])
            result.append(m_photos[i]);
    }
    return result;
}

void BatchRun::beginSecondList()
{
    if (m_finished || m_lists.size() > 1)
        return;
    startList();
}

void BatchRun::beginGesture()
{
    if (m_inGesture || m_finished)
        return;
    m_inGesture = true;
    for (const ImageObjectPtr& photo : m_photos)
        photo->beginSettingsGesture();
}

void BatchRun::endGesture()
{
    if (!m_inGesture)
        return;
    m_inGesture = false;
    for (const ImageObjectPtr& photo : m_photos)
        photo->endSettingsGesture();
}

// The focus update has to come first: updatePhoto() ignores calls once m_finished is set, and the
// update belongs inside a gesture that is still open.
void BatchRun::finish(bool refreshAutoIfNotUpdated)
{
    if (m_finished)
        return;
    // Focus rule: history entries and steps stay one to one, changed values or not.
    if (m_rule == Rule::Focus && !m_photos.isEmpty() && !m_lists.first().updated.first())
        updatePhoto(m_photos.first(), refreshAutoIfNotUpdated);
    endGesture();
    m_finished = true;
    // The guarded pointer is null once the undo manager is destroyed; the run then ends without a
    // step.
    if (!m_undoManager)
        return;
    for (const List& l : m_lists) {
        QList<ImageObjectPtr> photos;
        QList<SettingsSnapshot> befores;
        for (qsizetype i = 0; i < m_photos.size(); ++i) {
            if (l.updated[i]) {
                photos.append(m_photos[i]);
                befores.append(l.befores[i]);
            }
        }
        if (!photos.isEmpty())
            m_undoManager->registerOperation(m_name, photos, befores);
    }
}
