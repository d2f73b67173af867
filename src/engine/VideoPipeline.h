#pragma once

#include <functional>

#include <QString>

#include "engine/UpscaleOptions.h"

struct JobManifest;
class UpscaleCore;
class WorkFolder;

// A whole video upscaled segment by segment: the checks, the plan, every segment's frames
// through the AI and the encoder, then the segments joined with the source's sound.
namespace VideoPipeline {

// Fraction done (0 to 1), status text, remaining-time text (empty when there is none).
using ProgressCallback =
    std::function<void(double fraction, const QString& status, const QString& eta)>;

// Seconds spent in each phase of one run (read by the benchmark driver).
struct PhaseTimes {
    double extraction = 0;
    double ai = 0;
    double encoding = 0;
    double joiningAndSound = 0;
};

// Upscales a whole video and returns the finished MP4, which the caller moves away. Blocking;
// called on a job's worker; core gives the AI runs and the free-space figure.
// Without a journal the result is "ai-<UUID>.mp4" in the work folder and everything else is
// removed when it ends. With a journal the run is resumable: it works in jobFolder (the job's
// work folder, held by the caller), keeping there a record of the plan and of every finished
// segment, and a later run of the same job continues from the first unfinished segment. The
// folder is kept when the run was stopped to be resumed later, when it failed after finishing
// segments (the error says workKept), and when it succeeded: the result is then "result.mp4" in
// the folder, on the record, until the caller has put it in place and removes the folder.
QString run(UpscaleCore& core, const QString& input, const UpscaleOptions& options,
            const ProgressCallback& progress, PhaseTimes* times = nullptr,
            const JobManifest* journal = nullptr, WorkFolder* jobFolder = nullptr);

} // namespace VideoPipeline
