#pragma once

#include <QByteArray>
#include <QString>

// Whole-file writes that either replace the file completely or leave the old
// one untouched (written to a temporary file in the same directory, then renamed).
class AtomicFile {
public:
    static bool write(const QString& path, const QByteArray& data);
};
