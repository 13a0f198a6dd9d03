// The main window: every control, menu and component of the window as a
// control object, the data the handlers share, and every handler. The
// handlers are defined in the folder of the area they belong to
// (link/form/, model/form/, files/form/, app/); this header is the one place
// that declares them, in one section per area.
#pragma once

#include "app/MyDialogs.h"
#include "app/ProgramTexts.h"
#include "app/SlotMenuRows.h"
#include "app/controls/Button.h"
#include "app/controls/FileDialog.h"
#include "app/controls/Form.h"
#include "app/controls/Label.h"
#include "app/controls/Menu.h"
#include "app/controls/PageControl.h"
#include "app/controls/RadioGroup.h"
#include "app/controls/StatusBar.h"
#include "app/controls/Timer.h"
#include "app/controls/TrackBar.h"
#include "audio/SlotPlayer.h"
#include "convert/ServoFromSound.h"
#include "model/EditHistory.h"
#include "model/SampleDesc.h"
#include "model/SlotImage.h"
#include "model/ServoCurve.h"
#include "model/WaveformRaster.h"
#include "model/WaveformSummary.h"
#include "platform/Application.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kx {

class TSerial;
class TDeviceTree;
class TMakeLoop;
class TServoFromSoundDialog;

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

// Where the form runs: the program's directory (for the settings file) and
// the screen it is centred on.
struct TFormEnvironment {
    std::string ProgramDir;
    int ScreenWidth = 1920;
    int ScreenHeight = 1080;
};

class TMainForm : public TForm {
public:
    // Builds every control and runs FormCreate.
    explicit TMainForm(TApplication& app, TFormEnvironment env = {});
    ~TMainForm() override;

    TApplication& App;
    const TFormEnvironment Environment;

    // ===================================================================
    // Controls, in parent-before-child order (the view walks them in this
    // order). The layout (places, captions, Tags, hints, initial states,
    // handlers) is set in app/MainFormLayout.cpp.
    // ===================================================================

    // --- Channel A ---
    TGroupBox AGroup{"AGroup", this};
    TRadioButton A16kHz{"A16kHz", &AGroup}, A8kHz{"A8kHz", &AGroup};
    TCheckBox AMomentary{"AMomentary", &AGroup};
    TButton AUpload{"AUpload", &AGroup};
    TGroupBox A1Group{"A1Group", &AGroup};
    TPaintBox A1Paint{"A1Paint", &A1Group};
    TRadioGroup RdGrpA1{"RdGrpA1", &A1Group};
    TGroupBox TmGrpA1{"TmGrpA1", &A1Group};
    TLabel A1Time{"A1Time", &TmGrpA1}, A1Size{"A1Size", &TmGrpA1};
    TButton A1Test{"A1Test", &A1Group};
    TGroupBox A2Group{"A2Group", &AGroup};
    TPaintBox A2Paint{"A2Paint", &A2Group};
    TRadioGroup RdGrpA2{"RdGrpA2", &A2Group};
    TGroupBox TmGrpA2{"TmGrpA2", &A2Group};
    TLabel A2Time{"A2Time", &TmGrpA2}, A2Size{"A2Size", &TmGrpA2};
    TButton A2Test{"A2Test", &A2Group};

    TPageControl PageControl1{"PageControl1", &AGroup};
    TTabSheet MemSheet{"MemSheet", PageControl1};
    TTabSheet SchaltSheet{"SchaltSheet", PageControl1};
    // "Memory" page
    TCheckBox A1Hilf{"A1Hilf", &MemSheet};
    TButton A1SetToZero{"A1SetToZero", &MemSheet};
    TRadioButton A1Schalt{"A1Schalt", &MemSheet}, A1Servo{"A1Servo", &MemSheet};
    // While A1 plays on the PC: the servo as the module would move it.
    TPaintBox A1ServoArm{"A1ServoArm", &MemSheet};
    TLabel A1ServoNow{"A1ServoNow", &MemSheet};
    TTrackBar A1SrvTrkBr1{"A1SrvTrkBr1", &MemSheet}, A1SrvTrkBr2{"A1SrvTrkBr2", &MemSheet}, A1SrvTrkBr3{"A1SrvTrkBr3", &MemSheet}, A1SrvTrkBr4{"A1SrvTrkBr4", &MemSheet}, A1SrvTrkBr5{"A1SrvTrkBr5", &MemSheet};
    TTrackBar A1SrvTrkBr6{"A1SrvTrkBr6", &MemSheet}, A1SrvTrkBr7{"A1SrvTrkBr7", &MemSheet}, A1SrvTrkBr8{"A1SrvTrkBr8", &MemSheet}, A1SrvTrkBr9{"A1SrvTrkBr9", &MemSheet}, A1SrvTrkBr10{"A1SrvTrkBr10", &MemSheet};
    TTrackBar A1SrvTrkBr11{"A1SrvTrkBr11", &MemSheet}, A1SrvTrkBr12{"A1SrvTrkBr12", &MemSheet}, A1SrvTrkBr13{"A1SrvTrkBr13", &MemSheet}, A1SrvTrkBr14{"A1SrvTrkBr14", &MemSheet}, A1SrvTrkBr15{"A1SrvTrkBr15", &MemSheet};
    TTrackBar A1SrvTrkBr16{"A1SrvTrkBr16", &MemSheet}, A1SrvTrkBr17{"A1SrvTrkBr17", &MemSheet}, A1SrvTrkBr18{"A1SrvTrkBr18", &MemSheet}, A1SrvTrkBr19{"A1SrvTrkBr19", &MemSheet};
    TLabel A1SrvPrm1{"A1SrvPrm1", &MemSheet}, A1SrvPrm2{"A1SrvPrm2", &MemSheet}, A1SrvPrm3{"A1SrvPrm3", &MemSheet}, A1SrvPrm4{"A1SrvPrm4", &MemSheet}, A1SrvPrm5{"A1SrvPrm5", &MemSheet};
    TLabel A1SrvPrm6{"A1SrvPrm6", &MemSheet}, A1SrvPrm7{"A1SrvPrm7", &MemSheet}, A1SrvPrm8{"A1SrvPrm8", &MemSheet}, A1SrvPrm9{"A1SrvPrm9", &MemSheet}, A1SrvPrm10{"A1SrvPrm10", &MemSheet};
    TLabel A1SrvPrm11{"A1SrvPrm11", &MemSheet}, A1SrvPrm12{"A1SrvPrm12", &MemSheet}, A1SrvPrm13{"A1SrvPrm13", &MemSheet}, A1SrvPrm14{"A1SrvPrm14", &MemSheet}, A1SrvPrm15{"A1SrvPrm15", &MemSheet};
    TLabel A1SrvPrm16{"A1SrvPrm16", &MemSheet}, A1SrvPrm17{"A1SrvPrm17", &MemSheet}, A1SrvPrm18{"A1SrvPrm18", &MemSheet}, A1SrvPrm19{"A1SrvPrm19", &MemSheet};

