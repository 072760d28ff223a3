#pragma once

#include <QString>

// What a change on the file system came to: done, or failed with the system's
// reason (the errno value where the failing call gave one, and its text), so
// that a log line or an alert can say what happened.
struct FileResult {
    bool ok = false;
    int error = 0;
    QString reason;

    explicit operator bool() const { return ok; }

    static FileResult done() { return { true, 0, {} }; }
    // The text of an errno value.
    static FileResult failedWithErrno(int error);
    static FileResult failed(const QString& reason) { return { false, 0, reason }; }
};
