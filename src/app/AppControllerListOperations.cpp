#include "app/AppController.h"

// The photo list operations come with their own work; until then the browser's
// Delete key and internal drags reach these and change nothing.

void AppController::removeSelectedImages(QObject* sender)
{
    Q_UNUSED(sender);
}

void AppController::moveIndexes(const QList<qint64>& indexes, qint64 toIndex)
{
    Q_UNUSED(indexes);
    Q_UNUSED(toIndex);
}

void AppController::copyIndexes(const QList<qint64>& indexes, qint64 toIndex)
{
    Q_UNUSED(indexes);
    Q_UNUSED(toIndex);
}