    // "Switch" page
    TGroupBox GroupBox2{"GroupBox2", &SchaltSheet};
    TLabel A3SrvPrm1{"A3SrvPrm1", &GroupBox2};
    TTrackBar A3SrvTrkBr1{"A3SrvTrkBr1", &GroupBox2};
    TGroupBox GroupBox3{"GroupBox3", &SchaltSheet};
    TLabel A3SrvPrm2{"A3SrvPrm2", &GroupBox3};
    TTrackBar A3SrvTrkBr2{"A3SrvTrkBr2", &GroupBox3};
    TGroupBox GroupBox4{"GroupBox4", &SchaltSheet};
    TLabel A3SrvPrm3{"A3SrvPrm3", &GroupBox4};
    TTrackBar A3SrvTrkBr3{"A3SrvTrkBr3", &GroupBox4};

    TGroupBox A3Group{"A3Group", &SchaltSheet};
    TPaintBox A3Paint{"A3Paint", &A3Group};
    TRadioGroup RdGrpA3{"RdGrpA3", &A3Group};
    TGroupBox GroupBox9{"GroupBox9", &A3Group};
    TLabel A3Time{"A3Time", &GroupBox9}, A3Size{"A3Size", &GroupBox9};
    TButton A3Test{"A3Test", &A3Group};

    // --- Channel B ---
    TGroupBox BGroup{"BGroup", this};
    TRadioButton B16kHz{"B16kHz", &BGroup}, B8kHz{"B8kHz", &BGroup};
    TCheckBox BMomentary{"BMomentary", &BGroup};
    TButton BUpload{"BUpload", &BGroup};
    TGroupBox B1Group{"B1Group", &BGroup};
    TPaintBox B1Paint{"B1Paint", &B1Group};
    TRadioGroup RdGrpB1{"RdGrpB1", &B1Group};
    TGroupBox TmGrpB1{"TmGrpB1", &B1Group};
    TLabel B1Time{"B1Time", &TmGrpB1}, B1Size{"B1Size", &TmGrpB1};
    TButton B1Test{"B1Test", &B1Group};
    TGroupBox B2Group{"B2Group", &BGroup};
    TPaintBox B2Paint{"B2Paint", &B2Group};
    TRadioGroup RdGrpB2{"RdGrpB2", &B2Group};
    TGroupBox TmGrpB2{"TmGrpB2", &B2Group};
    TLabel B2Time{"B2Time", &TmGrpB2}, B2Size{"B2Size", &TmGrpB2};
    TButton B2Test{"B2Test", &B2Group};

    // --- Memory display, download button, status bar ---
    TGroupBox ProgGroup{"ProgGroup", this};
    TGauge Gauge{"Gauge", &ProgGroup};
    TButton DownLoad{"DownLoad", this};
    // Beside Download while a transfer runs: stops it after the block under
    // way, and shows how long it has still to go.
    TButton StopTransfer{"StopTransfer", this};
    TLabel TimeLeft{"TimeLeft", this};
    TStatusBar Status{"Status", this};

    // --- Main menu ---
    TMainMenu MainMenu1{"MainMenu1"};
    TMenuItem MFile{"MFile", &MainMenu1.Items, "File "};
    TMenuItem Projektladen1{"Projektladen1", &MFile, "Load Project "};
    TMenuItem Projektspeichern1{"Projektspeichern1", &MFile, "Save Project     "};
    TMenuItem MISaveAs{"MISaveAs", &MFile, "Save Project As\u2026"};
    TMenuItem N5{"N5", &MFile, "-"};
    TMenuItem MIUploadall{"MIUploadall", &MFile, "Upload all samples       "};
    TMenuItem MIDownload{"MIDownload", &MFile, "Download    "};
    TMenuItem N6{"N6", &MFile, "-"};
    TMenuItem MIQuit{"MIQuit", &MFile, "Quit       "};
    // (the recent projects "&1 name" ... follow N6, with a line after them)
    TMenuItem MEdit{"MEdit", &MainMenu1.Items, "Edit"};
    TMenuItem MIUndo{"MIUndo", &MEdit, "Undo"};
    TMenuItem MIRedo{"MIRedo", &MEdit, "Redo"};
    TMenuItem MCOM{"MCOM", &MainMenu1.Items, "COM"};
    TMenuItem Autosuchen1{"Autosuchen1", &MCOM, "Scan automatically"};
    TMenuItem Neusuchen1{"Neusuchen1", &MCOM, "New scan      "};
    TMenuItem N2{"N2", &MCOM, "-"};
    // (port items "COM<n>" follow N2; ScanPorts adds and removes them)
    TMenuItem MIModus{"MIModus", &MainMenu1.Items, " Control "};
    TMenuItem SteuerMem{"SteuerMem", &MIModus, " Memory Control "};
    TMenuItem SteuerSchalt{"SteuerSchalt", &MIModus, "  Switch Control  "};
    TMenuItem MInfo{"MInfo", &MainMenu1.Items, "Info"};
    TMenuItem MIInfo{"MIInfo", &MInfo, "Info    "};

