// Finding the ports, choosing one, detecting the module on it, and what a
// device change does.
#include "app/MainForm.h"
#include "link/Commands.h"
#include "serial/ComMap.h"
#include "serial/PortBindings.h"
#include "serial/PortListing.h"
#include "serial/Quorlan_Serial2.h"
#include "serial/SerialErrors.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace kx {

namespace {
constexpr int kFirstPortItem = 3;  // after Autosuchen1, Neusuchen1, N2
constexpr int kIdentifyTimeoutMs = 3000;
constexpr int kFirmwareTimeoutMs = 3000;
constexpr const char* kNoFirmwareText = "Nicht erkannt! (Erst ab V1.11)";

// The number after "COM" in an item's caption; 0 when there is none.
int PortOfCaption(const std::string& caption) {
    if (caption.rfind("COM", 0) != 0) return 0;
    return std::atoi(caption.c_str() + 3);
}

// What a listed port is followed by: its adapter's by-id name, or the
// name a port table of the user's own gives it (a link, a pseudo-terminal);
// empty when neither can tell a returning port from another.
std::string PortIdentity(const TListedPort& p, bool overridden) {
    if (!p.ById.empty()) return p.ById;
    return overridden ? p.Device : std::string();
}

void DropReceivedBytes(TSerial& s) {
    std::uint8_t b = 0;
    while (s.ReadByte(b) == 1) {
    }
}
}  // namespace

std::string TMainForm::PortDevice(int port) const {
    // Looked up at each open: the adapter may have moved since the scan.
    return TableDevice(BindComPortTable(ComPortTable(), PortBindings, DeviceTree ? *DeviceTree : SystemDeviceTree()),
                       port);
}

void TMainForm::ScanPorts() {
    LockWindow();
    App.SetCursor(TCursor::crHourGlass);

    for (int i = MCOM.Count() - 1; i >= kFirstPortItem; --i) {
        TMenuItem* item = MCOM.Items(i);
        if (item->Checked()) {
            SelectedPort = PortOfCaption(item->Caption());
            auto id = ListedPortIds.find(SelectedPort);
            SelectedPortId = id == ListedPortIds.end() ? std::string() : id->second;
        }
        MCOM.Delete(i);
    }
    if (Serial1->Active()) Serial1->SetNotifyErrors(neNone);

    // Listing opens nothing: an open raises DTR and RTS and resets what
    // hangs on other lines. Only the port the user chooses is opened.
    const bool overridden = std::getenv(kPortsEnvVar) != nullptr;
    const TDeviceTree& tree = DeviceTree ? *DeviceTree : SystemDeviceTree();
    const auto ports = ListComPorts(BindComPortTable(ComPortTable(), PortBindings, tree), overridden, tree,
                                    kMaxListedPorts, [this](int p) {
                                        Status.SetPanelText(0, Suche2.Caption() + "(" +
                                                                   std::to_string((p - 1) * 100 / 256) + "%)");
                                    });

    // The adapter in use is known by its by-id name: replugged, it may come
    // back under another number, and another adapter may take its old one.
    int usePort = SelectedPort;
    if (!SelectedPortId.empty()) {
        usePort = 0;
        for (const auto& p : ports)
            if (PortIdentity(p, overridden) == SelectedPortId) usePort = SelectedPort = p.Number;
    }
    // The port in use went away and is back: it is chosen again, with a
    // detection, once the scan is over.
    const bool cameBack = PortGone && usePort > 0;

    ListedPortIds.clear();
    for (const auto& p : ports) {
        auto item = std::make_unique<TMenuItem>("MICOM" + std::to_string(p.Number), nullptr,
                                                "COM" + std::to_string(p.Number));
        // A port this user may not open is shown greyed, its hint says why.
        item->SetEnabled(p.AccessError == 0);
        item->SetHint(PortHint(p));
        item->OnClick = [this](TObject* sender) { MICOM1Click(sender); };
        item->Tag = MCOM.Count();
        item->SetChecked(p.Number == usePort);
        MCOM.Add(std::move(item));
        ListedPortIds[p.Number] = PortIdentity(p, overridden);
    }

    // The port in use stays open; the chosen one that was closed is opened
    // again, without a new detection (one that went away gets one, below).
    if (usePort > 0 && !cameBack) {
        Serial1->SetPort(static_cast<sPorts>(usePort));
        Serial1->SetPortDevice(PortDevice(usePort));
        if (!Serial1->Active()) Serial1->SetActive(true);
    } else if (Serial1->Active()) {
        Serial1->SetActive(false);
    }

    // A port that went away is still gone after the scan.
    const std::string tableError = ComPortTableError();
    Status.SetPanelText(0, PortGone ? PortGoneText : tableError.empty() ? Ok1.Caption() : tableError);
    ShowModuleGlance();
    App.SetCursor(TCursor::crDefault);
    UnlockWindow();
    if (cameBack)
        if (TMenuItem* item = PortItem(usePort)) item->Click();
}

