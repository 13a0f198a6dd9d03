#include "convert/ConvertCommand.h"

#include "convert/ConvertToModuleWav.h"
#include "convert/TimeText.h"
#include "files/FileWrite.h"
#include "model/SampleDesc.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <tuple>
#include <vector>

namespace kx {
namespace {

// Code 1 is for the wrong number of files; bad values go through BadValue and give 2.
int Usage(std::ostream& err, const std::string& why) {
    err << "convert: " << why << "\n" << kConvertUsage << "\n";
    return 1;
}

// A value the command cannot take is a bad argument, as in every command.
int BadValue(std::ostream& err, const std::string& why) {
    err << "convert: " << why << "\n" << kConvertUsage << "\n";
    return 2;
}

}  // namespace

int RunConvertCommand(const ConvertRequest& request, std::ostream& out, std::ostream& err) {
    ConvertOptions options;
    options.normalize = request.Normalize;
    if (request.Rate) {
        const std::string& value = *request.Rate;
        if (value == "15625") options.rate = 15625;
        else if (value == "7812") options.rate = 7812;
        else return BadValue(err, "the rate must be 15625 or 7812, not \"" + value + "\"");
    }
    if (request.Dither) {
        const auto kind = ParseDither(*request.Dither);
        if (!kind) return BadValue(err, "the dither must be none, tpdf or shaped, not \"" + *request.Dither + "\"");
        options.dither = *kind;
    }
    for (const auto& [word, name, ms] : {std::tuple{&request.FadeIn, "--fade-in", &options.fadeInMs},
                                         std::tuple{&request.FadeOut, "--fade-out", &options.fadeOutMs}}) {
        if (!*word) continue;
        const auto value = ParseMilliseconds(**word);
        if (!value) return BadValue(err, std::string(name) + " takes milliseconds (0 to 3600000), not \"" + **word + "\"");
        *ms = *value;
    }
    std::vector<std::string> files = request.Files;
    if (files.size() != 2) return Usage(err, "needs an INPUT and an OUTPUT file");
    files[1] = CommandOutputName(files[1], ".wav", true);
    const bool toStdout = files[1] == kStandardStream;
    // Found out before the input is read and converted.
    if (const WriteCheck check = toStdout ? WriteCheck{} : CheckWrite(files[1]); !check.Ok()) {
        err << "convert: cannot write " << files[1] << ": " << WriteRefusal(check) << "\n";
        return 2;
    }

    // No module holds more; a sound of hours (or an endless pipe) is
    // refused when it gets there instead of filling memory.
    options.maxFrames = kMaxModuleMemory;
    const ConvertResult r = ConvertToModuleWav(files[0], files[1], options);
    if (r.tooLong) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f", double(kMaxModuleMemory) / options.rate);
        err << "convert: " << files[0] << ": longer than any module can hold: it gives more than "
            << kMaxModuleMemory << " bytes (" << seconds << " s) at " << options.rate
            << " Hz; cut it shorter first\n";
        return 2;
    }
    if (!r.ok) {
        err << "convert: " << r.message << "\n";
        return 2;
    }
    // The standard output holds the sound then: the summary goes beside it.
    (toStdout ? err : out) << ConvertSummary(files[0], files[1], r) << "\n";
    return 0;
}

}  // namespace kx