    // --- Slot pop-up menus (rows: TSlotMenuRow; Tag = slot number) ---
    TPopupMenu A1Popup{"A1Popup"};
    TMenuItem POPhase1{"POPhase1", &A1Popup.Items}, POPhase2{"POPhase2", &A1Popup.Items}, POPhase3{"POPhase3", &A1Popup.Items}, POLoad{"POLoad", &A1Popup.Items};
    TMenuItem N1{"N1", &A1Popup.Items}, POClear{"POClear", &A1Popup.Items}, POUpload{"POUpload", &A1Popup.Items};
    TMenuItem N4{"N4", &A1Popup.Items}, POSave{"POSave", &A1Popup.Items}, POSample{"POSample", &A1Popup.Items};
    TPopupMenu A2PopUp{"A2PopUp"};
    TMenuItem MenuItem1{"MenuItem1", &A2PopUp.Items}, MenuItem2{"MenuItem2", &A2PopUp.Items}, MenuItem3{"MenuItem3", &A2PopUp.Items}, Sampleladen2{"Sampleladen2", &A2PopUp.Items};
    TMenuItem MenuItem4{"MenuItem4", &A2PopUp.Items}, Clear1{"Clear1", &A2PopUp.Items}, Upload1{"Upload1", &A2PopUp.Items};
    TMenuItem MenuItem15{"MenuItem15", &A2PopUp.Items}, Speichern1{"Speichern1", &A2PopUp.Items}, Sample1{"Sample1", &A2PopUp.Items};
    TPopupMenu B1PopUp{"B1PopUp"};
    TMenuItem MenuItem5{"MenuItem5", &B1PopUp.Items}, MenuItem6{"MenuItem6", &B1PopUp.Items}, MenuItem7{"MenuItem7", &B1PopUp.Items}, Sampleladen3{"Sampleladen3", &B1PopUp.Items};
    TMenuItem MenuItem8{"MenuItem8", &B1PopUp.Items}, Clear2{"Clear2", &B1PopUp.Items}, Upload2{"Upload2", &B1PopUp.Items};
    TMenuItem MenuItem16{"MenuItem16", &B1PopUp.Items}, Speichern2{"Speichern2", &B1PopUp.Items}, Sample2{"Sample2", &B1PopUp.Items};
    TPopupMenu B2PopUp{"B2PopUp"};
    TMenuItem MenuItem9{"MenuItem9", &B2PopUp.Items}, MenuItem10{"MenuItem10", &B2PopUp.Items}, MenuItem11{"MenuItem11", &B2PopUp.Items}, Sampleladen4{"Sampleladen4", &B2PopUp.Items};
    TMenuItem MenuItem12{"MenuItem12", &B2PopUp.Items}, Clear3{"Clear3", &B2PopUp.Items}, Upload3{"Upload3", &B2PopUp.Items};
    TMenuItem MenuItem18{"MenuItem18", &B2PopUp.Items}, Speichern3{"Speichern3", &B2PopUp.Items}, Sample3{"Sample3", &B2PopUp.Items};
    TPopupMenu A3PopUp{"A3PopUp"};
    TMenuItem MenuItem13{"MenuItem13", &A3PopUp.Items}, MenuItem14{"MenuItem14", &A3PopUp.Items}, MenuItem17{"MenuItem17", &A3PopUp.Items}, Sampleladen5{"Sampleladen5", &A3PopUp.Items};
    TMenuItem MenuItem20{"MenuItem20", &A3PopUp.Items}, Clear4{"Clear4", &A3PopUp.Items}, Upload4{"Upload4", &A3PopUp.Items};
    TMenuItem MenuItem23{"MenuItem23", &A3PopUp.Items}, Speichern4{"Speichern4", &A3PopUp.Items}, Sample4{"Sample4", &A3PopUp.Items};
    // LineBeforePlay and PlayOnPc.
    TMenuItem N7{"N7", &A1Popup.Items}, POPlay{"POPlay", &A1Popup.Items};
    TMenuItem MenuItem24{"MenuItem24", &A2PopUp.Items}, Play1{"Play1", &A2PopUp.Items};
    TMenuItem MenuItem25{"MenuItem25", &B1PopUp.Items}, Play2{"Play2", &B1PopUp.Items};
    TMenuItem MenuItem26{"MenuItem26", &B2PopUp.Items}, Play3{"Play3", &B2PopUp.Items};
    TMenuItem MenuItem27{"MenuItem27", &A3PopUp.Items}, Play4{"Play4", &A3PopUp.Items};
    // MakeLoop.
    TMenuItem POMakeLoop{"POMakeLoop", &A1Popup.Items}, MakeLoop1{"MakeLoop1", &A2PopUp.Items};
    TMenuItem MakeLoop2{"MakeLoop2", &B1PopUp.Items}, MakeLoop3{"MakeLoop3", &B2PopUp.Items};
    TMenuItem MakeLoop4{"MakeLoop4", &A3PopUp.Items};

