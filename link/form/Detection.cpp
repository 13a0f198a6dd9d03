// Finding the ports, choosing one, detecting the module on it, and what a
// device change does.
#include "app/MainForm.h"
#include "link/Commands.h"
#include "serial/ComMap.h"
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

void DropReceivedBytes(TSerial& s) {
    std::uint8_t b = 0;
    while (s.ReadByte(b) == 1) {
    }
}
}  // namespace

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
    const auto ports = ListComPorts(ComPortTable(), overridden, DeviceTree ? *DeviceTree : SystemDeviceTree(),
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
            if (p.ById == SelectedPortId) usePort = SelectedPort = p.Number;
    }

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
        ListedPortIds[p.Number] = p.ById;
    }

    // The port in use stays open; the chosen one whose adapter came back is
    // opened again, without a new detection.
    if (usePort > 0) {
        Serial1->SetPort(static_cast<sPorts>(usePort));
        if (!Serial1->Active()) Serial1->SetActive(true);
    } else if (Serial1->Active()) {
        Serial1->SetActive(false);
    }

    const std::string tableError = ComPortTableError();
    Status.SetPanelText(0, tableError.empty() ? Ok1.Caption() : tableError);
    App.SetCursor(TCursor::crDefault);
    UnlockWindow();
}

void TMainForm::MICOM1Click(TObject* Sender) {
    auto* chosen = dynamic_cast<TMenuItem*>(Sender);
    if (!chosen || !Serial1) return;
    // A device change during the detection waits until it is over.
    ++WaitDepth;
    Status.SetPanelText(0, Suche1.Caption());
    for (int i = kFirstPortItem; i < MCOM.Count(); ++i) MCOM.Items(i)->SetChecked(false);

    const int port = PortOfCaption(chosen->Caption());
    Serial1->SetActive(false);
    ConfigureForModule(port);
    Serial1->SetActive(true);

    bool detected = true;
    if (!Serial1->Active()) {
        const int why = Serial1->ErrorCode();
        // The scan rebuilds the items; chosen is gone after it.
        ScanPorts();
        // Listing cannot tell that another program holds a port; the scan
        // still lists it, so say why choosing it did nothing.
        if (why == EBUSY || why == EACCES || why == EPERM)
            Status.SetPanelText(0, "COM" + std::to_string(port) + ": " + SerialErrorText(why));
    } else {
        chosen->SetChecked(true);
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
    if (WaitForBytes(kIdentifyTimeoutMs, kIdentifyReplySize)) {
        Status.SetPanelText(0, Modul1.Caption());
        ShowMessageDialog(Modul1.Caption(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, "");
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

    if (auto reply = DecodeIdentify(std::span<const std::uint8_t>(RxBuffer.data(), kIdentifyReplySize))) {
        ReportedMemorySize = static_cast<std::int32_t>(reply->MemorySize);
        BlockSize = reply->BlockSize;
    }
    Status.SetPanelText(0, Modul2.Caption());
    if (ReportedMemoryUsable()) ModuleMemorySize = ReportedMemorySize;

    SwitchControlAvailable = false;
    RxBuffer[0] = 0;
    DropReceivedBytes(s);
    RxCount = 0;
    RxStoreMode = 1;
    s.WriteByte(FirmwareQuery());
    if (WaitForBytes(kFirmwareTimeoutMs, kFirmwareReplyWait)) {
        // The normal end: the module's text is shorter than the wait.
        FirmwareText = FirmwareTextFrom(RxBuffer, RxCount);
        if (!FirmwareText.empty())
            SwitchControlAvailable = true;
        else
            FirmwareText = kNoFirmwareText;
    }
    return true;
}

bool TMainForm::ReportedMemoryUsable() const {
    // Only a size the buffers made at start can hold: the scratch buffer and
    // one servo entry per 256 bytes.
    const std::int64_t capacity =
        std::min<std::int64_t>(static_cast<std::int64_t>(ScratchBuffer.size()),
                               static_cast<std::int64_t>(ServoCurve.size()) * 256);
    return ReportedMemorySize > 0 && BlockSize > 0 && ReportedMemorySize <= capacity;
}

void TMainForm::Neusuchen1Click(TObject*) { ScanPorts(); }

void TMainForm::Autosuchen1Click(TObject*) {
    Autosuchen1.SetChecked(!Autosuchen1.Checked());
    Neusuchen1.SetEnabled(!Autosuchen1.Checked());
}

void TMainForm::FormDeviceChange() {
    if (!Serial1) return;
    if (WindowLocked || WaitDepth > 0) {
        DeviceChangePending = true;
        return;
    }
    if (Serial1->Active()) {
        Serial1->SetActive(true);
        if (Serial1->Active()) return;
        Serial1->OnRxData = nullptr;
        Serial1->OnMessage = nullptr;
        for (TButton* b : {&AUpload, &BUpload, &DownLoad, &A1Test, &A2Test, &B1Test, &B2Test}) b->SetEnabled(false);
        for (TMenuItem* item : {&POUpload, &Upload1, &Upload2, &Upload3, &MIUploadall, &MIDownload})
            item->SetEnabled(false);
        ScanPorts();
    } else if (Autosuchen1.Checked()) {
        ScanPorts();
    }
}

void TMainForm::RunPendingDeviceChange() {
    if (!DeviceChangePending || WindowLocked || WaitDepth > 0) return;
    DeviceChangePending = false;
    FormDeviceChange();
}

}  // namespace kx
