// kxvaze-cli split IN OUT.KXS: a sound cut into start, loop and end with
// seamless seams, written as a "3 phases loop" sample.
#include "CliEntryPoints.h"
#include "CliFiles.h"

#include "convert/ConvertToModuleWav.h"
#include "files/ImportBudget.h"
#include "convert/Fade.h"
#include "convert/LoopSample.h"
#include "convert/LoopSplit.h"
#include "convert/ModuleWav.h"
#include "convert/TimeText.h"
#include "files/FileNames.h"
#include "files/FileWrite.h"
#include "files/PhaseSplice.h"
#include "files/SampleFile.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <ostream>

namespace kx::cli {

namespace {

// The module memory the window assumes until a module tells its own: a
// sample made here fits into an otherwise empty module of that size.
constexpr std::int64_t kStartMemorySize = 1048576;
// Phase marks and end byte of a three-phase image.
constexpr std::int64_t kThreePhaseMarks = 3;

// Returning the exit code lets each check in RunSplit report and leave in one statement.
int Bad(TCliIO& io, const std::string& why) {
    io.Err << "split: " << why << "\n";
    return kExitBadArgument;
}

}  // namespace

// The options are checked first, then the two paths, and only then is the sound read, so a typing
// mistake costs no conversion. Both operands are taken without a check: the caller must have made
// sure there are two.
int RunSplit(const TCliArgs& args, TCliIO& io) {
    const std::string& input = args.Args[0];
    const std::string output = CommandOutputName(args.Args[1], ".KXS", false);

    ConvertOptions read;
    // The text must match exactly; without the option the rate stays at the default of
    // ConvertOptions.
    if (auto v = args.Value("rate")) {
        if (*v == "15625") read.rate = kRate16k;
        else if (*v == "7812") read.rate = kRate8k;
        else return Bad(io, "the rate must be 15625 or 7812, not \"" + *v + "\"");
    }
    read.normalize = args.Has("normalize");
    // The rate must be settled before any time is parsed, because milliseconds become samples by
    // it: 200 ms are 3125 samples at 15625 Hz.
    const int rate = read.rate;

    SplitSettings settings;
    settings.Rate = rate;
    if (auto v = args.Value("dither")) {
        const auto kind = ParseDither(*v);
        if (!kind) return Bad(io, "the dither must be none, tpdf or shaped, not \"" + *v + "\"");
        settings.Dither = *kind;
    }
    // An absent option counts as success and leaves the default in samples untouched. On false the
    // message is already written, so the caller returns the exit code without calling Bad.
    const auto timeOption = [&](const char* name, std::size_t& samples) -> bool {
        const auto v = args.Value(name);
        if (!v) return true;
        const auto t = ParseTimeAt(*v, rate);
        if (!t) {
            io.Err << "split: --" << name << " takes milliseconds (\"20\", \"20ms\") or samples (\"312smp\"), not \""
                   << *v << "\"\n";
            return false;
        }
        samples = *t;
        return true;
    };
    // The first time that fails ends the chain, so one message is shown even if several are wrong.
    if (!timeOption("crossfade", settings.Crossfade) || !timeOption("fade-in", settings.FadeIn) ||
        !timeOption("fade-out", settings.FadeOut))
        return kExitBadArgument;
    if (auto v = args.Value("loop")) {
        const auto colon = v->find(':');
        std::optional<std::size_t> start, end;
        // Without a colon both borders stay empty and end in the same message as an unreadable
        // time. Each half is parsed on its own, so units may be mixed, as in "200:12500smp".
        if (colon != std::string::npos) {
            start = ParseTimeAt(v->substr(0, colon), rate);
            end = ParseTimeAt(v->substr(colon + 1), rate);
        }
        if (!start || !end)
            return Bad(io, "--loop takes START:END in milliseconds or samples (\"200:800\", \"3125smp:12500smp\"), "
                           "not \"" + *v + "\"");
        // Both borders are in samples by now, so mixed units compare correctly: at 15625 Hz
        // "200:3125smp" is an empty loop and is refused.
        if (*end <= *start) return Bad(io, "--loop: the end must lie after the start");
        settings.Loop = LoopBorders{*start, *end};
    }
    // --auto: the borders (given, or the middle three fifths) move to the
    // best seam nearby. Without borders and without it, the whole sustain
    // is searched, as the dialog's Find loop points does.
    settings.Find = args.Has("auto");
    // Needs Loop and Find to be final; the check of --candidates and the default of the ramp below
    // both depend on it.
    settings.Sustain = !settings.Loop && !settings.Find;
    settings.SearchRange = MsToSamples(kLoopSearchMs, rate);
    if (auto v = args.Value("candidates")) {
        std::size_t n = 0;
        const auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
        // from_chars stops at the first character that is no digit, so the end is compared too:
        // "5x" would otherwise pass as 5. An empty text or a number too large for n sets ec.
        if (ec != std::errc() || end != v->data() + v->size() || n < 1 || n > 100)
            return Bad(io, "--candidates takes a count from 1 to 100, not \"" + *v + "\"");
        if (!settings.Sustain)
            return Bad(io, "--candidates ranks the loops of the whole sound: leave out --loop and --auto");
        settings.Candidates = n;
    }
    // --loop and --auto keep the sound's gain unless a ramp is asked for.
    settings.Ramp = settings.Sustain ? DecayRamp::Auto : DecayRamp::Off;
    // A given value replaces the default in each mode, so --loop with "auto" gets Auto instead of
    // Off.
    if (auto v = args.Value("decay-ramp")) {
        if (*v == "auto") settings.Ramp = DecayRamp::Auto;
        else if (*v == "on") settings.Ramp = DecayRamp::On;
        else if (*v == "off") settings.Ramp = DecayRamp::Off;
        else return Bad(io, "--decay-ramp takes auto, on or off, not \"" + *v + "\"");
    }

    // Standard input has no path to probe, so only a named file is tested ahead of reading.
    if (auto problem = input == kStandardStream ? std::nullopt : ReadProblem(input)) return Bad(io, *problem);
    if (auto problem = WriteProblem(output)) return Bad(io, *problem);

    // The marks need room beside the sound: a room of 1000 bytes leaves 997 frames. The lower
    // bound of 0 keeps the limit from turning negative.
    read.maxFrames = std::max<std::int64_t>(ImportBudgetRoom(0, 0, kStartMemorySize) - kThreePhaseMarks, 0);
    std::vector<float> sound;
    const ConvertResult r = ReadSoundAtRate(input, read, sound);
    // Asked before ok, so that a sound over the limit gets a message with the limit and the rate
    // in it.
    if (r.tooLong)
        return Bad(io, input + ": longer than the " + std::to_string(read.maxFrames) +
                           " bytes that fit into the module's memory at " + std::to_string(rate) + " Hz");
    if (!r.ok) return Bad(io, r.message);

    const SplitResult split = SplitIntoPhases(sound, settings);
    if (!split.Ok()) return Bad(io, input + ": " + split.Error);
    const SplicedSlot slot = ThreePhaseLoopSlot(split.Phases, rate);
    // The limit above counted the frames read; this one tests TotalLen of the finished slot, after
    // splitting and splicing.
    if (ImportBudgetExceeded(0, 0, std::uint64_t(slot.Header.TotalLen), kStartMemorySize))
        return Bad(io, input + ": does not fit into the module's memory");

    // The encoded sample is written only after every check has passed, so a sound that cannot be
    // split never replaces an existing sample.
    const WriteResult w = WriteWholeFile(output, EncodeSampleFile(slot.Header, slot.Image));
    if (w.Error != 0) return Bad(io, "cannot write " + output + ": " + w.Reason);
    io.Out << input << " -> " << output << ": " << SplitSummary(split, rate) << "; phases "
           << split.Phases[0].size() << " + " << split.Phases[1].size() << " + " << split.Phases[2].size()
           << " bytes at " << rate << " Hz\n";
    // A single loop is already told by the summary. The list follows what the search returned,
    // which may differ from the count asked for.
    if (settings.Candidates > 1) {
        for (std::size_t i = 0; i < split.Candidates.size(); ++i) {
            const LoopCandidate& c = split.Candidates[i];
            char line[200];
            // Multiplying by 1000.0 makes the division a floating one, so fractions of a
            // millisecond survive: sample 3125 at 15625 Hz prints as 200.0.
            std::snprintf(line, sizeof line,
                          "candidate %zu: loop %zu..%zu (%.1f..%.1f ms), score %.4f, correlation %.4f, "
                          "spectrum %.2f dB, level step %+.2f dB\n",
                          i + 1, c.Borders.Start, c.Borders.End, c.Borders.Start * 1000.0 / rate,
                          c.Borders.End * 1000.0 / rate, c.Score, c.Correlation, c.SpectrumDb, c.LevelStepDb);
            io.Out << line;
        }
    }
    return kExitOk;
}

}  // namespace kx::cli