    // --- The program's texts: a pop-up menu that is never shown; its
    // captions come from kProgramTexts (app/ProgramTexts.h) ---
    TPopupMenu PopupMenu1{"PopupMenu1"};
    TMenuItem Filt1{"Filt1", &PopupMenu1.Items};
    TMenuItem Stop1{"Stop1", &PopupMenu1.Items};
    TMenuItem Test1{"Test1", &PopupMenu1.Items};
    TMenuItem Mem1{"Mem1", &PopupMenu1.Items};
    TMenuItem Mem2{"Mem2", &PopupMenu1.Items};
    TMenuItem Tast1{"Tast1", &PopupMenu1.Items};
    TMenuItem Tast2{"Tast2", &PopupMenu1.Items};
    TMenuItem Tast3{"Tast3", &PopupMenu1.Items};
    TMenuItem Tast4{"Tast4", &PopupMenu1.Items};
    TMenuItem Tast5{"Tast5", &PopupMenu1.Items};
    TMenuItem Samp1{"Samp1", &PopupMenu1.Items};
    TMenuItem Zeit1{"Zeit1", &PopupMenu1.Items};
    TMenuItem Groe1{"Groe1", &PopupMenu1.Items};
    TMenuItem Local1{"Local1", &PopupMenu1.Items};
    TMenuItem Fort1{"Fort1", &PopupMenu1.Items};
    TMenuItem Zeit2{"Zeit2", &PopupMenu1.Items};
    TMenuItem Samp2{"Samp2", &PopupMenu1.Items};
    TMenuItem Daten1{"Daten1", &PopupMenu1.Items};
    TMenuItem PCM1{"PCM1", &PopupMenu1.Items};
    TMenuItem Rate1{"Rate1", &PopupMenu1.Items};
    TMenuItem Mono1{"Mono1", &PopupMenu1.Items};
    TMenuItem Bit1{"Bit1", &PopupMenu1.Items};
    TMenuItem Format{"Format", &PopupMenu1.Items};
    TMenuItem Wave1{"Wave1", &PopupMenu1.Items};
    TMenuItem Suche1{"Suche1", &PopupMenu1.Items};
    TMenuItem Modul1{"Modul1", &PopupMenu1.Items};
    TMenuItem Modul2{"Modul2", &PopupMenu1.Items};
    TMenuItem LeseA1{"LeseA1", &PopupMenu1.Items};
    TMenuItem LeseA2{"LeseA2", &PopupMenu1.Items};
    TMenuItem LeseB1{"LeseB1", &PopupMenu1.Items};
    TMenuItem LeseB2{"LeseB2", &PopupMenu1.Items};
    TMenuItem LeseA3{"LeseA3", &PopupMenu1.Items};
    TMenuItem Ok1{"Ok1", &PopupMenu1.Items};
    TMenuItem Phase1{"Phase1", &PopupMenu1.Items};
    TMenuItem Phase2{"Phase2", &PopupMenu1.Items};
    TMenuItem Phase3{"Phase3", &PopupMenu1.Items};
    TMenuItem Datei1{"Datei1", &PopupMenu1.Items};
    TMenuItem Flash1{"Flash1", &PopupMenu1.Items};
    TMenuItem Fehler1{"Fehler1", &PopupMenu1.Items};
    TMenuItem Speicher1{"Speicher1", &PopupMenu1.Items};
    TMenuItem Speicher2{"Speicher2", &PopupMenu1.Items};
    TMenuItem Speicher3{"Speicher3", &PopupMenu1.Items};
    TMenuItem Speicher4{"Speicher4", &PopupMenu1.Items};
    TMenuItem Speicher5{"Speicher5", &PopupMenu1.Items};
    TMenuItem Filt3{"Filt3", &PopupMenu1.Items};
    TMenuItem Filt2{"Filt2", &PopupMenu1.Items};
    TMenuItem Load1{"Load1", &PopupMenu1.Items};
    TMenuItem Load2{"Load2", &PopupMenu1.Items};
    TMenuItem Speicher6{"Speicher6", &PopupMenu1.Items};
    TMenuItem SchreibeA1{"SchreibeA1", &PopupMenu1.Items};
    TMenuItem SchreibeA2{"SchreibeA2", &PopupMenu1.Items};
    TMenuItem SchreibeB1{"SchreibeB1", &PopupMenu1.Items};
    TMenuItem SchreibeB2{"SchreibeB2", &PopupMenu1.Items};
    TMenuItem SchreibeA3{"SchreibeA3", &PopupMenu1.Items};
    TMenuItem CRC1{"CRC1", &PopupMenu1.Items};
    TMenuItem Suche2{"Suche2", &PopupMenu1.Items};
    TMenuItem Fehler2{"Fehler2", &PopupMenu1.Items};
    TMenuItem Level1{"Level1", &PopupMenu1.Items};
    TMenuItem Level2{"Level2", &PopupMenu1.Items};
    TMenuItem Level3{"Level3", &PopupMenu1.Items};
    TMenuItem Level4{"Level4", &PopupMenu1.Items};
    TMenuItem Steuer0{"Steuer0", &PopupMenu1.Items};
    TMenuItem Steuer1{"Steuer1", &PopupMenu1.Items};
    TMenuItem Steuer2{"Steuer2", &PopupMenu1.Items};
    TMenuItem N3{"N3", &PopupMenu1.Items};
    TMenuItem Gross1{"Gross1", &PopupMenu1.Items};

    // A1's last pop-up row, ServoFromSound, after the rows every slot has.
    TMenuItem POServoFromSound{"POServoFromSound", &A1Popup.Items};

    // --- Components without a place ---
    TOpenDialog OpenDialog1{"OpenDialog1", App};
    TSaveDialog SaveDialog1{"SaveDialog1", App};
    TTimer Timer1{"Timer1", App};
    TTimer textQuiet_{"TextQuiet", App};  // WaitForText's quiet line
    TTimer Timer2{"Timer2", App};
    TTimer PlayTimer{"PlayTimer", App};

    // The never-shown form holding the dialog captions.
    TDlgForm DlgForm;

    // --- Controls by slot number (1..5) and by index; null outside ---
    TGroupBox* SlotGroup(int slot);
    TPaintBox* SlotPaint(int slot);
    TButton* TestButton(int slot);
    TRadioGroup* ModeGroup(int slot);
    TLabel* TimeLabel(int slot);
    TLabel* SizeLabel(int slot);
    TPopupMenu* SlotPopup(int slot);
    TMenuItem* SlotMenuItem(int slot, TSlotMenuRow row);
    TTrackBar* ServoSlider(int n);               // A1SrvTrkBr<n>, n 1..19
    TLabel* ServoLabel(int n);                   // A1SrvPrm<n>
    TTrackBar* SwitchSlider(int n);              // A3SrvTrkBr<n>, n 1..3
    TLabel* SwitchLabel(int n);                  // A3SrvPrm<n>

