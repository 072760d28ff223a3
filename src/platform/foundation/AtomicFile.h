#pragma once

#include "platform/foundation/FileResult.h"

#include <QByteArray>
#include <QString>

// Whole-file writes that either replace the file completely or leave the old
// one untouched (written to a temporary file in the same directory, then renamed).
class AtomicFile {
public:
    // Fails with the system's reason (a missing folder, no permission, a name
    // the file system refuses, a full disk...).
    static FileResult write(const QString& path, const QByteArray& data);
};
