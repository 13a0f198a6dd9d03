// The toolkit seam: everything the program needs from a windowing toolkit
// that is not a control. Two realisations: the Qt one (app/qt) and the
// headless one (HeadlessApplication) used by kxvaze-cli and the tests.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kx {

enum class TMsgDlgType { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3, mtCustom = 4 };

enum class TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp };

enum class TCursor { crDefault, crHourGlass };

// A modal message box as the program wants it shown. An empty Caption means
// the toolkit's own caption for the type; ButtonCaptions, where not empty,
// overrides the captions of the buttons in order (an empty entry keeps the
// toolkit's caption).
struct TMessageBox {
    std::string Text;
    std::string Caption;
    TMsgDlgType Type = TMsgDlgType::mtError;
    std::vector<TMsgDlgBtn> Buttons{TMsgDlgBtn::mbOK};
    std::vector<std::string> ButtonCaptions;
    // The button that Enter presses (an index into Buttons); -1: the first.
    int DefaultButton = -1;
};

// Open/save dialog settings. Filter uses the "Text|pattern;pattern|..." form.
struct TFileDialog {
    std::string Title;
    std::string Filter;
    std::string DefaultExt;
    std::string FileName;
    std::string InitialDir;
    // false: the program asks itself before it replaces anything (it knows
    // of more files than the one named).
    bool ConfirmOverwrite = true;
};

using TimerId = int;

// What the watcher of a descriptor waits for next: the descriptor becoming
// readable, a time passing (nanoseconds, -1: none), or both.
struct TDescriptorWait {
    bool Readable = true;
    long long AfterNs = -1;
};

class TApplication {
public:
    TApplication();
    virtual ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Handles everything already due (posted calls, due timers, toolkit
    // events) and returns without waiting.
    virtual void ProcessMessages() = 0;

    // Blocks until at least one thing was handled (a posted call, a timer,
    // a toolkit event) or until Wake() is called; then returns. Never spins.
    virtual void HandleMessage() = 0;

    // Makes a HandleMessage() that is blocked return. Any thread.
    virtual void Wake() = 0;

    // Runs fn on the user-interface thread and returns after it has run.
    // Called from other threads. Returns false, without running fn, when the
    // owner's calls were cancelled (before or while waiting).
    bool Synchronize(const void* owner, std::function<void()> fn);

    // Drops the pending calls of owner, releases their waiting threads and
    // refuses further calls of owner until ForgetOwner(owner).
    void CancelSynchronize(const void* owner);
    void ForgetOwner(const void* owner);

    // Lets the user-interface thread wait on a descriptor itself, so that
    // bytes reach their handler without a hand-over between threads. While
    // fd is watched, onReady runs on the user-interface thread whenever the
    // wait it last asked for is over, and says what to wait for next. False:
    // this toolkit does not offer it, and the caller keeps its own thread.
    virtual bool WatchDescriptor(int fd, std::function<TDescriptorWait()> onReady) {
        (void)fd;
        (void)onReady;
        return false;
    }
    virtual void UnwatchDescriptor(int fd) { (void)fd; }
    // Runs fd's onReady at the next round of the loop, whatever it waits for.
    virtual void LookAtDescriptor(int fd) { (void)fd; }

    // Timers fire on the user-interface thread while messages are handled.
    virtual TimerId StartTimer(unsigned intervalMs, std::function<void()> onTimer) = 0;
    virtual void StopTimer(TimerId id) = 0;

    // Modal dialogs. ShowMessage returns the index of the button pressed
    // (or -1 when the box was closed otherwise).
    virtual int ShowMessage(const TMessageBox& box) = 0;
    // A question that does not stop what runs below it: the box stays open
    // while messages are handled, and onAnswer gets the button's index (-1:
    // closed otherwise) once the user has answered. Returns an id for
    // DropQuestion, which closes the box unanswered. By default a modal box.
    using TQuestionId = int;
    virtual TQuestionId AskMessage(const TMessageBox& box, std::function<void(int)> onAnswer) {
        onAnswer(ShowMessage(box));
        return 0;
    }
    virtual void DropQuestion(TQuestionId id) { (void)id; }
    // An ending that no one may be there to answer (a signal): the modal
    // boxes open are closed unanswered, and from now on ShowMessage returns
    // -1 at once.
    virtual void EndModalMessages() {}
    virtual std::optional<std::string> OpenFile(const TFileDialog& dlg) = 0;
    virtual std::optional<std::string> SaveFile(const TFileDialog& dlg) = 0;

    virtual void SetCursor(TCursor cursor) = 0;

    // Milliseconds on a monotonic clock.
    static long long NowMs();
    // Nanoseconds on the same clock.
    static long long NowNs();

protected:
    // Runs the posted calls that are waiting; returns how many ran.
    // Realisations call it from ProcessMessages/HandleMessage.
    int RunPostedCalls();
    bool HasPostedCalls();

    // Called (under no lock) when a call was posted from another thread, so
    // the realisation can wake its event loop.
    virtual void OnCallPosted() { Wake(); }

private:
    struct SyncState;
    std::unique_ptr<SyncState> sync_;
};

}  // namespace kx