    // ===================================================================
    // link: waits and detection
    // ===================================================================
    std::unique_ptr<TSerial> Serial1;  // made in FormShow, freed in FormClose

    std::array<std::uint8_t, 256> RxBuffer{};
    std::int32_t RxCount = 0;
    std::uint8_t RxStoreMode = 0;
    bool RxFlag = false;
    std::uint8_t LastRxByte = 0;
    bool TimeoutFlag = false;

    static constexpr int DefaultPort = 1;
    std::int32_t SelectedPort = 0;
    std::int32_t ReportedMemorySize = 1048576;
    std::int32_t BlockSize = 4096;
    std::int32_t ModuleMemorySize = 1048576;
    std::string FirmwareText = std::string(1, '\0');
    bool SwitchControlAvailable = false;

    void ConfigureForModule(int port);
    void Serial1RxData(TSerial* Sender);
    void Serial1Message(TSerial* Sender, const std::string& RxMessage);
    bool WaitForBytes(int TimeoutMs, int Count);  // true: ended by time-out
    bool WaitForAnyByte(int TimeoutMs);           // true: ended by time-out
    // As WaitForBytes, also ended once a text's 00 is in and the line has
    // been quiet for kTextQuietMs. True: Count bytes did not come.
    bool WaitForText(int TimeoutMs, int Count);
    void Timer1Timer(TObject* Sender);
    void LockWindow();
    void UnlockWindow();

    void ScanPorts();
    // Where the scan looks for devices; null: the running system.
    const TDeviceTree* DeviceTree = nullptr;
    // The by-id names of the listed ports (for a port table of the user's
    // own, else their paths), and of the port in use: an adapter is
    // followed by that name when it comes back, also after it went away.
    std::map<int, std::string> ListedPortIds;
    std::string SelectedPortId;
    // The COM numbers remembered with their adapters (kept in the settings).
    std::map<int, std::string> PortBindings;
    // As read at start: only the window's own changes are written back.
    std::map<int, std::string> PortBindingsRead;
    // The device port n opens: its adapter's under a binding.
    std::string PortDevice(int port) const;
    void MICOM1Click(TObject* Sender);
    void Neusuchen1Click(TObject* Sender);
    // Chooses port n as its COM item does (the start's --port); a port that
    // is not listed is said so, with the system's reason.
    void ChoosePort(int n);
    void Autosuchen1Click(TObject* Sender);
    // The COM item of port n, null when it is not listed.
    TMenuItem* PortItem(int n);
    // A serial line was added or removed (the view follows udev).
    void FormDeviceChange();
    // A device change that came while a transfer or a wait was running is
    // handled once the window is unlocked and no wait runs.
    bool WindowLocked = false;
    int WaitDepth = 0;
    bool DeviceChangePending = false;
    void RunPendingDeviceChange();
    // The identify and firmware exchanges of MICOM1Click; false when the
    // module did not answer.
    bool DetectModule();
    // Whether a reported memory size may replace ModuleMemorySize.
    bool ReportedMemoryUsable() const;
    // The last detection on the chosen port took the module's memory size:
    // files are then held to it, else to the most a module can have.
    bool ModuleMemoryKnown = false;

    // The selected port's device went away (a hang-up, or a device change
    // that removed it): the port is closed, what needs a port is disabled as
    // at start, and the status bar says so until a port is chosen again. A
    // transfer under way ends at its next wait with this text.
    void SelectedPortGone(const std::string& reason);
    void Serial1HangUp(TSerial* Sender);
    bool PortGone = false;
    std::string PortGoneText;
    // The text of a failed wait: "Timeout!", or why the port went away.
    std::string WaitFailureText() const;

    // The module at a glance: status panel 2 names the port, firmware and
    // memory of the module found on the open port, else "no module".
    static constexpr int kModulePanel = 2;
    bool ModuleFound = false;
    std::string ModuleFirmware;  // this detection's text, "" when none came
    void ShowModuleGlance();

    // ===================================================================
    // link: upload and download
    // ===================================================================
    // The gauge's bar during a transfer: light, so that it stands out from
    // the black background and the percentage can be read over both.
    static constexpr TColor ProgressColor = 0x3399FF;
    // Transfers under way (a multi-slot upload counts once).
    int TransferDepth = 0;
    // The user asked to stop: a transfer ends at the end of the exchange
    // under way (a block's answer or its time-out) with the module's own
    // closing command, never inside a block.
    bool StopRequested = false;
    bool CloseWhenStopped = false;
    // Whether a transfer should end now (stopped, or the port went away).
    bool TransferEnding() const { return StopAsked() || PortGone; }
    // Called when the last transfer ended: a close asked meanwhile happens now.
    void TransferEnded();
    void UploadSlot(int k);
    void MIUploadallClick(TObject* Sender);
    void AUploadClick(TObject* Sender);
    void POUploadClick(TObject* Sender);
    void DownLoadClick(TObject* Sender);

    // ===================================================================
    // model: slots, options, servo, waveform, test playback
    // ===================================================================
    // Slots and images, 1-based: index 0 is not used.
    std::array<SampleDesc_T, kSlotCount + 1> Slots;
    std::array<SlotImage, kSlotCount + 1> SlotData;

    // notice: also say "Memory limit reached!" when the budget is over.
    void ShowMemoryUsage(bool notice = true);
    // One user action that refreshes the budget several times (a control
    // mode, a project, an upload of several slots) says "Memory limit
    // reached!" at most once: it holds one of these while it works.
    class TMemoryNoticeOnce {
    public:
        explicit TMemoryNoticeOnce(TMainForm& f) : f_(f) {
            if (f_.memoryNoticeDepth_++ == 0) f_.memoryNoticeShown_ = false;
        }
        ~TMemoryNoticeOnce() { --f_.memoryNoticeDepth_; }
        TMemoryNoticeOnce(const TMemoryNoticeOnce&) = delete;
        TMemoryNoticeOnce& operator=(const TMemoryNoticeOnce&) = delete;

