// kxvaze-cli convert: a sound file of any common kind into the module's
// 8-bit mono WAV.
#include "CliEntryPoints.h"

#include "convert/ConvertCommand.h"

namespace kx::cli {

static_assert(kExitUsage == 1 && kExitBadArgument == 2, "RunConvertCommand's exit codes");

int RunConvert(const TCliArgs& args, TCliIO& io) {
    return RunConvertCommand({args.Args, args.Value("rate"), args.Has("normalize"), args.Value("dither"),
                              args.Value("fade-in"), args.Value("fade-out")},
                             io.Out, io.Err);
}

}  // namespace kx::cli
