#include "platform/foundation/FileResult.h"

#include <cstring>

FileResult FileResult::failedWithErrno(int error)
{
    char buffer[256];
    // The GNU form: it gives the text, in the buffer or a static string.
    const char* text = ::strerror_r(error, buffer, sizeof buffer);
    return { false, error, QString::fromLocal8Bit(text) };
}
