#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include <QImage>
#include <QString>

#include "engine/EngineError.h"
#include "engine/ModelChoice.h"
#include "engine/UpscaleOptions.h"

class QObject;
class StopToken;

// The AI runs over pictures and frame folders, the first-frame preview and the free-space
// figure the video pipeline plans with (see VideoPipeline for whole videos, ToolRunner for the
// other programs, ToolPaths for where they are).
//
// Threading: the blocking operations (run*, previewFrame) are called on worker threads, never on
// the main thread. Each operation (a queued job, a preview) runs under its own StopToken, made
// current on its thread: the programs it starts are attached to that token, and a stop of one
// operation reaches only its own programs.
class UpscaleCore final {
public:
    static UpscaleCore& shared();

    // Remaining-time text: "42s", "3m 5s", or "Calculating ETA…" for NaN, infinity or negatives.
    static QString fmt(double seconds);

    // Bytes available to this user on the volume of the work folder; nullopt when unknown.
    std::optional<qint64> freeDiskBytes() const;
    // Tests substitute the figure; an empty function restores the real query.
    void setFreeDiskBytesProvider(std::function<std::optional<qint64>()> provider);

    // One Real-ESRGAN run over a single picture. Leaves no output behind when it fails.
    void runRealESRGANImage(const QString& input, const QString& output, const QString& model,
                            int scale, const QString& format);
    // One Real-ESRGAN run over a folder of PNG frames; tick runs every 0.4 s while it works.
    // Fails unless every input frame has its output frame.
    void runRealESRGANFolder(const QString& inFolder, const QString& outFolder,
                             const ModelChoice& choice, const std::function<void()>& tick = {});

    // Shrinks a picture so its longer side is at most maxDim; smaller pictures come back unchanged.
    static QImage downsized(const QImage& picture, int maxDim);

    // Video: first-frame preview.
    struct PreviewImages {
        QImage source;   // the first frame as decoded
        QImage upscaled; // the same frame after the AI pass, at the model's scale
    };
    // What an asynchronous preview ended with: the images, or the error.
    struct PreviewResult {
        PreviewImages images;
        std::optional<EngineError> error;
    };
    // The first frame before and after the AI pass, each at most 2200 pixels on its longer side.
    // Blocking; runs on the preview worker thread.
    PreviewImages previewFrame(const QString& input, const UpscaleOptions& options);
    // Queues previewFrame on the preview worker thread (previews run one at a time, in the order
    // requested) and calls done on the main thread with its outcome. Called on the main thread;
    // done is dropped if receiver (when given) is destroyed first. The returned token stops this
    // preview and nothing else.
    std::shared_ptr<StopToken> previewImages(const QString& input, const UpscaleOptions& options,
                                             QObject* receiver,
                                             std::function<void(const PreviewResult&)> done);

private:
    UpscaleCore() = default;

    mutable std::mutex m_providerMutex;
    std::function<std::optional<qint64>()> m_freeDiskProvider;
};
