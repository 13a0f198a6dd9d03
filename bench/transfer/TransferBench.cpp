// A 1 MiB download and upload through kxvaze-sim, paced at 57600 baud 8N1
// and unpaced.
//
// Run:  build/bench/transfer/bench_transfer            (both, about 13 minutes)
//       build/bench/transfer/bench_transfer --unpaced  (seconds; then 15 MiB
//                                                       with a 16 MiB module)
//       build/bench/transfer/bench_transfer --paced --size 65536   (sound bytes)
//       build/bench/transfer/bench_transfer --detect   (seven detections, paced)
//       --qt before any of these: the same in the Qt window (off-screen)
//       --awake before any of these: every CPU kept from sleeping meanwhile
//
// Paced: the time the transfer took against the time the bytes that cross
// the line need at 5760 bytes/s; the goal is 0.99 or better. Beside it, the
// same exchanges replayed by a bare blocking client against the same
// simulator: the ratio this machine allows any program now. Then the
// median block exchange, for both. Unpaced: wall
// clock and CPU per MiB, and the program's own cost: the wall clock less
// what the same exchanges take between two bare threads on a
// pseudo-terminal (and less the upload's pause of 100 ms), which no program
// can go below; the goal is 0.1 s/MiB. Detect: a detection's time against
// the line time of the bytes it exchanges and beside a bare client, and
// the time from the last byte's arrival to the module found (goal: within
// 0.2 s), with its CPU share (goal: under 2 %). Awake: a spinner at the lowest priority on
// each CPU, so that no CPU sleeps. A virtual machine may take up to a host
// time slice to wake a sleeping virtual CPU, and it charges that to every
// exchange whose next step the kernel puts on the sleeping one; with the
// CPUs awake the paced ratios are the program's and the line's, as long as
// the host does not hold back a machine that spends all its CPU.
#include "app/MainForm.h"
#include "app/qt/MainWindow.h"
#include "app/qt/QtApplication.h"
#include "link/Commands.h"
#include "link/DownloadPlan.h"
#include "platform/HeadlessApplication.h"
#include "serial/Quorlan_Serial2.h"
#include "support/SimProcess.h"
#include "support/TempDir.h"
#include "RawLine.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sched.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using kx::bench::MakeRaw;
using kx::bench::ReadExactly;

constexpr double kLineBytesPerSecond = 57600.0 / 10.0;
constexpr int kSlot = 2;  // A2: no servo bytes, the image goes out as it is

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

struct Measure {
    double wall = 0;
    double cpu = 0;
};

template <typename F>
Measure Time(F f) {
    const double w0 = Now(), c0 = CpuSeconds();
    f();
    return {Now() - w0, CpuSeconds() - c0};
}

// One child per CPU this process may use, each spinning on its CPU at the
// lowest priority: any other task that wakes takes the CPU at once, and none
// of the spinners' time counts as the program's.
class TAwakeCpus {
public:
    TAwakeCpus() {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
        const pid_t parent = ::getpid();
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (!CPU_ISSET(cpu, &allowed)) continue;
            const pid_t pid = ::fork();
            if (pid == 0) Spin(cpu, parent);
            if (pid > 0) children_.push_back(pid);
        }
    }
    ~TAwakeCpus() {
        for (const pid_t pid : children_) ::kill(pid, SIGKILL);
        for (const pid_t pid : children_) ::waitpid(pid, nullptr, 0);
    }
    std::size_t Count() const { return children_.size(); }

private:
    [[noreturn]] static void Spin(int cpu, pid_t parent) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(0);  // the bench ended before the line above
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        ::sched_setaffinity(0, sizeof one, &one);
        const sched_param lowest{};
        ::sched_setscheduler(0, SCHED_IDLE, &lowest);
        const volatile unsigned char tick = 0;
        for (;;) (void)tick;
    }
    std::vector<pid_t> children_;
};

