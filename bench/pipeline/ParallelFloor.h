#pragma once

// What a batch of photos costs at the least on this machine: every photo decoded
// and encoded again at quality 90 by its own process (djpeg | cjpeg -quality 90),
// with one process per core running at once. The pipeline benchmarks divide their
// wall time by it. Also here: batches of any size made of the bench photos.
#include "support/BenchPhotos.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <atomic>
#include <chrono>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

// A batch of count photos for the benchmarks: the bench photos repeated in order,
// each copy a file of its own in folder (so that nothing can take two copies for
// one photo). The bench photos themselves when count is their number.
inline QStringList benchBatch(int count, const QString& folder)
{
    const QStringList& photos = benchPhotos();
    if (count == photos.size() || photos.isEmpty())
        return photos;
    QStringList batch;
    for (int i = 0; i < count; ++i) {
        const QString& source = photos.at(i % photos.size());
        const QString target = QStringLiteral("%1/%2-%3")
                                   .arg(folder)
                                   .arg(i, 3, 10, QChar('0'))
                                   .arg(QFileInfo(source).fileName());
        if (!QFile::exists(target))
            QFile::copy(source, target);
        batch << target;
    }
    return batch;
}

// Wall seconds of decoding and encoding every photo of the batch with
// djpeg | cjpeg -quality 90, one shell pipeline per photo, processes pipelines at
// once (one per core unless given). Writes the results into outputFolder. Sets
// failed when a pipeline did not succeed.
inline double parallelDecodeEncodeFloor(
    const QStringList& photos, const QString& outputFolder, bool& failed, int processes = 0)
{
    if (processes <= 0)
        processes = QThread::idealThreadCount();
    std::vector<std::string> sources, targets;
    for (int i = 0; i < photos.size(); ++i) {
        sources.push_back(photos.at(i).toStdString());
        targets.push_back(QStringLiteral("%1/%2.jpg").arg(outputFolder).arg(i).toStdString());
    }
    std::atomic<size_t> next { 0 };
    std::atomic<bool> anyFailed { false };
    // Each runner starts one pipeline at a time and waits for its own child only.
    auto runner = [&] {
        for (size_t i = next++; i < sources.size(); i = next++) {
            const char* argv[] = { "/bin/sh", "-c", "djpeg \"$1\" | cjpeg -quality 90 > \"$2\"", "sh",
                sources[i].c_str(), targets[i].c_str(), nullptr };
            pid_t pid = 0;
            int status = 0;
            if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0
                || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
                anyFailed = true;
        }
    };
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> runners;
    for (int p = 0; p < processes; ++p)
        runners.emplace_back(runner);
    for (auto& t : runners)
        t.join();
    failed = anyFailed;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