void TMainForm::MICOM1Click(TObject* Sender) {
    auto* chosen = dynamic_cast<TMenuItem*>(Sender);
    if (!chosen || !Serial1) return;
    // A device change during the detection waits until it is over.
    ++WaitDepth;
    PortGone = false;
    PortGoneText.clear();
    ModuleFound = false;
    ShowModuleGlance();
    Status.SetPanelText(0, Suche1.Caption());
    for (int i = kFirstPortItem; i < MCOM.Count(); ++i) MCOM.Items(i)->SetChecked(false);

    const int port = PortOfCaption(chosen->Caption());
    Serial1->SetActive(false);
    ConfigureForModule(port);
    Serial1->SetActive(true);

    bool detected = true;
    if (!Serial1->Active()) {
        // The system's reason (busy, no permission, gone), taken before the
        // scan rebuilds the items; chosen is gone after it.
        const int error = Serial1->ErrorCode();
        const std::string why =
            "COM" + std::to_string(port) + ": " +
            (error == EBUSY ? BusyText(DeviceTree ? *DeviceTree : SystemDeviceTree(), PortDevice(port))
                            : SerialErrorText(error));
        ScanPorts();
        Status.SetPanelText(0, why);
        ShowMessageDialog(why, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, "");
    } else {
        chosen->SetChecked(true);
        // Followed by its name from now on, also if it goes away.
        auto id = ListedPortIds.find(port);
        SelectedPortId = id == ListedPortIds.end() ? std::string() : id->second;
        // And its number stays with it, in later runs too.
        BindPort(PortBindings, port,
                 SelectedPortId.rfind("/dev/serial/by-id/", 0) == 0 ? SelectedPortId : std::string());
        detected = DetectModule();
    }
    if (detected) SteuerSchalt.SetEnabled(SwitchControlAvailable);
    --WaitDepth;
    RunPendingDeviceChange();
}