// The form in the toolkit it runs in: the headless event loop, or the Qt
// window (off-screen unless a display is chosen) with its own event loop.
class TBenchHost {
public:
    TBenchHost(bool qt, const std::string& dir) {
        if (!qt) {
            auto app = std::make_unique<kx::THeadlessApplication>();
            headless_ = app.get();
            app_ = std::move(app);
            form_ = std::make_unique<kx::TMainForm>(*app_, kx::TFormEnvironment{dir});
            form_->FormShow();
            return;
        }
        auto app = std::make_unique<kx::TQtApplication>();
        app->MessageHook = [this](const kx::TMessageBox& box) {
            qtMessages_.push_back(box.Text);
            return 0;
        };
        qt_ = app.get();
        app_ = std::move(app);
        form_ = std::make_unique<kx::TMainForm>(*app_, kx::TFormEnvironment{dir});
        window_ = std::make_unique<kx::TQtMainWindow>(*form_);
        qt_->SetDialogParent(window_.get());
        window_->show();
        while (!window_->FirstShowDone()) app_->HandleMessage();
    }
    ~TBenchHost() {
        window_.reset();
        form_.reset();
    }

    kx::TMainForm& Form() { return *form_; }
    std::size_t MessageCount() const { return headless_ ? headless_->Messages.size() : qtMessages_.size(); }
    void ClearMessages() {
        if (headless_) headless_->Messages.clear();
        qtMessages_.clear();
    }

private:
    std::unique_ptr<kx::TApplication> app_;
    kx::THeadlessApplication* headless_ = nullptr;
    kx::TQtApplication* qt_ = nullptr;
    std::vector<std::string> qtMessages_;
    std::unique_ptr<kx::TMainForm> form_;
    std::unique_ptr<kx::TQtMainWindow> window_;
};

// rounds exchanges of a request and its reply between two threads on a
// pseudo-terminal with blocking reads: the floor of any program's cost.
double BareExchanges(std::size_t request, std::size_t reply, std::int64_t rounds) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return 0;
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    MakeRaw(slave);
    std::thread module([&] {
        std::vector<std::uint8_t> in(request), out(reply, 0x5A);
        for (std::int64_t i = 0; i < rounds; ++i)
            if (!ReadExactly(master, in.data(), in.size()) || ::write(master, out.data(), out.size()) < 0) return;
    });
    std::vector<std::uint8_t> out(request, 0x33), in(reply);
    const double t0 = Now();
    for (std::int64_t i = 0; i < rounds; ++i)
        if (::write(slave, out.data(), out.size()) < 0 || !ReadExactly(slave, in.data(), in.size())) break;
    const double wall = Now() - t0;
    module.join();
    ::close(slave);
    ::close(master);
    return wall;
}

// What the program wrote and read, in order: each write, the bytes read
// before the next one, and a quiet stretch before it beyond its replies
// (the upload's pause).
struct TExchange {
    std::vector<std::uint8_t> Sent;
    std::size_t Replies = 0;
    long long QuietMsBefore = 0;
    double SentAt = 0;  // seconds, when the write was made
};

// The median pace of the block exchanges, against the line: one block's
// request and reply each take their bytes' time on the line. A host that
// stalls a sleeping process now and then moves the wall-clock ratio by
// whole percents from run to run; the median shows how closely each
// exchange follows the one before.
double SteadyRatio(const std::vector<TExchange>& steps, const std::vector<double>& sentAt) {
    std::vector<double> ratios;
    for (std::size_t i = 1; i < steps.size() && i < sentAt.size(); ++i) {
        const TExchange& a = steps[i - 1];
        const TExchange& b = steps[i];
        const std::size_t bytes = a.Sent.size() + a.Replies;
        const bool block = bytes >= kx::kDataBlockSize && b.QuietMsBefore == 0 && b.Sent.size() == a.Sent.size() &&
                           b.Replies == a.Replies;
        if (block) ratios.push_back(double(bytes) / kLineBytesPerSecond / (sentAt[i] - sentAt[i - 1]));
    }
    if (ratios.empty()) return 0;
    std::nth_element(ratios.begin(), ratios.begin() + std::ptrdiff_t(ratios.size() / 2), ratios.end());
    return ratios[ratios.size() / 2];
}

