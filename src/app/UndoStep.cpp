#include "app/UndoStep.h"

#include "export/BatchProcessor.h"

UndoStep::UndoStep(const QString& name, QList<UndoPhotoChange> changes, quint64 eventSerial)
    : m_changes(std::move(changes))
    , m_eventSerial(eventSerial)
{
    setText(name);
}

void UndoStep::undo()
{
    // Backwards, so a photo changed twice in one step ends in its first before.
    for (qsizetype i = m_changes.size() - 1; i >= 0; --i)
        restore(m_changes[i].photo, m_changes[i].before);
    m_applied = false;
}

void UndoStep::redo()
{
    if (m_applied)
        return;
    for (const UndoPhotoChange& change : m_changes)
        restore(change.photo, change.after);
    m_applied = true;
}

bool UndoStep::mergeWith(const QUndoCommand* other)
{
    const auto* step = dynamic_cast<const UndoStep*>(other);
    if (!step || step->m_eventSerial != m_eventSerial)
        return false;
    m_changes.append(step->m_changes);
    setText(step->text());
    return true;
}

QList<ImageObjectPtr> UndoStep::photos() const
{
    QList<ImageObjectPtr> list;
    for (const UndoPhotoChange& change : m_changes) {
        if (!list.contains(change.photo))
            list.append(change.photo);
    }
    return list;
}

void UndoStep::restore(const ImageObjectPtr& photo, const UndoPhotoState& state)
{
    if (!photo)
        return;
    if (state.settings)
        photo->restoreSettings(*state.settings);
    // Through the batch processor, as the turn itself went: it waits for the
    // original and keeps the photo's turns in order.
    for (const int32_t transformation : state.transformations)
        BatchProcessor::sharedBatchProcessor()->transformImages({ photo }, transformation);
}

int32_t UndoStep::inverseTransformation(int32_t transformation)
{
    switch (transformation) {
    case ImageObject::ImageTransformationRotateClockwise:
        return ImageObject::ImageTransformationRotateCounterClockwise;
    case ImageObject::ImageTransformationRotateCounterClockwise:
        return ImageObject::ImageTransformationRotateClockwise;
    default:
        // A half turn and the mirrors are their own inverse.
        return transformation;
    }
}
