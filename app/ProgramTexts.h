// The program's texts, keyed by the names they have always had and stored
// exactly as shown (padding and spelling included). The window's hidden
// menu PopupMenu1 takes its captions from here; kxvaze-cli reads them here
// without building a window.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace kx {

struct TProgramText {
    std::string_view Name;
    std::string_view Text;
};

// In the order of PopupMenu1's items.
inline constexpr TProgramText kProgramTexts[] = {
    {"Filt1", "Sound files        "},
    {"Stop1", "     Stop     "},
    {"Test1", "    Test       "},
    {"Mem1", "     Memory usage"},
    {"Mem2", "Memory limit reached!             "},
    {"Tast1", "  (short pulse)    "},
    {"Tast2", "  (long pulse)     "},
    {"Tast3", "(Mom. function)   "},
    {"Tast4", "       (N/A)       "},
    {"Tast5", "   (short pulse / VSK)   "},
    {"Samp1", "   Sample   "},
    {"Zeit1", "  Time:    "},
    {"Groe1", "  Size:    "},
    {"Local1", ".gb"},
    {"Fort1", "   Progress       "},
    {"Zeit2", "        Timeout!         "},
    {"Samp2", "    Sample data corrupt!      "},
    {"Daten1", "Processing. Please wait...              "},
    {"PCM1", "    No PCM format!    "},
    {"Rate1", "      Wrong sample rate:"},
    {"Mono1", "         Only mono samples supported!        "},
    {"Bit1", "        Only 8-bit samples supported!         "},
    {"Format", "   Unkown file format!   "},
    {"Wave1", "     No wave file!     "},
    {"Suche1", "Searching module   "},
    {"Modul1", "Module not found!        "},
    {"Modul2", "Module found!      "},
    {"LeseA1", "Uploading sample A1. Please wait...     "},
    {"LeseA2", "Uploading sample A2. Please wait...     "},
    {"LeseB1", "Uploading sample B1. Please wait...     "},
    {"LeseB2", "Uploading sample B2. Please wait...     "},
    {"LeseA3", "Uploading sample 1. Please wait...    "},
    {"Ok1", "Ok.     "},
    {"Phase1", "Select phase 1        "},
    {"Phase2", "Select phase 2            "},
    {"Phase3", "Select phase 3        "},
    {"Datei1", "Unknown file extension!   "},
    {"Flash1", "Memory limit reached!          "},
    {"Fehler1", "     I/O error:"},
    {"Speicher1", "Saving phases...        "},
    {"Speicher2", "Save phase 1          "},
    {"Speicher3", "Save phase 2          "},
    {"Speicher4", "Save phase 3          "},
    {"Speicher5", "Saving complete sample          "},
    {"Filt3", "Project files       "},
    {"Filt2", "Sample files       "},
    {"Load1", "Loading complete sample    "},
    {"Load2", "Loading project  "},
    {"Speicher6", "Saving project        "},
    {"SchreibeA1", "Downloading sample A1. Please wait...   "},
    {"SchreibeA2", "Downloading sample A2. Please wait...   "},
    {"SchreibeB1", "Downloading sample B1. Please wait...   "},
    {"SchreibeB2", "Downloading sample B2. Please wait...   "},
    {"SchreibeA3", "Downloading sample A3. Please wait...   "},
    {"CRC1", "     CRC error! "},
    {"Suche2", "Searching new ports...      "},
    {"Fehler2", "               Unkkown or not supported sample format!              "},
    {"Level1", "  (Positive)   "},
    {"Level2", "   (Neutral)   "},
    {"Level3", "  (Negative)   "},
    {"Level4", "   (VSK)   "},
    {"Steuer0", "      Control"},
    {"Steuer1", "Memory   "},
    {"Steuer2", "Switch       "},
    {"N3", "----"},
    {"Gross1", "Sample too large for the module:"},};

// The text of a name, found while compiling: a name that is not in the
// table does not compile.
consteval std::string_view ProgramText(std::string_view name) {
    for (const TProgramText& t : kProgramTexts)
        if (t.Name == name) return t.Text;
    throw "no program text of that name";
}

// The same at run time; nullopt for a name that is not in the table.
constexpr std::optional<std::string_view> FindProgramText(std::string_view name) {
    for (const TProgramText& t : kProgramTexts)
        if (t.Name == name) return t.Text;
    return std::nullopt;
}

// The message dialogs' own texts, keyed by their names on the dialog form:
// its button captions in the order of TMsgDlgBtn, then its titles in the
// order of TMsgDlgType. A table of their own, as some names (Fehler1) mean
// another text on the main window.
inline constexpr TProgramText kDialogTexts[] = {
    {"Ja1", "  Yes   "},
    {"Nein1", "    No    "},
    {"OK1", "   OK   "},
    {"Abbrechen1", "   Cancel    "},
    {"Abbruch1", "   Abort   "},
    {"Wiederholen1", "    Retry    "},
    {"Ignorieren1", "   Ignore   "},
    {"Alles1", "   All   "},
    {"Neinzuallen1", "    No to all    "},
    {"Jazuallen1", "  Yes to all   "},
    {"Hilfe1", "   Help    "},
    {"Warning", "Warning    "},
    {"Fehler1", "Error       "},
    {"Information1", "Information    "},
    {"Besttigung1", "Confirmation   "},
};

consteval std::string_view DialogText(std::string_view name) {
    for (const TProgramText& t : kDialogTexts)
        if (t.Name == name) return t.Text;
    throw "no dialog text of that name";
}

// A slot's modes, the items of its mode group in order (ModeIndexOf).
inline constexpr std::array<std::string_view, 3> kModeNames = {"No loop          ", "1 phase loop      ",
                                                               "3 phases loop     "};

}  // namespace kx