std::vector<double> SentTimes(const std::vector<TExchange>& steps) {
    std::vector<double> at;
    for (const TExchange& e : steps) at.push_back(e.SentAt);
    return at;
}

void Record(kx::TSerial& port, std::vector<TExchange>& steps) {
    steps.clear();
    port.OnTrace = [&steps, last = -1LL](kx::TTraceDirection d, std::span<const std::uint8_t> bytes,
                                         long long ms) mutable {
        if (d == kx::TTraceDirection::Sent) {
            const long long quiet = last < 0 ? 0 : ms - last;
            steps.push_back({{bytes.begin(), bytes.end()}, 0, quiet >= 50 ? quiet : 0, Now()});
        } else if (!steps.empty()) {
            steps.back().Replies += bytes.size();
        }
        last = ms;
    };
}

// The same exchanges made by a bare blocking client: what any program gets
// from this simulator on this machine now.
double Replay(const std::string& device, const std::vector<TExchange>& steps, std::vector<double>& sentAt) {
    sentAt.clear();
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0) return 0;
    MakeRaw(fd);
    std::vector<std::uint8_t> in;
    const double t0 = Now();
    for (const TExchange& e : steps) {
        if (e.QuietMsBefore > 0) std::this_thread::sleep_for(std::chrono::milliseconds(e.QuietMsBefore));
        in.resize(e.Replies);
        sentAt.push_back(Now());
        if (::write(fd, e.Sent.data(), e.Sent.size()) != ssize_t(e.Sent.size()) ||
            !ReadExactly(fd, in.data(), in.size()))
            break;
    }
    const double wall = Now() - t0;
    ::close(fd);
    return wall;
}

void Report(const char* what, bool paced, std::int64_t imageBytes, std::int64_t lineBytes, const Measure& m,
            bool ok, double bare = 0, double steady = 0, double bareSteady = 0) {
    const double mib = double(imageBytes) / double(1 << 20);
    if (paced) {
        const double limit = double(lineBytes) / kLineBytesPerSecond;
        std::printf("%-13s paced    %8.2f s  line limit %8.2f s  ratio %.4f  CPU %.1f %%  bare client %.4f  %s\n",
                    what, m.wall, limit, limit / m.wall, 100.0 * m.cpu / m.wall, bare > 0 ? limit / bare : 0.0,
                    ok ? "" : "FAILED");
        std::printf("%-13s paced    median block exchange: ratio %.4f  bare client %.4f\n", what, steady,
                    bareSteady);
    } else {
        std::printf("%-13s unpaced  %8.3f s wall  %8.3f s CPU  per MiB: %.3f s wall, %.3f s CPU, %.3f s own  %s\n",
                    what, m.wall, m.cpu, m.wall / mib, m.cpu / mib, (m.wall - bare) / mib, ok ? "" : "FAILED");
    }
}

// The simulator becomes COM1 of this run.
bool OnComOne(const kx::test::TSimProcess& sim) {
    if (!sim.Started()) {
        std::fprintf(stderr, "%s\n", sim.Error().c_str());
        return false;
    }
    setenv("KXVAZE_PORTS", ("1=" + sim.DevicePath()).c_str(), 1);
    return true;
}

