// Stopping a transfer: the close question, however long the user takes to
// answer it, and the stops between the exchanges of a download and an
// upload, against the simulator's trace.
#include "TransferFixture.h"

#include <algorithm>
#include <filesystem>

namespace kx::test {
namespace {

Bytes OnePhase(int audio, std::uint8_t v = 0x40) {
    Bytes b(std::size_t(audio), v);
    b.push_back(0x00);
    return b;
}

constexpr unsigned kBlockTimeoutMs = 5000;  // the transfers' wait for a block's answer
constexpr unsigned kThinkMs = kBlockTimeoutMs + 500;

class StopAndCloseTest : public TransferTest {
protected:
    // Closes the window once, as its close button would, as soon as when()
    // holds; the user thinks longer than a block's time-out, then answers
    // with button `answer`. Each call is one more close.
    void CloseWhen(std::function<bool()> when, int answer) {
        asked = false;
        app.MessageAnswers = {answer};
        app.QuestionDelaysMs = {kThinkMs};
        app.OnMessageShown = [this](const TMessageBox& box) {
            if (box.Type == TMsgDlgType::mtConfirmation) progressWhenAsked = form->Gauge.Progress();
        };
        form->OnTerminate = [this](int) { terminated = true; };
        form->Gauge.SetProgress(0);  // when() looks at the transfer's own progress
        if (asker) app.StopTimer(asker);
        asker = app.StartTimer(10, [this, when] {
            if (asked || !when()) return;
            asked = true;
            bool c = true;
            form->FormCloseQuery(c);
            canClose = c;
        });
    }
    void TearDown() override {
        if (asker) app.StopTimer(asker);
    }

    int Questions() const {
        return int(std::count_if(app.Messages.begin(), app.Messages.end(),
                                 [](const TMessageBox& m) { return m.Type == TMsgDlgType::mtConfirmation; }));
    }
    std::vector<std::string> OtherMessages() const {
        std::vector<std::string> v;
        for (const auto& m : app.Messages)
            if (m.Type != TMsgDlgType::mtConfirmation) v.push_back(m.Text);
        return v;
    }

