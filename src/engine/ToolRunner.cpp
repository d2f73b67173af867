#include "engine/ToolRunner.h"

#include <memory>

#include "engine/ChildProcess.h"
#include "engine/EngineError.h"
#include "engine/StopToken.h"
#include "engine/ToolPaths.h"

namespace ToolRunner {

ProcessResult run(const QString& program, const QStringList& arguments,
                  const std::function<void()>& tick, std::chrono::milliseconds tickInterval,
                  const QMap<QString, QString>& environment)
{
    auto process = std::make_shared<ChildProcess>(program, arguments);
    process->setTickInterval(tickInterval);
    process->setEnvironmentOverrides(environment);
    StopToken& token = StopToken::current();
    token.attach(process);
    const std::shared_ptr<void> detach(nullptr, [&](void*) { token.detach(process); });
    process->start();
    // A stop that arrived between attaching and starting reached no pid; repeat it now.
    if (token.stopped())
        process->terminate();
    const int status = process->waitForExit(tick);
    return ProcessResult{status, process->standardError()};
}

void runFFmpeg(const QStringList& arguments, const std::function<void()>& tick)
{
    const QStringList full = QStringList{QStringLiteral("-hide_banner"),
                                         QStringLiteral("-loglevel"), QStringLiteral("error")} +
                             arguments;
    const ProcessResult result = run(ToolPaths::ffmpeg(), full, tick);
    if (StopToken::current().stopped())
        throw EngineError::cancelled();
    if (result.exitStatus != 0) {
        const QStringList lines =
            QString::fromUtf8(result.standardError).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QString last;
        for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
            // A line holding only a carriage return or spaces carries nothing to show.
            if (!it->trimmed().isEmpty()) {
                last = it->trimmed();
                break;
            }
        }
        if (last.isEmpty())
            last = QStringLiteral("code ") + QString::number(result.exitStatus);
        throw EngineError::engine(QStringLiteral("FFmpeg failed: ") + last);
    }
}

} // namespace ToolRunner
