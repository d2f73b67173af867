#include "engine/ToolPaths.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace ToolPaths {

QString toolsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Korvane");
}

QString ffmpeg()
{
    return toolsFolder() + QStringLiteral("/ffmpeg");
}

QString realesrganBinary()
{
    return toolsFolder() + QStringLiteral("/realesrgan/realesrgan-ncnn-vulkan");
}

QString realesrganModels()
{
    return toolsFolder() + QStringLiteral("/realesrgan/models");
}

bool toolsInstalled()
{
    const QFileInfo ffmpegFile(ffmpeg());
    const QFileInfo engineFile(realesrganBinary());
    return ffmpegFile.exists() && !ffmpegFile.isDir() && engineFile.exists() && !engineFile.isDir();
}

} // namespace ToolPaths
