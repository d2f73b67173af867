#pragma once

#include <QString>

#include "engine/AIQuality.h"

// The model, output scale and tile size chosen for one AI pass.
struct ModelChoice {
    QString model;
    int scale = 4;
    int tile = 0;
    bool operator==(const ModelChoice&) const = default;

    // Model, scale and tile for a video or preview pass: the Fast model runs at the smallest
    // scale (2 to 4) that reaches the target height, the others at 4; the tile follows the
    // machine's memory.
    static ModelChoice forPass(AIQuality quality, qint64 targetHeight, qint64 sourceHeight);
};
