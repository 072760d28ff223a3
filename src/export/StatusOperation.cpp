/*
 * Gives each operation a phrase without closing dots, because the status line may join several
 * with " & " and adds the dots once at the end.
 */
#include "export/StatusOperation.h"

QString statusOperationText(qint32 operation)
{
    switch (operation) {
    case StatusOperationCounting:
        return QStringLiteral("Counting images to import");
    case StatusOperationImporting:
        return QStringLiteral("Importing images");
    case StatusOperationProcessing:
        return QStringLiteral("Processing images");
    case StatusOperationTransforming:
        return QStringLiteral("Transforming images");
    case StatusOperationSaving:
        return QStringLiteral("Saving images");
    // StatusOperationNone also ends up here.
    default:
        return QStringLiteral("No images");
    }
}
