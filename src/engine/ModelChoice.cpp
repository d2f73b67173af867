#include "engine/ModelChoice.h"

#include <algorithm>
#include <cmath>

#include "engine/SystemFacts.h"

ModelChoice ModelChoice::forPass(AIQuality quality, qint64 targetHeight, qint64 sourceHeight)
{
    ModelChoice choice;
    choice.model = AIQualities::modelName(quality);
    if (quality == AIQuality::Fast) {
        const double divisor = sourceHeight > 1 ? double(sourceHeight) : 1.0;
        const double wanted = std::ceil(double(targetHeight) / divisor);
        choice.scale = int(std::clamp(wanted, 2.0, 4.0));
    } else {
        choice.scale = 4;
    }
    const double gib = double(SystemFacts::physicalMemoryBytes()) / double(1ULL << 30);
    if (gib <= 9.0)
        choice.tile = 256;
    else if (gib <= 17.0)
        choice.tile = 512;
    else
        choice.tile = 0;
    return choice;
}
