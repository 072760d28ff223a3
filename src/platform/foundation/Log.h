#pragma once

#include <QString>

// One-line messages on the standard error stream ("ERROR: ...", "WARNING: ...");
// the text is written as given, followed by a line end, and flushed.
class Log {
public:
    static void line(const QString& text);
};
