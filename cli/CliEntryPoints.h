// The entry points of the commands, one file each (Cli<Name>.cpp). Add a
// command: declare it here, define it in its own file, list it in
// CliCommandTable.cpp.
#pragma once

#include "CliCommandTypes.h"

namespace kx::cli {

int RunPorts(const TCliArgs& args, TCliIO& io);
int RunIdentify(const TCliArgs& args, TCliIO& io);
int RunConvert(const TCliArgs& args, TCliIO& io);
int RunDownload(const TCliArgs& args, TCliIO& io);
int RunUpload(const TCliArgs& args, TCliIO& io);
int RunPlay(const TCliArgs& args, TCliIO& io);
int RunRender(const TCliArgs& args, TCliIO& io);
int RunSplit(const TCliArgs& args, TCliIO& io);
int RunServoFromSound(const TCliArgs& args, TCliIO& io);

}  // namespace kx::cli