bool TMainForm::DetectModule() {
    TSerial& s = *Serial1;

    s.SetModemLine(moDTR, false);
    s.SetModemLine(moRTS, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    DropReceivedBytes(s);
    RxCount = 0;
    RxStoreMode = 1;
    s.WriteByte(ModuleIdentify());
    const bool timedOut = WaitForBytes(kIdentifyTimeoutMs, kIdentifyReplySize);
    const auto reply =
        timedOut ? std::nullopt : DecodeIdentify(std::span<const std::uint8_t>(RxBuffer.data(), kIdentifyReplySize));
    if (!reply || !IsModuleIdentify(*reply)) {
        ModuleMemoryKnown = false;
        ModuleFound = false;
        ShowModuleGlance();
        const std::string text = PortGone ? PortGoneText : Modul1.Caption();
        Status.SetPanelText(0, text);
        ShowMessageDialog(text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, "");
        return false;
    }

    AUpload.SetEnabled(true);
    BUpload.SetEnabled(true);
    DownLoad.SetEnabled(true);
    A1Test.SetEnabled(true);
    A2Test.SetEnabled(Slots[1].Header.Momentary == 0);
    A3Test.SetEnabled(true);
    B1Test.SetEnabled(true);
    B2Test.SetEnabled(Slots[3].Header.Momentary == 0);
    for (TMenuItem* item : {&POUpload, &Upload1, &Upload2, &Upload3, &Upload4, &MIUploadall, &MIDownload})
        item->SetEnabled(true);

    ReportedMemorySize = static_cast<std::int32_t>(reply->MemorySize);
    BlockSize = reply->BlockSize;
    Status.SetPanelText(0, Modul2.Caption());
    ModuleMemoryKnown = ReportedMemoryUsable();
    if (ModuleMemoryKnown) ModuleMemorySize = ReportedMemorySize;
    // Found from the answer on: the panel says so while the firmware text
    // is still awaited.
    ModuleFound = true;
    ModuleFirmware.clear();
    ShowModuleGlance();
    // The bar measures against this module from now on (a transfer keeps
    // it for its progress). Red tells of a project too big for it; the
    // notice waits for the next change, the detection being under way.
    if (TransferDepth == 0) ShowMemoryUsage(false);

    SwitchControlAvailable = false;
    RxBuffer[0] = 0;
    DropReceivedBytes(s);
    RxCount = 0;
    RxStoreMode = 1;
    s.WriteByte(FirmwareQuery());
    if (WaitForText(kFirmwareTimeoutMs, kFirmwareReplyWait)) {
        // The normal end: the module's text is shorter than the wait.
        FirmwareText = FirmwareTextFrom(RxBuffer, RxCount);
        if (!FirmwareText.empty())
            SwitchControlAvailable = true;
        else
            FirmwareText = kNoFirmwareText;
        ModuleFirmware = FirmwareText;
    } else {
        // A reply that filled the wait: the last module's text would be wrong.
        ModuleFirmware = FirmwareTextFrom(RxBuffer, RxCount);
    }
    ModuleFound = true;
    ShowModuleGlance();
    return true;
}

bool TMainForm::ReportedMemoryUsable() const {
    // Any size the commands can address; the buffers grow with what they
    // hold, so nothing made at start limits it.
    return ReportedMemorySize > 0 && BlockSize > 0 && ReportedMemorySize <= kMaxModuleMemory;
}

void TMainForm::Neusuchen1Click(TObject*) { ScanPorts(); }

void TMainForm::ChoosePort(int n) {
    if (TMenuItem* item = PortItem(n)) {
        item->Click();
        return;
    }
    // Not listed: nothing is opened to find out more.
    const std::string text = "COM" + std::to_string(n) + ": not among the ports found";
    Status.SetPanelText(0, text);
    ShowMessageDialog(text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, "");
}

void TMainForm::Autosuchen1Click(TObject*) {
    // "New scan" stays usable: a port whose name no watch can see (a
    // pseudo-terminal) is still found by hand.
    Autosuchen1.SetChecked(!Autosuchen1.Checked());
}

TMenuItem* TMainForm::PortItem(int port) {
    const std::string caption = "COM" + std::to_string(port);
    for (int i = kFirstPortItem; i < MCOM.Count(); ++i)
        if (MCOM.Items(i)->Caption() == caption) return MCOM.Items(i);
    return nullptr;
}

void TMainForm::FormDeviceChange() {
    if (!Serial1) return;
    if (WindowLocked || WaitDepth > 0) {
        DeviceChangePending = true;
        return;
    }
    if (Serial1->Active()) {
        Serial1->SetPortDevice(PortDevice(Serial1->Port()));
        Serial1->SetActive(true);
        if (Serial1->Active()) {
            // Other ports may have come or gone meanwhile.
            if (Autosuchen1.Checked()) ScanPorts();
            return;
        }
        SelectedPortGone(SerialErrorText(Serial1->ErrorCode()));
        ScanPorts();
    } else if (Autosuchen1.Checked() || (PortGone && !SelectedPortId.empty())) {
        // The port in use went away: it is looked for at every change.
        ScanPorts();
    }
}

void TMainForm::Serial1HangUp(TSerial*) {
    SelectedPortGone("the device hung up");
    // A name that vanished with it leaves the menu; one that is back at
    // once (a link to a new terminal) is chosen again. Not from inside the
    // port's own notice: at the next round of the loop.
    if (!Autosuchen1.Checked()) return;
    hangUpScan_.SetInterval(1);
    hangUpScan_.OnTimer = [this](TObject*) {
        hangUpScan_.SetEnabled(false);
        FormDeviceChange();
    };
    hangUpScan_.SetEnabled(true);
}

void TMainForm::SelectedPortGone(const std::string& reason) {
    if (!Serial1) return;
    PortGone = true;
    PortGoneText = "COM" + std::to_string(Serial1->Port()) + " went away (" + reason + ")";
    ModuleFound = false;
    Serial1->OnRxData = nullptr;
    Serial1->OnMessage = nullptr;
    Serial1->OnHangUp = nullptr;
    Serial1->SetActive(false);
    // No number is selected any more: a scan opens no other device that
    // takes the number. The port is still followed by its name, and is
    // chosen again when a scan finds that name.
    SelectedPort = 0;
    for (int i = kFirstPortItem; i < MCOM.Count(); ++i) MCOM.Items(i)->SetChecked(false);

    // A test left playing in toggle style has nothing to stop any more.
    for (int s = 1; s <= kSlotCount; ++s) {
        TButton& b = *TestButton(s);
        if (b.Tag == 0) continue;
        b.Tag = 0;
        b.SetCaption(Test1.Caption());
    }
    for (TButton* b : {&AUpload, &BUpload, &DownLoad, &A1Test, &A2Test, &A3Test, &B1Test, &B2Test})
        b->SetEnabled(false);
    for (TMenuItem* item : {&POUpload, &Upload1, &Upload2, &Upload3, &Upload4, &MIUploadall, &MIDownload})
        item->SetEnabled(false);
    Status.SetPanelText(0, PortGoneText);
    ShowModuleGlance();
}

std::string TMainForm::WaitFailureText() const { return PortGone ? PortGoneText : Zeit2.Caption(); }

void TMainForm::RunPendingDeviceChange() {
    if (!DeviceChangePending || WindowLocked || WaitDepth > 0) return;
    DeviceChangePending = false;
    FormDeviceChange();
}

}  // namespace kx
