#pragma once

#include <QString>
#include <QtGlobal>

// The kinds of long-running work the status line names; the value is stored
// as a plain 32-bit integer.
enum StatusOperation : qint32 {
    StatusOperationNone = 0,
    StatusOperationCounting = 1,
    StatusOperationImporting = 2,
    StatusOperationProcessing = 3,
    StatusOperationTransforming = 4,
    StatusOperationSaving = 5,
};

// The text the status line shows for an operation ("No images" for unknown values).
QString statusOperationText(qint32 operation);
