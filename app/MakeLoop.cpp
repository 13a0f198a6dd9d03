/*
 * Cuts one sound into start, loop and end phases for a slot. The sound comes from a file or from
 * the slot's own bytes, two borders divide it, and Split turns sound, borders and settings into
 * the byte phases that both the preview and Apply use. The editable state is copied as a TWork
 * value; the list of these values drives undo and redo, and a comparison with the applied one
 * tells what is still unwritten. Edits end in Changed, which calls the view's OnChange. The two
 * form methods at the end create, reuse and drop the dialog's object.
 */
#include "app/MakeLoop.h"

#include "app/MainForm.h"
#include "convert/ConvertToModuleWav.h"
#include "files/ImportBudget.h"
#include "convert/Fade.h"
#include "convert/LoopSample.h"
#include "convert/ModuleWav.h"
#include "convert/Quantise.h"
#include "files/PhaseSplice.h"
#include "files/form/FileCommands.h"
#include "model/SlotNames.h"
#include "model/SlotPlacement.h"
#include "model/SlotSound.h"

#include <algorithm>
#include <cmath>

namespace kx {
namespace {

// The loop preview's tag on the PC player: no slot, so "Play on PC" keeps
// its captions.
constexpr int kPreviewTag = -1;
// Phase marks and end byte of a three-phase image.
constexpr std::int64_t kThreePhaseMarks = 3;

// Slots 3 and 4 read B8kHz, the other slots read A8kHz.
bool ChannelAt8k(const TMainForm& f, int s) { return (s == 3 || s == 4) ? f.B8kHz.Checked() : f.A8kHz.Checked(); }

}  // namespace

// rate_ is computed from the clamped slot_, which works because slot_ is declared before rate_ in
// the class.
TMakeLoop::TMakeLoop(TMainForm& form, int slot)
    : form_(form), slot_(std::clamp(slot, 1, kSlotCount)),
      rate_(ChannelAt8k(form, slot_) ? kRate8k : kRate16k) {
    // The list starts with the empty work, so steps_[at_] is valid from the beginning, and
    // applied_ equals it, so nothing counts as unapplied yet.
    steps_.push_back(Work());
    applied_ = steps_.back();
    NoteSlot();
}

std::optional<TMakeLoop::TBorder> TMakeLoop::BorderAt(double x, double startX, double endX, double grabPx) {
    const double toStart = std::abs(x - startX), toEnd = std::abs(x - endX);
    // With lines at 100 and 106 and a grab of 4, a press at 103 is 3 away from both and takes
    // Start, while a press at 111 is 5 from the nearer line and takes none.
    if (std::min(toStart, toEnd) > grabPx) return std::nullopt;
    return toStart <= toEnd ? TBorder::Start : TBorder::End;
}

TMakeLoop::TWork TMakeLoop::Work() const {
    // The values must stand in the order in which TWork declares its fields: the three fade
    // lengths are all doubles, so a swap would compile unnoticed. The sound goes in as a shared
    // pointer, so a step costs no copy of the samples, and two steps hold the same sound only if
    // they share the pointer.
    return {sound_, soundName_, soundFile_, rate_, borders_, CrossfadeMs, FadeInMs, FadeOutMs, Dither, Ramp, Normalize};
}

void TMakeLoop::TakeSound(std::shared_ptr<const std::vector<float>> sound) {
    // An undo between steps on the same sound ends here and so keeps the candidates and the zoom.
    // The pointer must not be null, as it is dereferenced below.
    if (sound == sound_) return;
    sound_ = std::move(sound);
    soundGain_ = NormaliseGain(*sound_);
    candidates_.clear();
    candidateAt_ = 0;
    view_ = WholeView(sound_->size());
}

std::vector<float> TMakeLoop::GainedSound() const {
    // Works on a copy because the undo steps share the held samples, which must stay as they were
    // taken.
    std::vector<float> y = *sound_;
    if (const float g = Gain(); g != 1.0f)
        for (float& x : y) x *= g;
    return y;
}

// Restores a step without noting one or calling Changed; Undo and Redo do the latter. The sound
// goes in first, since a different one clears the candidates that FollowCandidate then compares
// with the restored borders. The play position is no part of a step, so it is just cut to the
// restored sound's length.
void TMakeLoop::PutWork(const TWork& w) {
    TakeSound(w.Sound);
    soundName_ = w.SoundName;
    soundFile_ = w.SoundFile;
    rate_ = w.Rate;
    borders_ = w.Borders;
    CrossfadeMs = w.CrossfadeMs;
    FadeInMs = w.FadeInMs;
    FadeOutMs = w.FadeOutMs;
    Dither = w.Dither;
    Ramp = w.Ramp;
    Normalize = w.Normalize;
    FollowCandidate();
    playFrom_ = std::min(playFrom_, sound_->size());
    UpdateQuality();
}

void TMakeLoop::NoteStep() {
    const TWork now = Work();
    if (now == steps_[at_]) return;
    // A new step drops those that could be redone: with five steps and at_ at 2, the list is cut
    // to three, the new one becomes the fourth and at_ becomes 3.
    steps_.resize(at_ + 1);
    steps_.push_back(now);
    ++at_;
    Changed();
}

void TMakeLoop::Undo() {
    NoteStep();  // a drag or a value under way is a step of its own
    if (!CanUndo()) return;
    // If NoteStep has just added a drag as step 3, this goes back to step 2 and leaves the drag as
    // the step Redo would take.
    PutWork(steps_[--at_]);
    Changed();
}

void TMakeLoop::Redo() {
    if (!CanRedo()) return;
    PutWork(steps_[++at_]);
    Changed();
}

// Compares values and not a flag, so undoing back to the applied state leaves nothing unapplied.
bool TMakeLoop::HasUnappliedWork() const { return HasSound() && !(Work() == applied_); }

std::string TMakeLoop::CloseQuestion() const {
    return HasUnappliedWork() ? "Apply the loop to " + std::string(SlotName(slot_)) + "?" : std::string();
}

// Takes the snapshot that SlotUnchanged compares with; it must be retaken after this dialog itself
// writes the slot.
void TMakeLoop::NoteSlot() {
    slotVersion_ = form_.SlotData[std::size_t(slot_)].Version();
    slotHeader_ = form_.Slots[std::size_t(slot_)].Header;
    channel8k_ = ChannelAt8k(form_, slot_);
}

bool TMakeLoop::SlotUnchanged() const {
    // A download places the slot anew: its start page is not what it holds.
    SampleHeader now = form_.Slots[std::size_t(slot_)].Header;
    now.StartPage = slotHeader_.StartPage;
    return slotVersion_ == form_.SlotData[std::size_t(slot_)].Version() && slotHeader_ == now &&
           channel8k_ == ChannelAt8k(form_, slot_);
}

void TMakeLoop::SetPlayPosition(std::size_t at) {
    // The position may equal the size, one past the last sample. PlayPhases limits it further to
    // the start phase.
    playFrom_ = std::min(at, sound_->size());
    Changed();
}

void TMakeLoop::TypeBorders(LoopBorders b) {
    SetBorders(b);
    NoteStep();
}

TMakeLoop::~TMakeLoop() {
    OnChange = nullptr;  // the view may be going too
    // StopPreview ends in Changed, which is why OnChange has to be cleared before it.
    if (Previewing()) StopPreview();
}

void TMakeLoop::Changed() {
    if (OnChange) OnChange();
}

// Every refusal returns before TakeSound, so the sound, borders and steps held before stay
// untouched.
std::string TMakeLoop::OpenFile(const std::string& path) {
    ConvertOptions options;
    options.rate = rate_;
    const SampleHeader& h = form_.Slots[std::size_t(slot_)].Header;
    // The three extra bytes of the image come off the room, and the result stops at 0: a room of 2
    // gives 0, not -1.
    options.maxFrames = std::max<std::int64_t>(
        ImportBudgetRoom(filecmd::SumTotalLen(form_), h.TotalLen, filecmd::ImportMemory(form_)) - kThreePhaseMarks, 0);
    std::vector<float> sound;
    const ConvertResult r = ReadSoundAtRate(path, options, sound);
    if (r.tooLong) return path + ": longer than the module's memory left for " + SlotName(slot_);
    if (!r.ok) return r.message;
    if (sound.size() < 3) return path + ": too short for three phases";
    TakeSound(std::make_shared<const std::vector<float>>(std::move(sound)));
    soundName_ = soundFile_ = path;
    // The local vector has been moved from, so the length has to come from sound_.
    borders_ = DefaultLoopBorders(sound_->size());
    playFrom_ = 0;
    UpdateQuality();
    NoteStep();
    Changed();
    return "";
}

std::string TMakeLoop::ChooseFile() {
    // The dialog object belongs to the form, so its title, filter and file name are set anew on
    // each call.
    TOpenDialog& dialog = form_.OpenDialog1;
    dialog.Title = "Make loop: a sound for " + std::string(SlotName(slot_));
    dialog.Filter = "Sound files (*.wav;*.flac;*.ogg;*.aif;*.aiff)|*.wav;*.flac;*.ogg;*.aif;*.aiff|All files|*";
    dialog.FileName.clear();
    if (!dialog.ExecuteIn(form_.SoundFolder)) return "";
    return OpenFile(dialog.FileName);
}

bool TMakeLoop::TakeSlotSound() {
    const SampleDesc_T& slot = form_.Slots[std::size_t(slot_)];
    const SlotSound s = SlotSoundOf(slot.Header, form_.SlotData[std::size_t(slot_)]);
    std::vector<float> sound;
    // The parts are joined in playing order, which the borders below rely on. Bytes are unsigned
    // with silence at 128: 0 becomes -1.0, 128 becomes 0.0 and 255 becomes 0.9921875.
    for (auto part : {s.Start, s.Loop, s.End})
        for (std::uint8_t b : part) sound.push_back(float((int(b) - 128) / 128.0));
    // Returns before any member changes, so the work stays as it was.
    if (sound.size() < 3) return false;
    // The slot's bytes are at its own rate, which is its channel's.
    rate_ = s.Rate;
    TakeSound(std::make_shared<const std::vector<float>>(std::move(sound)));
    soundName_ = slot.Phase1File.empty() ? std::string(SlotName(slot_)) : slot.Phase1File;
    soundFile_ = slot.Phase1File;
    // A start of 1000 bytes and a loop of 400 give the borders 1000 and 1400. A loop without a
    // start or an end would leave a phase empty, so it gets the default borders instead.
    if (!s.Loop.empty() && !s.Start.empty() && !s.End.empty())
        borders_ = {s.Start.size(), s.Start.size() + s.Loop.size()};
    else
        borders_ = DefaultLoopBorders(sound_->size());
    playFrom_ = 0;
    UpdateQuality();
    // What the slot holds is no work to lose.
    if (at_ == 0) {
        // Overwrites the first step, so that Undo cannot lead back to the empty sound of the
        // constructor.
        steps_[0] = applied_ = Work();
    } else {
        // Later on, taking the slot's sound is an ordinary step that can be undone, but it still
        // counts as applied.
        applied_ = Work();
        NoteStep();
    }
    Changed();
    return true;
}

// Start is the loop's first sample and End the one after its last. No step is noted here: the
// callers do that, so a drag can pass through many positions.
void TMakeLoop::SetBorders(LoopBorders b) {
    const std::size_t n = sound_->size();
    // Below three samples the limits that follow would wrap around or cross, and std::clamp needs
    // them in order.
    if (n < 3) return;
    // Start is settled first because End's lower limit depends on it. With 10 samples, borders 0
    // and 50 become 1 and 9, and borders 9 and 4 become 8 and 9.
    b.Start = std::clamp<std::size_t>(b.Start, 1, n - 2);
    b.End = std::clamp<std::size_t>(b.End, b.Start + 1, n - 1);
    borders_ = b;
    FollowCandidate();
    UpdateQuality();
    Changed();
}

void TMakeLoop::MoveBorder(TBorder which, std::ptrdiff_t by) {
    const auto moved = [by](std::size_t at) {
        // Positions are unsigned, so a move to the left stops at 0 instead of wrapping: 5 moved by
        // -8 gives 0.
        return by < 0 ? at - std::min<std::size_t>(at, std::size_t(-by)) : at + std::size_t(by);
    };
    LoopBorders b = borders_;
    // The moved border stops beside the other one and does not push it: a start at 95 moved by 10
    // towards an end at 100 stops at 99.
    if (which == TBorder::Start) b.Start = std::min(moved(b.Start), b.End - 1);
    else b.End = std::max(moved(b.End), b.Start + 1);
    SetBorders(b);
    NoteStep();
}

// Takes a position instead of a distance and leaves out NoteStep, so a whole drag becomes one step
// once NoteStep or Undo is called.
void TMakeLoop::DragBorder(TBorder which, std::size_t to) {
    LoopBorders b = borders_;
    if (which == TBorder::Start) b.Start = std::min(to, b.End - 1);
    else b.End = std::max(to, b.Start + 1);
    SetBorders(b);
}

std::size_t TMakeLoop::SearchRange() const { return MsToSamples(kLoopSearchMs, rate_); }

void TMakeLoop::FindLoopPoints() {
    if (!HasSound()) return;
    // The search sees the sound as the phases will hold it.
    const std::vector<float> y = GainedSound();
    candidates_ = FindSustainLoops(y, rate_, kLoopCandidates);
    candidateAt_ = 0;
    if (!candidates_.empty()) {
        SetBorders(candidates_.front().Borders);
    } else {
        // The kx:: is needed because the member function of the same name hides the free one.
        const FoundLoop found = kx::FindLoopPoints(y, borders_, SearchRange());
        // Borders and quality are taken as the search returned them, without passing through
        // SetBorders.
        borders_ = found.Borders;
        quality_ = found.Quality;
    }
    NoteStep();
    Changed();
}

// Without a match candidateAt_ keeps its value, so that StepCandidate can lead back to the
// candidate last taken.
void TMakeLoop::FollowCandidate() {
    // Borders that are a candidate's (an undo, a typed value) are that one.
    for (std::size_t i = 0; i < candidates_.size(); ++i)
        if (candidates_[i].Borders == borders_) candidateAt_ = i;
}

std::optional<std::size_t> TMakeLoop::CandidateIndex() const {
    if (candidates_.empty()) return std::nullopt;
    return candidateAt_;
}

bool TMakeLoop::OnCandidate() const {
    // candidateAt_ is a valid index whenever the list is not empty: it returns to 0 with each new
    // list, and steps are clamped to the list's ends.
    return !candidates_.empty() && candidates_[candidateAt_].Borders == borders_;
}

bool TMakeLoop::CanStepCandidate(int by) const {
    if (candidates_.empty() || by == 0) return false;
    // Away from the candidate, a step takes it back first.
    if (!OnCandidate()) return true;
    // With five candidates, index 4 allows a step up the ranking but none down, and index 0 the
    // reverse.
    return by < 0 ? candidateAt_ > 0 : candidateAt_ + 1 < candidates_.size();
}

void TMakeLoop::StepCandidate(int by) {
    if (!CanStepCandidate(by)) return;
    // Borders that have left the candidate go back to it without a move in the ranking, whatever
    // the size of the step. Otherwise a long step stops at the end: from index 1 of five, a step
    // of 10 leads to 4.
    if (OnCandidate()) {
        const std::ptrdiff_t last = std::ptrdiff_t(candidates_.size()) - 1;
        candidateAt_ = std::size_t(std::clamp<std::ptrdiff_t>(std::ptrdiff_t(candidateAt_) + by, 0, last));
    }
    SetBorders(candidates_[candidateAt_].Borders);
    NoteStep();
}

double TMakeLoop::RampDb() const { return HasSound() ? DecayRampDb(*sound_, borders_, Settings()) : 0.0; }

// A gain of 2 reads as about 6.02 dB, and the gain of 1 that stands for Normalize being off reads
// as 0.
double TMakeLoop::NormalizeDb() const { return HasSound() ? 20.0 * std::log10(double(Gain())) : 0.0; }

// With borders 500 and 800, an end typed as 300 gives 299 and 300, and a start typed as 900 gives
// 900 and 901, provided the sound is long enough.
void TMakeLoop::TypeBorder(TBorder which, double value) {
    LoopBorders b = borders_;
    const std::size_t at = SamplesFromUnit(value, Unit, rate_);
    (which == TBorder::Start ? b.Start : b.End) = at;
    // The start gives way to a typed end (SetBorders moves an end that a
    // typed start passes).
    if (which == TBorder::End && b.Start >= b.End) b.Start = b.End > 0 ? b.End - 1 : 0;
    TypeBorders(b);
}

double TMakeLoop::BorderValue(TBorder which) const {
    return SamplesInUnit(which == TBorder::Start ? borders_.Start : borders_.End, Unit, rate_);
}

void TMakeLoop::ShowWhole() {
    view_ = WholeView(sound_->size());
    Changed();
}

void TMakeLoop::ZoomAt(double anchorSample, double factor) {
    // Starts from View(), the span clipped to the sound, so the zoom continues from what the
    // picture shows.
    view_ = ZoomView(View(), anchorSample, factor, sound_->size());
    Changed();
}

void TMakeLoop::ScrollTo(std::size_t from) {
    view_ = ScrollView(View(), from, sound_->size());
    Changed();
}

void TMakeLoop::ZoomToBorder(TBorder which) {
    // Shows 15 ms to either side of the border, which is 240 samples at 16000 Hz.
    const std::size_t half = std::max<std::size_t>(1, std::size_t(rate_ * 0.015));
    view_ = ViewAround(which == TBorder::Start ? borders_.Start : borders_.End, half, sound_->size());
    Changed();
}

// quality_ is a stored value, so this has to run after a change of the sound or the borders. It
// measures the sound without the gain.
void TMakeLoop::UpdateQuality() {
    quality_ = HasSound() ? SeamQuality(*sound_, borders_, SeamWindow(*sound_, borders_.Start, 0)) : 0.0;
}

// Lengths set in milliseconds become samples at the current rate. Normalize has no field here
// because Split applies the gain to the sound itself.
SplitSettings TMakeLoop::Settings() const {
    SplitSettings s;
    s.Rate = rate_;
    s.Loop = borders_;
    s.Crossfade = MsToSamples(CrossfadeMs, rate_);
    s.Dither = Dither;
    s.FadeIn = MsToSamples(FadeInMs, rate_);
    s.FadeOut = MsToSamples(FadeOutMs, rate_);
    s.Ramp = Ramp;
    return s;
}

SplitResult TMakeLoop::Split() const {
    if (!HasSound()) {
        SplitResult r;
        r.Error = "no sound";
        return r;
    }
    // At a gain of 1 the held sound is split directly, which saves a copy.
    if (Gain() == 1.0f) return SplitIntoPhases(*sound_, Settings());
    return SplitIntoPhases(GainedSound(), Settings());
}

TMakeLoop::TSeamView TMakeLoop::SeamView(std::size_t half) const {
    TSeamView v;
    if (!HasSound()) return v;
    // Drawn on every move of a border: the blends without the dither.
    std::vector<float> y = GainedSound();
    const LoopBorders b = borders_;
    // Changes y in place, so it must come before the samples are picked out below.
    PrepareLoopSound(y, b, Settings());
    // Keeps the loops below within the loop and the sound. With borders 1000 and 1400 in 2000
    // samples, a half of 500 shrinks to 400: Played then holds 1000 to 1399 twice, and Natural
    // holds 600 to 1399.
    half = std::min({half, b.End - b.Start, b.Start, sound_->size() - b.Start});
    v.SeamAt = half;
    for (std::size_t i = b.End - half; i < b.End; ++i) v.Played.push_back(y[i]);
    for (std::size_t i = b.Start; i < b.Start + half; ++i) v.Played.push_back(y[i]);
    for (std::size_t i = b.Start - half; i < b.Start + half; ++i) v.Natural.push_back(y[i]);
    return v;
}

std::string TMakeLoop::PlayPhases(const SplitResult& r, int loops, bool loopOnly) {
    // A failed split returns before anything is stopped, so whatever is playing goes on.
    if (!r.Ok()) return r.Error;
    form_.StopAllTests();
    SlotSound sound;
    sound.Rate = rate_;
    if (loopOnly) {
        previewBytes_ = r.Phases[1];
        // The -1 stands for a loop without end, in place of a number of rounds. Only the Loop part
        // is filled, so there is no start or end to play.
        previewLayout_ = {r.Borders.Start, r.Borders, -1};
        sound.Loop = previewBytes_;
    } else {
        SlotSound phases{r.Phases[0], r.Phases[1], r.Phases[2], rate_};
        previewBytes_ = RenderSlotSound(phases, loops);
        // From the play position within the start, else from the loop.
        const std::size_t skip = std::min({playFrom_, r.Phases[0].size(), previewBytes_.size()});
        // With a start of 1000 bytes, a play position of 300 drops 300 bytes; one of 1200 drops
        // 1000, so the preview begins with the loop.
        previewBytes_.erase(previewBytes_.begin(), previewBytes_.begin() + std::ptrdiff_t(skip));
        // The skipped length is kept so that PreviewCursor can turn the player's offset back into
        // a place in the sound.
        previewLayout_ = {skip, r.Borders, loops};
        sound.Start = previewBytes_;
    }
    if (!form_.PcPlayer) form_.PcPlayer = std::make_unique<TSlotPlayer>(FactoryThrough(&form_.MakeAudioOutput));
    // With its bytes as the image, the player says where in them it is.
    if (std::string error = form_.PcPlayer->Play(sound, kPreviewTag, previewBytes_); !error.empty())
        return "No sound device: the PC cannot play the sample (" + error + ")";
    // The text must begin with "Playing ": PlayTimerTimer looks for that when the sound is over,
    // to put the usual status text back.
    form_.Status.SetPanelText(0, "Playing the loop of " + std::string(SlotName(slot_)) + " on the PC (8-bit, " +
                                     std::to_string(rate_) + " Hz)");
    // The timer's handler notices the end of the playback and then switches the timer off.
    form_.PlayTimer.SetEnabled(true);
    Changed();
    return "";
}

std::string TMakeLoop::Preview(int loops) { return PlayPhases(Split(), std::max(loops, 1), false); }

// The count of 0 has no effect, as PlayPhases ignores it for the loop alone.
std::string TMakeLoop::PreviewLoop() { return PlayPhases(Split(), 0, true); }

void TMakeLoop::StopPreview() {
    if (Previewing()) form_.PcPlayer->Abort();
    Changed();
}

// "Play on PC" uses the same player with the slot's number as its tag, so a slot playing there is
// not taken for a preview and StopPreview leaves it alone.
bool TMakeLoop::Previewing() const { return form_.PcPlayer && form_.PcPlayer->Tag() == kPreviewTag; }

std::optional<std::size_t> TMakeLoop::PreviewCursor() const {
    if (!Previewing()) return std::nullopt;
    const auto heard = form_.PcPlayer->HeardOffset();
    if (!heard) return std::nullopt;
    return std::min(PreviewSampleAt(previewLayout_, *heard), sound_->size());
}

// Splits first, then tests the memory and the placement, and writes the slot last, so each refusal
// leaves the slot's header and bytes as they were.
bool TMakeLoop::Apply() {
    TMainForm::TEditStep step(form_, "Make loop " + std::string(SlotName(slot_)));
    form_.StopAllTests();
    const SplitResult r = Split();
    if (!r.Ok()) return false;
    const SplicedSlot made = ThreePhaseLoopSlot(r.Phases, rate_);
    SampleDesc_T& slot = form_.Slots[std::size_t(slot_)];
    // The new header is built on a copy, because the placement test needs it complete while the
    // slot still holds the old one.
    SampleHeader after = slot.Header;
    after.Phase1Len = made.Header.Phase1Len;
    after.Phase2Len = made.Header.Phase2Len;
    after.Phase3Len = made.Header.Phase3Len;
    after.TotalLen = made.Header.TotalLen;
    after.Loop = 1;
    after.ThreePhases = 1;
    after.Rate8k = made.Header.Rate8k;
    if (ImportBudgetExceeded(filecmd::SumTotalLen(form_), slot.Header.TotalLen, std::uint64_t(made.Header.TotalLen),
                             filecmd::ImportMemory(form_)) ||
        !PlacementTakes(SlotHeadersOf(form_.Slots), slot_, after, form_.BlockSize, filecmd::ImportMemory(form_))) {
        filecmd::ShowFileError(form_, {FileMsg::Flash1, 0, 0});
        return false;
    }
    slot.Header = after;
    form_.SlotData[std::size_t(slot_)] = made.Image;
    slot.Changed = 1;
    // A sound read from the module stays named as such, not as its slot.
    slot.Phase1File = soundFile_;
    slot.Phase2File = soundFile_;
    slot.Phase3File = soundFile_;
    form_.ShowSlotOptions(slot_);
    form_.ApplySlotOptions(slot_);
    if (slot_ == 1) form_.ShowServoCurve(1);
    form_.Status.SetPanelText(0, form_.Ok1.Caption());
    // Both snapshots are taken after the slot is written. Otherwise SlotUnchanged would see
    // Apply's own changes as foreign, and the next opening would discard this work.
    applied_ = Work();
    NoteSlot();
    Changed();
    return true;
}

}  // namespace kx

namespace kx {

// Work is reused only for the same slot; opening another slot replaces it. An empty slot still
// opens the dialog, just without a sound.
void TMainForm::POMakeLoopClick(TObject* Sender) {
    const int s = TagOf(Sender);
    if (s < 1 || s > kSlotCount || Busy()) return;
    StopAllTests();
    // The work left in the dialog comes back while its slot is as it was.
    if (!(MakeLoop && MakeLoop->Slot() == s && MakeLoop->SlotUnchanged())) {
        MakeLoop = std::make_unique<TMakeLoop>(*this, s);
        MakeLoop->TakeSlotSound();
    }
    if (ShowMakeLoop) ShowMakeLoop();
}

void TMainForm::MakeLoopClosed() {
    if (!MakeLoop) return;
    // Cleared before StopPreview, which would otherwise call back into the view that is closing.
    MakeLoop->OnChange = nullptr;
    if (MakeLoop->Previewing()) MakeLoop->StopPreview();
    // Nothing to come back to: the next opening starts from the slot.
    if (!MakeLoop->HasUnappliedWork()) MakeLoop.reset();
}

}  // namespace kx