    TimerId asker = 0;
    bool asked = false;
    bool canClose = true;
    bool terminated = false;
    int progressWhenAsked = -1;
};

bool EndsWith(const Bytes& rx, const Bytes& tail) {
    return rx.size() >= tail.size() && std::equal(tail.begin(), tail.end(), rx.end() - std::ptrdiff_t(tail.size()));
}

std::size_t Count(const Bytes& rx, const Bytes& what) {
    std::size_t n = 0;
    for (auto it = rx.begin(); (it = std::search(it, rx.end(), what.begin(), what.end())) != rx.end(); ++it) ++n;
    return n;
}

// Enter answers the close question: it keeps the transfer.
TEST_F(StopAndCloseTest, TheCloseQuestionDefaultsToNo) {
    StartSim({"--paced"});  // slow enough to be closed while it runs, however busy the machine
    OpenForm();
    Fill(1, 3000);
    CloseWhen([this] { return form->Gauge.Progress() > 0; }, 0);
    app.MessageAnswers.clear();  // nobody clicks: Enter
    app.QuestionDelaysMs.clear();
    form->DownLoadClick(&form->DownLoad);
    app.RunUntil([&] { return app.OpenQuestions() == 0; }, 5000);
    ASSERT_TRUE(asked);
    ASSERT_EQ(Questions(), 1);
    EXPECT_EQ(app.Messages[0].Buttons, (std::vector<TMsgDlgBtn>{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}));
    EXPECT_EQ(app.Messages[0].DefaultButton, 1);
    EXPECT_FALSE(canClose);
    EXPECT_FALSE(terminated);
    for (int k = 1; k <= kSlotCount; ++k) EXPECT_EQ(form->Slots[k].Changed, 0) << k;
}

// Closing during a download, answered after longer than a block's time-out:
// "No" leaves the download to go on to its end, nothing lost, no
// "Timeout!"; "Yes" (a second download) ends the slot with DataEnd after
// the block under way, and only then does stop-all go out.
TEST_F(StopAndCloseTest, ADownloadGoesOnWhileTheUserThinks) {
    StartSim({"--paced"});
    OpenForm();
    Fill(1, 60000, 0x41);
    // The servo curve rides on the first byte of each page of A1.
    form->ServoCurve.assign(form->ServoCurve.size(), 0x41);
    const Bytes image = form->SlotData[1];
    const auto stop = StopAll();
    const auto header = SlotHeader(0, 0, std::int32_t(image.size()), SlotFlags(form->Slots[1].Header, false));

    CloseWhen([this] { return form->Gauge.Progress() >= 5; }, 1);
    form->DownLoadClick(&form->DownLoad);
    app.RunUntil([&] { return app.OpenQuestions() == 0; }, 2 * kThinkMs);
    ASSERT_TRUE(asked);
    EXPECT_FALSE(canClose);
    EXPECT_EQ(Questions(), 1);
    EXPECT_TRUE(OtherMessages().empty()) << OtherMessages().front();
    ExpectEndState();
    EXPECT_FALSE(terminated);
    EXPECT_FALSE(form->Closed());
    for (int k = 1; k <= kSlotCount; ++k) EXPECT_EQ(form->Slots[k].Changed, 0) << k;

    CloseWhen([this] { return form->Gauge.Progress() >= 5; }, 0);
    form->DownLoadClick(&form->DownLoad);
    ASSERT_TRUE(asked);
    EXPECT_EQ(Questions(), 2);
    EXPECT_TRUE(OtherMessages().empty()) << OtherMessages().front();
    EXPECT_TRUE(terminated);
    EXPECT_TRUE(form->Closed());
    EXPECT_EQ(form->Slots[1].Changed, 1);

    const Bytes rx = Received();
    // The first download whole, byte for byte; no stop-all but the last.
    ASSERT_GT(rx.size(), header.size() + image.size());
    EXPECT_TRUE(std::equal(header.begin(), header.end(), rx.begin()));
    EXPECT_TRUE(std::equal(image.begin() + 1, image.end(), rx.begin() + std::ptrdiff_t(header.size()) + 1));
    EXPECT_EQ(Count(rx, Bytes(stop.begin(), stop.end())), 1u);
    // The second: its header, whole blocks only, DataEnd, then stop-all.
    Bytes tail{DataEnd()};
    tail.insert(tail.end(), stop.begin(), stop.end());
    EXPECT_TRUE(EndsWith(rx, tail)) << Hex(Bytes(rx.end() - 8, rx.end()));
    const auto second = std::search(rx.begin() + 1, rx.end(), header.begin(), header.end());
    ASSERT_NE(second, rx.end());
    const std::size_t data = std::size_t(rx.end() - second) - header.size() - tail.size();
    EXPECT_EQ(data % 256, 0u) << data << " data bytes: whole blocks only";
    EXPECT_LT(data, image.size());
    EXPECT_GT(data, image.size() * std::size_t(progressWhenAsked) / 100 + 10000)
        << "the download went on while the question was open";
}

// The same for an upload: "No" leaves it to end with the slot's new data;
// "Yes" ends the read with ReadEnd before stop-all, and the slot keeps what
// it held.
TEST_F(StopAndCloseTest, AnUploadGoesOnWhileTheUserThinks) {
    StartSim({"--paced"});
    const Bytes image = OnePhase(48000, 0x42);
    Preload(0, 0x10, image, 0);
    OpenForm();
    Fill(1, 50, 0x55);
    const auto stop = StopAll();

    CloseWhen([this] { return form->Gauge.Progress() >= 5; }, 1);
    form->POUploadClick(&form->POUpload);
    app.RunUntil([&] { return app.OpenQuestions() == 0; }, 2 * kThinkMs);
    ASSERT_TRUE(asked);
    EXPECT_TRUE(OtherMessages().empty()) << OtherMessages().front();
    ExpectEndState();
    EXPECT_FALSE(terminated);
    ASSERT_EQ(form->Slots[1].Header.TotalLen, 48001);
    EXPECT_EQ(Bytes(form->SlotData[1].begin(), form->SlotData[1].begin() + 48001), image);

    Fill(1, 50, 0x55);
    CloseWhen([this] { return form->Gauge.Progress() >= 5; }, 0);
    form->POUploadClick(&form->POUpload);
    ASSERT_TRUE(asked);
    EXPECT_TRUE(OtherMessages().empty()) << OtherMessages().front();
    EXPECT_TRUE(terminated);
    // The closed window has freed the images; the description tells.
    EXPECT_EQ(form->Slots[1].Header.TotalLen, 51) << "a stopped upload keeps the slot";

    const Bytes rx = Received();
    EXPECT_EQ(Count(rx, Bytes(stop.begin(), stop.end())), 1u);
    Bytes tail{kReadEnd};
    tail.insert(tail.end(), stop.begin(), stop.end());
    EXPECT_TRUE(EndsWith(rx, tail)) << Hex(Bytes(rx.end() - 8, rx.end()));
    // The second upload asked for more blocks while the question was open
    // than it had when it was asked.
    const auto read = std::find(rx.rbegin(), rx.rend(), kSlotRead);
    ASSERT_NE(read, rx.rend());
    const auto requests = std::count(read.base(), rx.end(), kBlockRequest);
    EXPECT_GT(requests, std::ptrdiff_t(48001 / 256 * progressWhenAsked / 100 + 40));
    EXPECT_LT(requests, std::ptrdiff_t(48001 / 256 + 1));
}

// The Stop button (and Esc, which clicks it): the download ends after the
// block under way with the slot closed, the status says so, and the module
// takes the next download whole.
TEST_F(StopAndCloseTest, TheStopButtonEndsADownloadAfterTheBlockUnderWay) {
    StartSim({"--paced"});
    OpenForm();
    Fill(1, 8000, 0x41);
    Fill(3, 300, 0x43);
    bool stopped = false, shownDuring = false;
    form->Gauge.OnViewChange = [&](TComponent&, TChange) {
        if (stopped || form->Gauge.Progress() < 5) return;
        shownDuring = form->StopTransfer.Visible() && form->StopTransfer.EffectivelyEnabled() &&
                      form->TimeLeft.Visible() && !form->DownLoad.Enabled();
        stopped = true;
        form->StopTransferClick(&form->StopTransfer);
        EXPECT_EQ(form->Status.PanelText(0), TMainForm::kStoppingText);
        EXPECT_FALSE(form->StopTransfer.Enabled()) << "one stop is enough";
    };
    form->DownLoadClick(&form->DownLoad);
    form->Gauge.OnViewChange = nullptr;
    ASSERT_TRUE(stopped);
    EXPECT_TRUE(shownDuring);
    EXPECT_TRUE(OtherMessages().empty()) << OtherMessages().front();
    ExpectEndState(TMainForm::kTransferStoppedText);
    EXPECT_FALSE(form->StopTransfer.Visible());
    EXPECT_FALSE(form->TimeLeft.Visible());
    EXPECT_FALSE(form->Closed());
    EXPECT_EQ(form->Slots[1].Changed, 1) << "not sent whole";

    // The module was left listening: the next download goes through whole.
    form->DownLoadClick(&form->DownLoad);
    EXPECT_TRUE(OtherMessages().empty()) << OtherMessages().front();
    ExpectEndState();
    for (int k = 1; k <= kSlotCount; ++k) EXPECT_EQ(form->Slots[k].Changed, 0) << k;

    const Bytes rx = Received();
    const auto header = SlotHeader(0, 0, 8001, SlotFlags(form->Slots[1].Header, false));
    const auto first = std::search(rx.begin(), rx.end(), header.begin(), header.end());
    ASSERT_NE(first, rx.end());
    const auto second = std::search(first + 1, rx.end(), header.begin(), header.end());
    ASSERT_NE(second, rx.end()) << "no second download";
    // The stopped one: its header, whole blocks only, the slot closed, and
    // no later slot begun.
    EXPECT_EQ(*(second - 1), DataEnd()) << "the slot is closed";
    const std::size_t data = std::size_t(second - first) - header.size() - 1;
    EXPECT_EQ(data % 256, 0u) << data << " data bytes: whole blocks only";
    EXPECT_LT(data, 8000u);
    EXPECT_EQ(std::count(first, second, 0x43), 0) << "no later slot is begun";
    EXPECT_EQ(std::count(second, rx.end(), 0x43), 300);
}

// The stops between a download's exchanges (the command line's Ctrl-C asks
// through TransferStopRequested): at a slot's border no header goes out;
// right after a header the slot is closed before any data.
TEST_F(StopAndCloseTest, DownloadStopsAtTheSlotBorderAndRightAfterAHeader) {
    struct Case {
        const char* name;
        int stopAtAsk;  // the how-many-th question "stop now?" says yes
        std::size_t slotsWithHeader;
        bool dataOfSlot1;
    };
    // Asks: before slot 1, after its header, after each of its blocks
    // (none: it is shorter than a block), before slot 2, ...
    const Case cases[] = {
        {"right after the first header", 2, 1, false},
        {"at the border before slot 2", 3, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartSim();
        OpenForm();
        Fill(1, 200, 0x41);
        for (int k = 2; k <= kSlotCount; ++k) Fill(k, 100, 0x44);
        int asks = 0;
        form->TransferStopRequested = [&] { return ++asks >= c.stopAtAsk; };
        form->DownLoadClick(&form->DownLoad);
        EXPECT_TRUE(app.Messages.empty());
        const Bytes rx = Received();
        std::size_t headers = 0;
        for (std::size_t i = 0; i + kSlotHeaderSize <= rx.size(); ++i)
            if (rx[i] == kSlotHeaderStart && rx[i + kSlotHeaderSize - 1] == kSlotHeaderEnd) ++headers;
        EXPECT_EQ(headers, c.slotsWithHeader) << Hex(rx);
        const bool data = std::count(rx.begin(), rx.end(), 0x41) > 0;
        EXPECT_EQ(data, c.dataOfSlot1) << Hex(rx);
        EXPECT_EQ(form->Slots[2].Changed, 1);
        if (!c.dataOfSlot1) {
            EXPECT_EQ(rx.back(), DataEnd()) << "the slot is closed before stopping";
        }
        form.reset();
        app.Messages.clear();
    }
}

// The stops between an upload's exchanges: after the description the read
// is ended before any block is asked for; between blocks, after the block
// under way. The slot keeps its sample both ways.
TEST_F(StopAndCloseTest, UploadStopsAfterTheDescriptionAndBetweenBlocks) {
    struct Case {
        const char* name;
        int stopAtAsk;
        int blockRequests;
    };
    const Case cases[] = {
        {"after the description", 1, 0},
        {"after the first block", 2, 1},
        {"after the second block", 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartSim();
        Preload(1, 0x10, OnePhase(2000, 0x42), 0);
        OpenForm();
        Fill(2, 50, 0x55);
        const Bytes before = form->SlotData[2];
        int asks = 0;
        form->TransferStopRequested = [&] { return ++asks >= c.stopAtAsk; };
        form->UploadSlot(2);
        EXPECT_TRUE(app.Messages.empty());
        EXPECT_EQ(form->SlotData[2], before);
        EXPECT_EQ(form->Slots[2].Header.TotalLen, 51);
        const Bytes rx = Received();
        // The upload's own bytes: from its SlotRead, the last one on the line.
        const auto read = std::find(rx.rbegin(), rx.rend(), kSlotRead);
        ASSERT_NE(read, rx.rend());
        const Bytes upload(read.base() - 1, rx.end());
        Bytes want{kSlotRead, 0x01};
        want.insert(want.end(), std::size_t(c.blockRequests), kBlockRequest);
        want.push_back(kReadEnd);
        EXPECT_EQ(Hex(upload), Hex(want));
        form.reset();
        app.Messages.clear();
    }
}

// A close during a transfer with unsaved changes asks once, in an order
// that loses nothing: Cancel leaves both the transfer and the window; Save
// stops the transfer after the block under way, then saves, then closes.
TEST_F(StopAndCloseTest, ATransferAndUnsavedChangesMakeOneQuestion) {
    StartSim({"--paced"});
    OpenForm();
    Fill(1, 60000, 0x41);
    form->B8kHz.Click();  // an edit of the user's
    ASSERT_TRUE(form->UnsavedChanges());

    CloseWhen([this] { return form->Gauge.Progress() >= 5; }, 2);
    app.QuestionDelaysMs.clear();
    form->DownLoadClick(&form->DownLoad);
    app.RunUntil([&] { return app.OpenQuestions() == 0; }, 5000);
    ASSERT_TRUE(asked);
    ASSERT_EQ(Questions(), 1);
    const TMessageBox& q = app.Messages[0];
    EXPECT_EQ(q.Text.rfind("A transfer with the module is running, and the changes to the untitled project are "
                           "not saved.", 0),
              0u)
        << q.Text;
    EXPECT_EQ(q.ButtonCaptions, (std::vector<std::string>{"Save", "Discard", "Cancel"}));
    EXPECT_EQ(q.DefaultButton, 2) << "a hasty Enter keeps the transfer";
    EXPECT_FALSE(terminated);
    EXPECT_TRUE(form->UnsavedChanges());

    const std::string saved = dir.File("rescued.KXP");
    app.FileAnswers = {saved};
    CloseWhen([this] { return form->Gauge.Progress() >= 5; }, 0);
    app.QuestionDelaysMs.clear();
    form->DownLoadClick(&form->DownLoad);
    ASSERT_TRUE(app.RunUntil([&] { return terminated; }, 20000));
    EXPECT_EQ(Questions(), 2);
    ASSERT_EQ(app.FileDialogs.size(), 1u) << "the save dialog, once the transfer had stopped";
    EXPECT_TRUE(std::filesystem::exists(saved));
    const auto stop = StopAll();
    EXPECT_EQ(Count(Received(), Bytes(stop.begin(), stop.end())), 1u) << "stopped, then closed";
}

}  // namespace
}  // namespace kx::test
