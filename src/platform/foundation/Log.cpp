/*
 * Writes messages to standard error, building the whole line first and holding a lock while
 * writing, so lines from different threads do not mix.
 */
#include "platform/foundation/Log.h"

#include <cstdio>
#include <mutex>

void Log::line(const QString& text)
{
    static std::mutex mutex;
    const QByteArray bytes = text.toUtf8() + '\n';
    std::lock_guard lock(mutex);
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}
