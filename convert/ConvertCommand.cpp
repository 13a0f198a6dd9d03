#include "convert/ConvertCommand.h"

#include "convert/ConvertToModuleWav.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace kx {
namespace {

int Usage(std::ostream& err, const std::string& why) {
    err << "kxvaze-cli convert: " << why << "\n" << kConvertUsage << "\n";
    return 1;
}

bool EndsWithWav(const std::string& path) {
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".wav";
}

}  // namespace

int RunConvertCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    ConvertOptions options;
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (optionsEnded) {
            files.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
        } else if (a == "-h" || a == "--help") {
            out << kConvertUsage << "\n";
            return 0;
        } else if (a == "--normalize") {
            options.normalize = true;
        } else if (a == "--rate" || a.rfind("--rate=", 0) == 0) {
            std::string value;
            if (a == "--rate") {
                if (i + 1 >= args.size()) return Usage(err, "--rate needs a value");
                value = args[++i];
            } else {
                value = a.substr(7);
            }
            if (value == "15625") options.rate = 15625;
            else if (value == "7812") options.rate = 7812;
            else return Usage(err, "the rate must be 15625 or 7812, not \"" + value + "\"");
        } else if (a.size() > 1 && a[0] == '-') {
            return Usage(err, "unknown option " + a);
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 2) return Usage(err, "needs an INPUT and an OUTPUT file");
    // The import tells a WAV file by its extension; a WAV header under any
    // other name would be loaded as sample bytes.
    if (!EndsWithWav(files[1])) return Usage(err, "the OUTPUT file must end in .wav");

    const ConvertResult r = ConvertToModuleWav(files[0], files[1], options);
    if (!r.ok) {
        err << "kxvaze-cli convert: " << r.message << "\n";
        return 2;
    }
    out << ConvertSummary(files[0], files[1], r) << "\n";
    return 0;
}

}  // namespace kx
