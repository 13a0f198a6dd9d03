// File open and save dialogs, shown through the application.
#pragma once

#include "Control.h"
#include "platform/Application.h"

namespace kx {

enum class TOpenOption { ofHideReadOnly, ofOverwritePrompt, ofFileMustExist, ofPathMustExist };

// The name an open dialog gives for what the user typed: defaultExt added
// when the file name has no extension. A save dialog follows SaveName.
std::string DialogFileName(const std::string& answer, const std::string& defaultExt);

class TFileDialogBase : public TComponent {
public:
    TFileDialogBase(std::string name, TApplication& app) : TComponent(std::move(name)), app_(app) {}

    std::string Title;
    std::string Filter;  // "Text|pattern;pattern|..."
    std::string FileName;
    std::string DefaultExt;
    std::string InitialDir;
    std::vector<TOpenOption> Options;
    bool ConfirmOverwrite = true;  // a save's own question; false: the caller asks

    bool HasOption(TOpenOption o) const;

    // Shows the dialog; on OK, FileName holds the chosen path (with
    // DefaultExt added when the name has no extension) and true is returned.
    virtual bool Execute() = 0;
    // Execute, starting in folder; on OK folder becomes the chosen file's.
    bool ExecuteIn(std::string& folder);

protected:
    TFileDialog Settings() const;
    bool Take(const std::optional<std::string>& answer, bool save = false);
    TApplication& app_;
};

class TOpenDialog : public TFileDialogBase {
public:
    using TFileDialogBase::TFileDialogBase;
    bool Execute() override { return Take(app_.OpenFile(Settings())); }
};

class TSaveDialog : public TFileDialogBase {
public:
    using TFileDialogBase::TFileDialogBase;
    bool Execute() override { return Take(app_.SaveFile(Settings()), true); }
};

}  // namespace kx