int Run(bool paced, std::int64_t audio, bool qt, std::int32_t memory = 4194304, const char* label = "") {
    kx::test::TempDir dir;
    std::vector<std::string> args = {"--memory", std::to_string(memory)};
    if (paced) args.push_back("--paced");
    kx::test::TSimProcess sim(args);
    if (!OnComOne(sim)) return 1;
    TBenchHost host(qt, dir.Path());
    kx::TMainForm& form = host.Form();
    form.Serial1->SetActive(false);
    form.ConfigureForModule(1);
    form.Serial1->SetActive(true);
    form.ModuleMemorySize = memory;

    kx::SampleHeader& h = form.Slots[kSlot].Header;
    h = kx::SampleHeader{};
    h.Phase1Len = std::int32_t(audio);
    h.TotalLen = std::int32_t(audio + 1);
    auto& data = form.SlotData[kSlot].Edit();
    data.resize(std::size_t(audio) + 1);
    for (std::int64_t i = 0; i < audio; ++i) data[std::size_t(i)] = std::uint8_t(1 + (i * 7) % 254);
    data.back() = 0;
    const auto original = data;
    const std::int64_t image = audio + 1;

    // Bytes on the line: per slot header and answer; the image, a sum per
    // full block and the tail's answer; DataEnd and its answer for the four
    // empty slots.
    const std::int64_t downLine = 5 * 11 + image + image / 256 + 1 + 4 * 2;
    host.ClearMessages();
    std::vector<TExchange> downSteps, upSteps;
    if (paced) Record(*form.Serial1, downSteps);
    const Measure down = Time([&] { form.DownLoadClick(nullptr); });
    const bool downOk = host.MessageCount() == 0;
    // A block, answered by the module's running sum.
    const std::int64_t blocks = image / 256 + 1;

    // SlotRead and its reply, a request and a frame per block, ReadEnd.
    const std::int64_t upLine = 2 + 7 + blocks * (1 + 258) + 1;
    form.Slots[kSlot].Header = kx::SampleHeader{};
    data.assign(3, 0);
    if (paced) Record(*form.Serial1, upSteps);
    const Measure up = Time([&] { form.UploadSlot(kSlot); });
    const bool upOk = host.MessageCount() == 0 && form.SlotData[kSlot].size() >= original.size() &&
                      std::memcmp(form.SlotData[kSlot].data(), original.data(), original.size()) == 0;
    // The upload's pause of 100 ms before it asks is part of the measure.
    double downBare = 0, upBare = 0;
    std::pair<double, double> downSteady, upSteady;  // the program's, the bare client's
    if (paced) {
        // The same exchanges again, by a bare client on the same simulator.
        form.Serial1->OnTrace = nullptr;
        form.Serial1->SetActive(false);
        std::vector<double> at;
        downBare = Replay(sim.DevicePath(), downSteps, at);
        downSteady = {SteadyRatio(downSteps, SentTimes(downSteps)), SteadyRatio(downSteps, at)};
        upBare = Replay(sim.DevicePath(), upSteps, at);
        upSteady = {SteadyRatio(upSteps, SentTimes(upSteps)), SteadyRatio(upSteps, at)};
    } else {
        downBare = BareExchanges(kx::kDataBlockSize, 1, blocks);
        // The pause is the module's due, not the program's cost.
        upBare = BareExchanges(1, kx::kBlockFrameSize, blocks) + 0.1;
    }
    Report((std::string("download") + label).c_str(), paced, image, downLine, down, downOk, downBare,
           downSteady.first, downSteady.second);
    Report((std::string("upload") + label).c_str(), paced, image, upLine, up, upOk, upBare, upSteady.first,
           upSteady.second);
    return downOk && upOk ? 0 : 1;
}

// A bare client's detection on the same line: the same pause, the identify
// and its six bytes, the firmware query and its text up to the 00.
double BareDetection(const std::string& device) {
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0) return 0;
    MakeRaw(fd);
    const double t0 = Now();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::uint8_t b = kx::kModuleIdentify, in[6];
    bool ok = ::write(fd, &b, 1) == 1 && ReadExactly(fd, in, sizeof in);
    b = kx::kFirmwareQuery;
    ok = ok && ::write(fd, &b, 1) == 1;
    for (int n = 0; ok && n < kx::kFirmwareReplyWait; ++n)
        if (!ReadExactly(fd, &b, 1) || b == 0) break;
    const double wall = Now() - t0;
    ::close(fd);
    return ok ? wall : 0;
}

