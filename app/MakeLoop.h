// "Make loop…": one sound cut into a slot's start, loop and end with
// seamless seams. The dialog's state and commands without a window; the Qt
// view (app/qt/MakeLoopDialog) draws it and forwards the user's actions.
#pragma once

#include "app/LoopEditing.h"
#include "convert/Dither.h"
#include "convert/LoopSearch.h"
#include "convert/LoopSplit.h"
#include "convert/SustainLoops.h"
#include "model/SampleDesc.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kx {

class TMainForm;

// How near a press must be to a border's line to take hold of it.
inline constexpr double kBorderGrabPx = 4.0;
// How many loops Find loop points offers to step through.
inline constexpr std::size_t kLoopCandidates = 5;

class TMakeLoop {
public:
    // For slot s (1..5), at its channel's rate.
    TMakeLoop(TMainForm& form, int slot);
    ~TMakeLoop();
    TMakeLoop(const TMakeLoop&) = delete;
    TMakeLoop& operator=(const TMakeLoop&) = delete;

    int Slot() const { return slot_; }
    int Rate() const { return rate_; }

    // --- The sound ---
    // Any file libsndfile reads, converted to the channel's rate; a sound
    // that could not fit into the module even alone is refused. "" when it
    // was taken, else why not (the sound held before stays).
    std::string OpenFile(const std::string& path);
    // The open dialog, then OpenFile. "" when a sound was taken or the
    // user cancelled.
    std::string ChooseFile();
    // The slot's own sound as it plays; its loop, if it has one, becomes
    // the borders. False for an empty slot.
    bool TakeSlotSound();
    const std::vector<float>& Sound() const { return *sound_; }
    const std::string& SoundName() const { return soundName_; }
    bool HasSound() const { return sound_->size() >= 3; }

    // --- The borders (samples) ---
    enum class TBorder { Start, End };
    // The border a press at x takes hold of: the nearer one within grabPx
    // of its line, none further away (a press there moves the play
    // position, never a border).
    static std::optional<TBorder> BorderAt(double x, double startX, double endX, double grabPx = kBorderGrabPx);
    LoopBorders Borders() const { return borders_; }
    // Clamped so that each phase keeps at least one sample.
    void SetBorders(LoopBorders b);
    void MoveBorder(TBorder which, std::ptrdiff_t by);   // keyboard: arrows, page keys; a step
    void DragBorder(TBorder which, std::size_t to);      // mouse; the drag's end is the step
    // Typed values: a step.
    void TypeBorders(LoopBorders b);
    // A border typed in the unit chosen; the other border stays.
    void TypeBorder(TBorder which, double value);
    // A border in the unit chosen.
    double BorderValue(TBorder which) const;
    TBorderUnit Unit = TBorderUnit::Ms;

    // --- The stretch of the sound the picture shows ---
    TViewSpan View() const { return ClipView(view_, sound_->size()); }
    void ShowWhole();
    void ZoomAt(double anchorSample, double factor);  // factor < 1 zooms in
    void ScrollTo(std::size_t from);
    void ZoomToBorder(TBorder which);

    // --- Where Preview starts: a click on the waveform puts it there.
    // Within the start it starts there, later at the loop's start.
    std::size_t PlayPosition() const { return playFrom_; }
    void SetPlayPosition(std::size_t at);

    // --- The dialog's own undo: each user action is a step of the work
    // (sound, borders, crossfade, fades, dither).
    // The work as it stands becomes a step, when it differs from the last.
    void NoteStep();
    bool CanUndo() const { return at_ > 0; }
    bool CanRedo() const { return at_ + 1 < steps_.size(); }
    void Undo();
    void Redo();

    // --- Closing and coming back ---
    // Work that Apply would write and the slot does not hold: changes since
    // the dialog took the slot's sound, or since the last Apply.
    bool HasUnappliedWork() const;
    // The question a close with such work asks ("" when none).
    std::string CloseQuestion() const;
    // Whether the slot is as it was when this work began or was last
    // applied (and its channel's rate the same): the dialog then reopens
    // on this work instead of starting anew.
    bool SlotUnchanged() const;
    // The best loops over the part of the sound that holds, as
    // `kxvaze-cli split` finds them, the best taken; a sound too short for
    // that search moves both borders to the best seam within the search
    // range instead (and offers no candidates).
    void FindLoopPoints();
    double Quality() const { return quality_; }
    std::size_t SearchRange() const;
    // The loops found, best first, until the sound changes.
    const std::vector<LoopCandidate>& Candidates() const { return candidates_; }
    // The candidate last taken; nullopt before a search.
    std::optional<std::size_t> CandidateIndex() const;
    // Whether the borders are still that candidate's.
    bool OnCandidate() const;
    // Takes the candidate `by` places down (positive) or up the ranking,
    // stopping at either end: a step.
    void StepCandidate(int by);
    bool CanStepCandidate(int by) const;