    private:
        TMainForm& f_;
    };
    void ShowSlotTimes();
    void ClearSlot(int k);
    // Clears slot k as "Clear sample" does, but the channel's rate and
    // momentary box stay: the download's slots that it did not send.
    void ClearUnsentSlot(int k);
    void POClearClick(TObject* Sender);

    // Options and control modes
    void ApplySlotOptions(int k);  // k 0..5
    void ShowSlotOptions(int k);   // k 1..5
    // Enables the rows of slot s's menu that its record decides on.
    void ShowSlotMenuRows(int s);
    void AMomentaryClick(TObject* Sender);
    void A16kHzClick(TObject* Sender);
    void RdGrpA1Click(TObject* Sender);
    void PageControl1Changing(TObject* Sender, bool& AllowChange);

    // Servo curve and switch positions
    // One entry a page of A1: kServoCurveLength, more for an A1 past 1 MiB.
    std::vector<std::uint8_t> ServoCurve;
    std::uint8_t SlidersLive = 0;

    // Grows ServoCurve to cover every page of A1 (ExtendServoCurve).
    void FitServoCurve();

    void ReadServoSliders(std::array<std::uint8_t, ServoPointCount>& points);
    void BuildServoCurve(std::vector<std::uint8_t>& dest, int high, int k);
    // What the sliders last built into ServoCurve: a step rebuilds only the
    // entries the moved points shape. Forgotten whenever the curve comes
    // from elsewhere (a file, the module, an undo).
    TServoCurveBuilder servoBuilder_;
    void ShowServoCurve(int k);
    void UpdateServoSliders();
    void A1SrvTrkBr1Change(TObject* Sender);
    void A1SrvTrkBr1KeyDown(TObject* Sender, unsigned short& Key, TShiftState Shift);
    void A1SetToZeroClick(TObject* Sender);
    void Timer2Timer(TObject* Sender);
    void A1HilfClick(TObject* Sender);
    void A1ServoClick(TObject* Sender);
    void A1SchaltClick(TObject* Sender);

    // Waveform display
    bool FirstPaint = true;
    TRect PaintRect;
    // Per slot, what its picture needs of its image; remade by
    // ApplySlotOptions, where every change of a slot's data ends up, so
    // that a repaint never walks the image.
    std::array<WaveformSummary, kSlotCount + 1> WaveSummaries;
    // False where no one sees the pictures (the command line): they are
    // neither drawn nor summarised; what a drawing also does (the slot's
    // menu rows, the servo curve's length) is done all the same.
    bool PicturesShown = true;
    // False where no one can undo (the command line): no undo steps are
    // kept, and no copies of the slots for them.
    bool UndoKept = true;

    void DrawWaveform(int s);
    void RedrawWaveform(int s);
    // Per slot, the picture last drawn (before the play position) and the
    // scene it shows: a redraw of the same scene copies it, one that differs
    // in the servo line alone draws only the line over the sound's picture.
    struct TDrawnWaveform {
        WaveformScene Scene;
        std::uint64_t Version = 0;
        TBitmap Sound;  // without the servo line
        ServoLineSummary Servo;
        TBitmap Picture;
    };
    std::array<TDrawnWaveform, kSlotCount + 1> drawnWaveforms_;
    void DrawPicture(int s);  // the picture alone, into the slot's canvas
    // The colours of the window as the desktop shows it (the view tells):
    // the pictures follow a dark one.
    TColor WindowColor = clBtnFace;
    TColor WindowTextColor = clBtnText;
    WavePalette PictureColours() const;
    void SetWindowColors(TColor window, TColor text);
    void A1PaintPaint(TObject* Sender);
    void A3PaintPaint(TObject* Sender);
    void ShowSlotCaptions();

    // Test playback and live commands
    void StopAllTests();
    void A1TestMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void A1TestMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void A2TestMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void A2TestMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void B1TestMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void B1TestMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void B2TestMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void B2TestMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void A3TestMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void A3TestMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void A3SrvTrkBr1Change(TObject* Sender);
    void A3SrvTrkBr1KeyDown(TObject* Sender, unsigned short& Key, TShiftState Shift);
    void SteuerMemClick(TObject* Sender);
    void SteuerSchaltClick(TObject* Sender);
    // The test buttons' rule: slot s plays while held when its mode group
    // shows "No loop" (or nothing) or its channel's momentary box is checked.
    bool PlaysMomentary(int s);
    // The slot whose test press waits for the module's answer (0: none);
    // its release, arriving inside that wait, is sent once the wait is over.
    int testPressWaiting_ = 0;
    bool testReleaseDue_ = false;

    // Play on PC: a slot through the PC's sound output as the module
    // plays it; works with no module.
    TAudioOutputFactory MakeAudioOutput;     // the window puts in the sound server's; none: no sound device
    std::unique_ptr<TSlotPlayer> PcPlayer;  // made at the first play
    bool NoSoundDeviceShown = false;
    int PlayKeySlot = 0;      // the slot the held space bar plays
    bool PlayToggled = false; // the playing slot waits for a second press
    void POPlayClick(TObject* Sender);  // menu: starts, or stops into the end phase
    void PlayKeyDown(int s);            // space bar over slot s's panel
    void PlayKeyUp();
    void PlayTimerTimer(TObject* Sender);

    // Make loop: a sound cut into start, loop and end (app/MakeLoop.h).
    // The dialog's model, open or kept; the view shows it through ShowMakeLoop.
    std::unique_ptr<TMakeLoop> MakeLoop;
    std::function<void()> ShowMakeLoop;  // unassigned without a window
    // Opens the dialog on slot s: on the work left in it when that is for
    // the same slot and the slot has not changed since, else anew.
    void POMakeLoopClick(TObject* Sender);
    // The dialog closed: its work is kept for the next opening when there
    // is any that is not applied.
    void MakeLoopClosed();

