// kxvaze-cli render FILE SLOT OUT.wav [--loops N]: what "Play on PC" plays,
// written to a WAV file at the slot's rate.
#include "CliEntryPoints.h"
#include "CliFiles.h"
#include "CliProgress.h"
#include "CliSession.h"

#include "convert/ModuleWav.h"
#include "files/FileNames.h"
#include "model/SlotNames.h"
#include "model/SlotSound.h"

#include <charconv>
#include <cstdint>
#include <ostream>

namespace kx::cli {

namespace {

constexpr int kMaxLoops = 100000;

}  // namespace

int RunRender(const TCliArgs& args, TCliIO& io) {
    const std::vector<std::string>& words = args.Args;
    int loops = 1;
    if (auto v = args.Value("loops")) {
        auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), loops);
        if (ec != std::errc() || end != v->data() + v->size() || loops < 0 || loops > kMaxLoops) {
            io.Err << "render: bad --loops \"" << *v << "\" (0 to " << kMaxLoops << ")\n";
            return kExitBadArgument;
        }
    }
    const std::string& input = words[0];
    const int slot = SlotNumber(words[1]);
    const std::string output = CommandOutputName(words[2], ".wav", true);
    const bool toStdout = output == kStandardStream;
    if (slot == 0) {
        io.Err << "render: bad slot \"" << words[1] << "\" (A1, A2, B1, B2 or A3)\n";
        return kExitBadArgument;
    }
    const std::string ext = LowerAscii(FileExtension(input));
    if (ext != ".kxp" && ext != ".kxs") {
        io.Err << "render: " << input << ": give a project (.KXP) or a sample (.KXS)\n";
        return kExitBadArgument;
    }
    // Found out before the project is read and the sound made.
    if (auto problem = toStdout ? std::nullopt : WriteProblem(output)) {
        io.Err << "render: " << *problem << "\n";
        return kExitBadArgument;
    }

    // Loaded through the window's own commands, so the slot ends up as the
    // window would hold it (the channel's rate included).
    TCliSession session;
    TMainForm& f = *session.Form;
    if (auto e = session.Load(LoadAsOf(input), input, slot)) {
        io.Err << *e << "\n" << "render: cannot load " << input << "\n";
        return kExitBadArgument;
    }

    const SlotSound sound = SlotSoundOf(f.Slots[std::size_t(slot)].Header, f.SlotData[std::size_t(slot)]);
    if (sound.Empty()) {
        io.Err << "render: " << SlotName(slot) << " holds no sound\n";
        return kExitBadArgument;
    }
    const std::uint64_t size = RenderedLength(sound, loops);
    if (size > kMaxModuleWavData) {
        io.Err << "render: " << size << " bytes do not fit in a WAV file; give fewer --loops\n";
        return kExitBadArgument;
    }
    // Streamed: a hundred thousand loops of a long phase are never held whole.
    const std::string e = WriteModuleWav(output, size, std::uint32_t(sound.Rate), [&sound, loops](TFileWriter& out) {
        return RenderSlotSoundTo(sound, loops, [&out](std::span<const std::uint8_t> piece) { return out.Write(piece) == 0; });
    });
    if (!e.empty()) {
        io.Err << "render: " << e << "\n";
        return kExitBadArgument;
    }
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", double(size) / sound.Rate);
    // The standard output holds the sound then: the summary goes beside it.
    (toStdout ? io.Err : io.Out) << SlotName(slot) << " -> " << output << " (8-bit mono, " << sound.Rate << " Hz, " << size << " bytes, "
           << seconds << " s)\n";
    return kExitOk;
}

}  // namespace kx::cli
