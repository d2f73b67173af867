#pragma once

#include <chrono>
#include <functional>

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// What a finished child process left behind.
struct ProcessResult {
    int exitStatus = 0;
    QByteArray standardError;
};

// Runs the external programs of the operation on the calling thread (see StopToken): each
// program is attached to the thread's current token, so a stop of that operation ends it.
// Blocking: worker threads only.
namespace ToolRunner {

// Runs a program to completion and returns its status and standard error. tick, when given,
// runs every tickInterval while it works. A start failure is thrown unchanged.
ProcessResult run(const QString& program, const QStringList& arguments,
                  const std::function<void()>& tick = {},
                  std::chrono::milliseconds tickInterval = std::chrono::milliseconds(400),
                  const QMap<QString, QString>& environment = {});

// Runs the installed ffmpeg with "-hide_banner -loglevel error" and the given arguments.
// Throws the cancelled error after a stop, "FFmpeg failed: …" (its last message line) for a
// non-zero status.
void runFFmpeg(const QStringList& arguments, const std::function<void()>& tick = {});

} // namespace ToolRunner
