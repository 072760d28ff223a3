#pragma once

#include "documents/BatchImage.h"

#include <QtGlobal>

// The kinds of batch jobs, also the index of the batch processor's per-kind counters.
enum BatchOperationType : qint32 {
    BatchOperationProcess = 0,
    BatchOperationTransform = 1,
    BatchOperationLoad = 2,
};

// One queued job of the batch processor: what to do to which photo.
struct BatchOperation {
    qint32 operation = -1;
    qint32 transformation = 0;
    BatchImagePtr image;
    // The batch processor's reset generation the operation was accepted in;
    // finishes of an earlier generation are not counted.
    quint64 generation = 0;

    // Same kind, same photo (by identity) and same transformation; the
    // generation is bookkeeping and takes no part.
    bool operator==(const BatchOperation& other) const
    {
        return operation == other.operation && image == other.image && transformation == other.transformation;
    }
};