    // --- Settings ---
    double CrossfadeMs = 0.0;
    DitherKind Dither = DitherKind::Tpdf;
    double FadeInMs = 0.0;
    double FadeOutMs = 0.0;
    // Auto ramps a loop that would step by more than 1 dB, as split does.
    DecayRamp Ramp = DecayRamp::Auto;
    // The loudest sample brought to full scale before the phases are cut.
    bool Normalize = false;
    // The ramp the settings give the loop now: dB, 0 for none.
    double RampDb() const;
    // What Normalize brings (dB; 0 when off or when the sound is silent).
    double NormalizeDb() const;
    // The sound's samples are multiplied by this on their way into the
    // phases, the search and the picture.
    float Gain() const { return Normalize ? soundGain_ : 1.0f; }
    SplitSettings Settings() const;
    // What Apply would write, the prepared sound included.
    SplitResult Split() const;

    // --- Seam view: the samples played across the loop's seam (the end
    // of the loop, then its start) over those the sound itself has around
    // the loop's start; both 2 * half long, the seam in the middle.
    struct TSeamView {
        std::vector<float> Played;
        std::vector<float> Natural;
        std::size_t SeamAt = 0;
    };
    TSeamView SeamView(std::size_t half) const;

    // --- Preview through the PC's sound output ---
    // The start, the loop `loops` times, the end. "" when it plays.
    std::string Preview(int loops = 3);
    // The loop alone, round and round until StopPreview.
    std::string PreviewLoop();
    void StopPreview();
    bool Previewing() const;
    // The sample of the sound heard now, as the playback reports it;
    // nullopt when no preview is heard.
    std::optional<std::size_t> PreviewCursor() const;

    // --- Apply ---
    // Writes the three phases into the slot as "3 phases loop" at the
    // channel's rate, after the budget test of the phase import; a refusal
    // shows that import's message and changes nothing. True when applied.
    bool Apply();

    // Called after every change the view should show.
    std::function<void()> OnChange;

private:
    struct TWork {
        std::shared_ptr<const std::vector<float>> Sound;
        std::string SoundName;
        std::string SoundFile;  // "" for a slot's sound that no file holds
        int Rate = 0;
        LoopBorders Borders;
        double CrossfadeMs = 0, FadeInMs = 0, FadeOutMs = 0;
        DitherKind Dither = DitherKind::Tpdf;
        DecayRamp Ramp = DecayRamp::Auto;
        bool Normalize = false;
        bool operator==(const TWork&) const = default;
    };
    TWork Work() const;
    void PutWork(const TWork& w);
    // The slot as this work knows it.
    void NoteSlot();
    void Changed();
    void UpdateQuality();
    // A sound taken into the work: the view, the gain and the candidates
    // follow it.
    void TakeSound(std::shared_ptr<const std::vector<float>> sound);
    std::vector<float> GainedSound() const;
    void FollowCandidate();
    std::string PlayPhases(const SplitResult& r, int loops, bool loopOnly);

    TMainForm& form_;
    int slot_;
    int rate_;
    std::shared_ptr<const std::vector<float>> sound_ = std::make_shared<const std::vector<float>>();
    std::string soundName_;
    std::string soundFile_;
    LoopBorders borders_;
    double quality_ = 0.0;
    std::size_t playFrom_ = 0;
    TViewSpan view_;
    float soundGain_ = 1.0f;
    std::vector<LoopCandidate> candidates_;
    std::size_t candidateAt_ = 0;
    // What the preview plays: its bytes (the player reports positions in
    // them) and where they come from in the sound.
    std::vector<std::uint8_t> previewBytes_;
    TPreviewLayout previewLayout_;
    std::vector<TWork> steps_;
    std::size_t at_ = 0;
    TWork applied_;  // what the slot holds of this work
    std::uint64_t slotVersion_ = 0;
    SampleHeader slotHeader_;
    bool channel8k_ = false;
};

}  // namespace kx
