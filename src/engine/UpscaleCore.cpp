#include "engine/UpscaleCore.h"

#include <algorithm>
#include <cmath>

#include <QStorageInfo>

#include "engine/WorkFolder.h"

UpscaleCore& UpscaleCore::shared()
{
    // Created on first use and deliberately never destroyed: worker threads may still hold it
    // while the process exits.
    static UpscaleCore* instance = new UpscaleCore();
    return *instance;
}

QString UpscaleCore::fmt(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        return QStringLiteral("Calculating ETA…");
    const qint64 whole = qint64(seconds);
    if (whole < 60)
        return QString::number(whole) + QLatin1Char('s');
    return QString::number(whole / 60) + QStringLiteral("m ") + QString::number(whole % 60) +
           QLatin1Char('s');
}

std::optional<qint64> UpscaleCore::freeDiskBytes() const
{
    {
        std::lock_guard lock(m_providerMutex);
        if (m_freeDiskProvider)
            return m_freeDiskProvider();
    }
    const QStorageInfo storage(WorkFolder::root());
    if (!storage.isValid())
        return std::nullopt;
    const qint64 available = storage.bytesAvailable();
    if (available < 0)
        return std::nullopt;
    return available;
}

void UpscaleCore::setFreeDiskBytesProvider(std::function<std::optional<qint64>()> provider)
{
    std::lock_guard lock(m_providerMutex);
    m_freeDiskProvider = std::move(provider);
}

QImage UpscaleCore::downsized(const QImage& picture, int maxDim)
{
    if (picture.isNull())
        return picture;
    const int longest = std::max(picture.width(), picture.height());
    if (longest == 0 || maxDim >= longest)
        return picture;
    const double factor = double(maxDim) / double(longest);
    const int width = int(factor * picture.width());
    const int height = int(factor * picture.height());
    if (width < 1 || height < 1)
        return picture;
    const QImage converted = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage result =
        converted.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return result.isNull() ? picture : result;
}
