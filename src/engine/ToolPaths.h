#pragma once

#include <QString>

// Where the installed tools live: ffmpeg, the Real-ESRGAN engine and its models, under the
// per-user data folder. Recomputed on every call, so a changed XDG_DATA_HOME is followed.
namespace ToolPaths {

QString toolsFolder();
QString ffmpeg();
QString realesrganBinary();
QString realesrganModels();
// True when both programs are there (files, not folders).
bool toolsInstalled();

} // namespace ToolPaths
