// kxvaze-cli servo-from-sound IN OUT.srv: A1's servo curve made from the
// loudness of a sound, written as the servo companion file, as "Servo from
// sound…" on A1's pop-up menu makes it.
#include "CliEntryPoints.h"
#include "CliFiles.h"
#include "CliProgress.h"
#include "CliSession.h"

#include "app/ServoFromSoundDialog.h"
#include "files/FileNames.h"
#include "files/FileWrite.h"
#include "files/SampleFile.h"
#include "model/SampleDesc.h"
#include "model/SlotSound.h"

#include <charconv>
#include <cstring>
#include <ostream>

namespace kx::cli {

namespace {

template <class T>
bool ParseNumber(const std::string& text, T& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// Reads the options into s; false (and why on err) when one is no number.
bool ReadSettings(const TCliArgs& args, ServoFromSoundSettings& s, std::ostream& err) {
    const struct {
        const char* name;
        int* whole;
        double* real;
    } fields[] = {{"low", &s.LowPercent, nullptr},       {"high", &s.HighPercent, nullptr},
                  {"span", nullptr, &s.SpanDb},          {"threshold", nullptr, &s.ThresholdDb},
                  {"attack", nullptr, &s.AttackMs},      {"release", nullptr, &s.ReleaseMs},
                  {"lead", nullptr, &s.LagMs},           {"lag", nullptr, &s.LagMs}};
    for (const auto& f : fields) {
        const auto v = args.Value(f.name);
        if (!v) continue;
        if (f.whole ? !ParseNumber(*v, *f.whole) : !ParseNumber(*v, *f.real)) {
            err << "servo-from-sound: bad --" << f.name << " \"" << *v << "\"\n";
            return false;
        }
    }
    if (const auto v = args.Value("band")) {
        const auto dash = v->find('-');
        if (dash == std::string::npos || !ParseNumber(v->substr(0, dash), s.BandLowHz) ||
            !ParseNumber(v->substr(dash + 1), s.BandHighHz)) {
            err << "servo-from-sound: --band takes LO-HI in Hz (\"500-1500\"), not \"" << *v << "\"\n";
            return false;
        }
    }
    s.HissGate = args.Has("hiss-gate");
    s.Invert = args.Has("invert");
    if (const std::string problem = ServoFromSoundProblem(s); !problem.empty()) {
        err << "servo-from-sound: " << problem << "\n";
        return false;
    }
    return true;
}

}  // namespace

int RunServoFromSound(const TCliArgs& args, TCliIO& io) {
    const std::string& input = args.Args[0];
    const std::string output = CommandOutputName(args.Args[1], ".srv", false);
    ServoFromSoundSettings settings;
    if (!ReadSettings(args, settings, io.Err)) return kExitBadArgument;
    const std::string ext = LowerAscii(FileExtension(input));
    if (ext != ".kxp" && ext != ".kxs" && ext != ".wav") {
        io.Err << "servo-from-sound: " << input << ": give a project (.KXP), a sample (.KXS) or a module WAV\n";
        return kExitBadArgument;
    }
    if (auto problem = ReadProblem(input)) {
        io.Err << "servo-from-sound: " << *problem << "\n";
        return kExitBadArgument;
    }
    if (auto problem = WriteProblem(output)) {
        io.Err << "servo-from-sound: " << *problem << "\n";
        return kExitBadArgument;
    }

    // Loaded into A1 through the window's own commands: a project as
    // "Load Project", a sample as "Load sample", a WAV as "Load phase1".
    TCliSession session;
    TMainForm& f = *session.Form;
    // Nothing is sent, so the room the phase import keeps beside the slots
    // (768 bytes) does not apply: a WAV may be as long as A1 of a project
    // may be, its image all of the memory but its last byte.
    if (LoadAsOf(input) == TLoadAs::Sound) {
        f.ModuleMemoryKnown = true;
        f.ModuleMemorySize = kMaxModuleMemory - 1 + 768;
    }
    if (auto e = session.Load(LoadAsOf(input), input, 1)) {
        io.Err << WithSystemReason(*e) << "\n" << "servo-from-sound: cannot load " << input << "\n";
        return kExitBadArgument;
    }
    if (SlotSoundOf(f.Slots[1].Header, f.SlotData[1]).Empty()) {
        io.Err << "servo-from-sound: " << input << ": A1 holds no sound\n";
        return kExitBadArgument;
    }

    if (const std::string problem = ServoFromSoundProblem(settings, SlotSoundOf(f.Slots[1].Header, f.SlotData[1]).Rate);
        !problem.empty()) {
        io.Err << "servo-from-sound: " << problem << "\n";
        return kExitBadArgument;
    }
    const std::vector<std::uint8_t> curve = ServoCurveFromSound(f, settings);
    const WriteResult w = WriteWholeFile(output, SampleCompanionContent(1, curve, f.Slots[1].Header.TotalLen));
    if (w.Error != 0) {
        io.Err << "servo-from-sound: cannot write " << output << ": " << w.Reason << "\n";
        return kExitBadArgument;
    }
    const std::int64_t pages = (std::int64_t(f.Slots[1].Header.TotalLen) + 255) / 256;
    io.Out << "A1 -> " << output << " (" << curve.size() << " servo positions, " << pages
           << " of them under the sound)\n";
    return kExitOk;
}

}  // namespace kx::cli