    // "Servo from sound…": the view shows the dialog (app/ServoFromSoundDialog.h)
    // until it is applied or cancelled; without a view nothing is shown.
    std::function<void(TServoFromSoundDialog&)> RunServoFromSound;
    ServoFromSoundSettings ServoFromSoundLast;  // what the dialog opens with
    void POServoFromSoundClick(TObject* Sender);

    // Where Play on PC is: a line on the playing slot's waveform, and for
    // A1 the servo it moves (app/PlayPositionDisplay.cpp).
    int PlayCursorSlot = 0;
    std::int64_t PlayCursorAt = -1;
    void ShowPlayPosition();
    void DrawPlayPosition(int s, TBitmap& picture);
    void A1ServoArmPaint(TObject* Sender);

    // ===================================================================
    // files
    // ===================================================================
    // Sound file import and phases
    void POPhase1Click(TObject* Sender);
    void POPhase2Click(TObject* Sender);
    void POPhase3Click(TObject* Sender);

    // Phase export
    void POSaveClick(TObject* Sender);
    bool WriteWaveHeader(std::FILE* File, int s, std::int32_t n);

    // Sample file
    void POSampleClick(TObject* Sender);
    void POLoadClick(TObject* Sender);
    // Loads a sample file into slot s: the given one, or (path empty) the
    // one the user picks in the open dialog.
    void LoadSample(int s, const std::string& givenPath);

    // Project file
    void Projektladen1Click(TObject* Sender);
    // Loads the given project, or (path empty) the one the user picks.
    void LoadProject(const std::string& givenPath);
    void Projektspeichern1Click(TObject* Sender);

    // Files dropped from the file manager: onto slot s's panel, or onto
    // the window anywhere else.
    void SlotFileDropped(int s, const std::string& path);
    void FormFileDropped(const std::string& path);

    // ===================================================================
    // app: start, close, settings, Info box, hints, message dialogs
    // ===================================================================
    bool AutoScanSetting = false;
    bool LinesSetting = false;
    // The folder each file dialog starts in: the one last used for that kind
    // of file, kept in the settings file.
    std::string SoundFolder, SampleFolder, ProjectFolder;

    void FormCreate();
    void FormShow();
    void FormClose();
    // Asked before the window closes. During a transfer the user chooses
    // whether to stop it; CanClose is then false, and the window closes by
    // itself once the transfer has stopped. While another exchange waits for
    // the module (a detection, a test command), which ends within seconds,
    // CanClose is false and the window closes once the wait is over.
    void FormCloseQuery(bool& CanClose);
    // Closes the window (runs FormClose once); while the module's answer is
    // awaited, once the wait is over: the port is not freed under it.
    void Close();
    bool Closed() const { return closed_; }
    // A signal that ends the program (SIGINT, SIGTERM, SIGHUP), handed in
    // from the event loop: as the command line ends, a transfer stops after
    // the block under way, nothing is asked or saved but the settings, and
    // the program ends with 128 + sig.
    void CloseOnSignal(int sig);
    // Called at the end of FormClose to end the program; the Qt main ends
    // its event loop here. Unassigned in tests.
    std::function<void(int exitCode)> OnTerminate;
    // Asked between the blocks of a transfer: true ends the transfer there,
    // after the module's answer to the last block and without a message
    // (the command line's Ctrl-C). Unassigned in the window.
    std::function<bool()> TransferStopRequested;
    // A stop asked by either: the window's close or the command line.
    bool StopAsked() const { return StopRequested || (TransferStopRequested && TransferStopRequested()); }

    void MIQuitClick(TObject* Sender);
    void MIInfoClick(TObject* Sender);
    std::string InfoText() const;

    // The application's hint: the view sets it to the hint of the control
    // under the mouse or of the highlighted menu item.
    const std::string& ApplicationHint() const { return applicationHint_; }
    void SetApplicationHint(const std::string& hint);
    void ShowHintInStatus(TObject* Sender);

    // A busy window (locked for a transfer or a scan, in a detection or a
    // file command) keeps its status text: hints leave panel 0 alone.
    bool Busy() const { return WindowLocked || WaitDepth > 0; }
    // A command that talks to the module is refused while the window is
    // busy or a transfer runs: its click arrives inside their waits, which
    // run the event loop, and would run nested in them.
    bool ModuleCommandRefused() const { return Busy() || TransferDepth > 0; }
    // Error messages shown so far. A command ends with "Ok." only when no
    // error was shown since it began (ErrorCount() taken then); otherwise
    // panel 0 keeps the first error's text.
    std::size_t ErrorCount() const { return errorTexts_.size(); }
    void NoteError(const std::string& text);
    // "Ok.", the first error since errorsBefore, or that the user stopped it.
    void ShowCommandOutcome(std::size_t errorsBefore);
    // The Stop button and Esc: the transfer ends after the block under way,
    // as a close of the window during it ends it.
    void StopTransferClick(TObject* Sender);
    static constexpr const char* kStoppingText = "Stopping after the block under way...";
    static constexpr const char* kTransferStoppedText = "Transfer stopped.";
    // The share of the transfer done, for the time left.
    void ShowTransferProgress(std::int64_t done, std::int64_t total);
    void ShowStopButton(bool shown);
    std::int64_t transferStartMs_ = 0;
    std::int64_t transferDone_ = 0;

    // Where the settings file is read and written.
    std::string SettingsPath() const;

    void ShowMessageDialog(const std::string& Msg, TMsgDlgType DlgType, const std::vector<TMsgDlgBtn>& Buttons,
                           const std::string& Caption);