// Detections on a paced line: from the choice of the port to the module
// found, against the line time of the bytes exchanged (with the pause of
// 100 ms before the identify), against the time from the last byte's
// arrival, and beside a bare client.
int RunDetect(bool qt) {
    kx::test::TempDir dir;
    kx::test::TSimProcess sim(std::vector<std::string>{"--paced"});
    if (!OnComOne(sim)) return 1;
    TBenchHost host(qt, dir.Path());
    kx::TMainForm& form = host.Form();
    if (form.MCOM.Count() < 4) {
        std::fprintf(stderr, "bench_transfer: the simulator was not listed\n");
        return 1;
    }
    constexpr int kRuns = 7;
    std::vector<double> walls, afterLast, bares;
    double cpu = 0, wallSum = 0;
    std::int64_t lineBytes = 0;
    bool ok = true;
    for (int run = 0; run < kRuns; ++run) {
        double lastRx = 0;
        std::int64_t bytes = 0;
        // The choice reopens the same port object: its trace stays set.
        kx::TMenuItem* item = form.MCOM.Items(3);
        form.Serial1->OnTrace = [&](kx::TTraceDirection d, std::span<const std::uint8_t> b, long long) {
            bytes += std::int64_t(b.size());
            if (d == kx::TTraceDirection::Received) lastRx = Now();
        };
        const Measure m = Time([&] { form.MICOM1Click(item); });
        const double end = Now();
        ok = ok && host.MessageCount() == 0 && form.SwitchControlAvailable && lastRx > 0;
        walls.push_back(m.wall);
        afterLast.push_back(end - lastRx);
        cpu += m.cpu;
        wallSum += m.wall;
        lineBytes = bytes;
        form.Serial1->OnTrace = nullptr;
        form.Serial1->SetActive(false);
        bares.push_back(BareDetection(sim.DevicePath()));
        form.Serial1->SetActive(true);
    }
    const auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    const double line = double(lineBytes) / kLineBytesPerSecond + 0.1;
    std::printf("detection (median of %d, paced)  %6.3f s  line time of its %lld bytes + the 100 ms pause %6.3f s  "
                "bare client %6.3f s\n",
                kRuns, median(walls), static_cast<long long>(lineBytes), line, median(bares));
    std::printf("detection  from the last byte's arrival to the module found: %5.1f ms (quiet interval %d ms)  "
                "CPU share %.3f %%  %s\n",
                1000.0 * median(afterLast), kx::kTextQuietMs, 100.0 * cpu / wallSum, ok ? "" : "FAILED");
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    bool paced = true, unpaced = true, detect = false, qt = false, awake = false;
    // 1 MiB of sound and its end byte. The end byte starts a block of its
    // own: one that closes a full block makes the module pause 100 ms before
    // its answer, which is no cost of the line nor of the program.
    std::int64_t audio = 1 << 20;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--paced")) unpaced = false;
        else if (!std::strcmp(argv[i], "--unpaced")) paced = false;
        else if (!std::strcmp(argv[i], "--detect")) detect = true;
        else if (!std::strcmp(argv[i], "--qt")) qt = true;
        else if (!std::strcmp(argv[i], "--awake")) awake = true;
        else if (!std::strcmp(argv[i], "--size") && i + 1 < argc) audio = std::atoll(argv[++i]);
        else {
            std::fprintf(stderr,
                         "usage: bench_transfer [--awake] [--qt] [--paced | --unpaced] [--size SOUND_BYTES] | "
                         "[--awake] [--qt] --detect\n");
            return 2;
        }
    }
    if (audio < 1 || audio > 4000000) {
        std::fprintf(stderr, "bench_transfer: size out of range\n");
        return 2;
    }
    // Before any thread starts: the spinners are forked children.
    std::unique_ptr<TAwakeCpus> spinners;
    if (awake) {
        spinners = std::make_unique<TAwakeCpus>();
        std::printf("every CPU kept awake: %zu spinners at the lowest priority\n", spinners->Count());
    }
    std::unique_ptr<QApplication> qapp;
    if (qt) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        qapp = std::make_unique<QApplication>(argc, argv);
        std::printf("in the Qt window (%s)\n", qPrintable(QGuiApplication::platformName()));
    }
    if (detect) return RunDetect(qt);
    int rc = 0;
    if (unpaced) rc |= Run(false, audio, qt);
    // The most memory the commands address: 15 MiB down and back.
    if (unpaced) rc |= Run(false, 15 << 20, qt, 16 << 20, " 16M");
    if (paced) rc |= Run(true, audio, qt);
    return rc;
}