    // ===================================================================
    // app: undo and redo (app/EditSteps.cpp), unsaved work
    // (app/UnsavedWork.cpp), recent projects and the title
    // (app/RecentProjectsMenu.cpp)
    // ===================================================================
    EditHistory History;
    // The project file the slots were last loaded from or saved to ("":
    // none): the title names it, Save Project suggests its name, and a
    // dialog with no folder of its own starts in its folder.
    std::string ProjectPath;
    // The projects opened or saved last, most recent first (settings file).
    std::vector<std::string> RecentProjects;

    // One user action on the slots: what it changed becomes one step of the
    // history when the outermost of these ends. MarkSaved: the state it
    // leaves is the saved one (a load, a save, a complete upload).
    class TEditStep {
    public:
        TEditStep(TMainForm& f, std::string name);
        ~TEditStep();
        TEditStep(const TEditStep&) = delete;
        TEditStep& operator=(const TEditStep&) = delete;
        void MarkSaved() { f_.editMarkSaved_ = true; }
        // The name, once what the action works on is known.
        void Rename(std::string name) {
            if (outer_) f_.editName_ = std::move(name);
        }

    private:
        TMainForm& f_;
        bool outer_;
    };
    // The whole state that steps are made of, and putting one back.
    EditState CaptureEditState();
    void RestoreEditState(const EditState& s);
    void UndoClick(TObject* Sender);
    void RedoClick(TObject* Sender);
    // A drag of a servo slider is one step from press to release; a move
    // without a press (a key, the wheel) is a step of its own.
    void ServoSliderPressed(TTrackBar& slider);
    void ServoSliderReleased(TTrackBar& slider);
    // The Edit items, the title and the recent list follow the history.
    void ShowEditState();
    // Wraps the handlers of the controls that edit the slots in steps.
    void InstallEditSteps();

    // Something would be lost by closing or loading another project.
    bool UnsavedChanges() const { return History.Unsaved(ProjectPath); }
    // Writes the project through the save dialog; true when it was written.
    // Writes the project to its file, or (without one, or asked to) to the
    // file the dialog names.
    bool SaveProject(bool askName = false);
    void MISaveAsClick(TObject* Sender);
    // The close of the window as the user asks it (the close box, Quit):
    // asks about a running transfer and unsaved changes, in one question
    // when both apply.
    void RequestClose();
    // Load Project and a dropped project: asks first when unsaved changes
    // would be lost; path "" shows the open dialog.
    void RequestLoadProject(const std::string& path);
    std::string SaveChangesQuestion() const;
    // Work that waits for the window to be idle (a save or load asked for).
    bool IdleWorkPending() const { return !whenIdle_.empty(); }
    // "demo.KXP", or "the untitled project".
    std::string UnsavedProjectName() const;
    // Asks "Save changes…?" (with why on a line of its own); then runs `go`
    // after a successful save or a discard, nothing on Cancel.
    void AskToSaveThen(std::function<void()> go, const std::string& why = {});
    // A command that replaces the given slots (1-based) with what the
    // module holds: asks first when one of them holds work that the
    // project file does not, then runs go as AskToSaveThen does.
    void RequestReplaceSlots(const std::array<bool, kSlotCount + 1>& replaced, std::function<void()> go);

    // Recent projects: the list in the File menu.
    void NoteRecentProject(const std::string& path);
    void ShowRecentProjects();
    void RecentProjectClick(TObject* Sender);

private:
    int editDepth_ = 0;
    std::optional<EditState> editBefore_;
    // The images of the last capture, shared with the steps that hold them.
    std::array<SharedImage, kSlotCount + 1> capturedImages_;
    std::array<std::uint64_t, kSlotCount + 1> capturedVersions_{};
    // The curve of the last capture: the next shares what did not change.
    SharedBytes capturedCurve_;
    std::string editName_;
    bool editMarkSaved_ = false;
    bool restoring_ = false;
    // Undo works on user actions only: set once the window is shown.
    bool historyLive_ = false;
    // A servo-slider step under way, and whether a drag holds it open.
    std::unique_ptr<TEditStep> sliderStep_;
    bool sliderDragged_ = false;
    void FinishSliderStep();
    // Opens the step of a slider move made without a press; it ends at the
    // next round of the loop.
    void OpenSliderStep();
    // The specified title, before the project's name is put in front.
    std::string titleBase_;
    TTimer sliderStepEnd_{"SliderStepEnd", App};
    // The open unsaved-changes question (0: none); a close asked again
    // while it is open does not ask twice.
    TApplication::TQuestionId saveQuestion_ = 0;
    // After a stopped transfer: save (when asked) and close.
    bool saveBeforeClose_ = false;
    // Runs fn once no exchange with the module runs, the window is not
    // locked and no step is under way; never before the next round of the
    // loop.
    void WhenIdle(std::function<void()> fn);
    // Saves through the dialog, then runs go when it was written.
    void SaveThen(std::function<void()> go);
    std::vector<std::function<void()>> whenIdle_;
    TTimer idleTimer_{"IdleTimer", App};
    void BuildLayout();
    bool closed_ = false;
    int exitCode_ = 0;  // given to OnTerminate
    // A transfer or another wait for the module's answer is under way: the
    // port must not be freed below it.
    bool ModuleExchangeRunning() const { return WaitDepth > 0 || TransferDepth > 0; }
    // Closes the window once no exchange runs.
    void CloseWhenIdle();
    TTimer closeTimer_{"CloseTimer", App};
    // A scan after a hang-up, once the port's notice is over.
    TTimer hangUpScan_{"HangUpScan", App};
    // The open close question (0: none).
    TApplication::TQuestionId closeQuestion_ = 0;
    std::string applicationHint_;
    std::string hintShown_;         // the hint panel 0 shows, if any
    std::string statusBeforeHint_;  // what it showed before, given back after
    std::vector<std::string> errorTexts_;
    int memoryNoticeDepth_ = 0;
    bool memoryNoticeShown_ = false;
};

}  // namespace kx
