// The census of the sheets' choices, read from the package's page tables
// and description: every choice control (check box, radio button, list or
// combo box bound to a setting) of every page of the document sheet and of
// the device sheet, and of every dialog a page's button opens; and the short
// tables of the choices whose job stays the same as an unchanged sheet's,
// with why.
#pragma once

#include "platform/windows.h"

#include <cstddef>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace vexl::test::census {

enum class Kind { Check, Radio, Row };

struct Choice {
    int page = 0;       // the document sheet's page
    int launcher = 0;   // the page's button that opens the dialog (0: on the page)
    int dialog = 0;     // the dialog's template, or the covers sheet's page
    bool subSheet = false;
    int control = 0;
    Kind kind = Kind::Check;
    bool combo = false;  // a row of a combo box, not of a list box
    std::string item;    // the setting it is bound to
    std::string symbol;  // its UI symbol
};

// A choice whose job may stay the same as an unchanged sheet's.
struct Exception {
    const char* item;
    const char* reason;
};

// Choices whose job stays as it was, and rightly so, for the reason given.
inline const std::vector<Exception> kNotThePrintersMatter = {
    {"rdmExtOutputEMFSpool", "\"Spool as EMF\" is the data type the spooler keeps the job in while it waits (the "
                             "metafile of its pages); the printer gets the same job"},
    {"rdmPaperFreeSizeTray", "the custom size's own tray: it goes with the custom size, which it does not choose"},
    {"rdmPaperFreeSizeOrient",
     "the custom size's own orientation: it goes with the custom size, which it does not choose"},
    {"wdmPaperFreeSizeOrient2", "the custom size's feed edge: it goes with the custom size, which it does not choose"},
    {"rdmFuncSelectScale", "scaling on at the scale it shows (100 %) prints the pages as they are"},
    {"rdmScaleCentering", "centring moves a page smaller than its paper; a page of the paper's size stays where it is"},
    {"rdmOrientationManualTray",
     "how paper lies in the bypass tray: it goes with the bypass tray, which it does not choose"},
    {"wdmChapterKind", "a field of a chapter not yet added: a chapter added is in the job's chapter lines"},
    {"wdmChapterTray", "a field of a chapter not yet added: a chapter added is in the job's chapter lines"},
    {"wdmChapterPrint", "a field of a chapter not yet added: a chapter added is in the job's chapter lines"},
    {"wdmChapterNum", "the chapter in view in the chapter list, not a chapter's setting"},
    {"wdmHFFont", "a font of this machine for the header text's preview; the printer sets the text in its own font"},
    {"wdmCopyProtectFont", "a font of this machine for the copy guard's preview; the printer sets it in its own font"},
};

// Why a settings lock leaves the job of the printer's own settings as it was.
inline constexpr const char* kLockReason =
    "a lock keeps the printer's setting against a document's choice; the printer's own settings print as before";

// The device sheet's settings whose job stays the same, with why (by the
// setting, or by the control's symbol where the control stands for several).
inline const std::vector<Exception> kDeviceSettingsNotInTheJob = {
    {"rdmLock000InfoBitTray", kLockReason},
    {"rdmLock000InfoBitPrintType", kLockReason},
    {"rdmLock000InfoBitMedia", kLockReason},
    {"rdmLock000InfoBitResolution", kLockReason},
    {"rdmLockDstResolutionBoth", kLockReason},
    {"rdmLock000InfoBitNupKind", kLockReason},
    {"rdmLock000InfoBitNupKindAll", kLockReason},
    {"rdmLock000InfoBitDuplex", kLockReason},
    {"rdmLock001InfoBitColor", kLockReason},
    {"rdmLock000InfoBitDefault", kLockReason},
    {"KSD_IDC_TTF_CHOICE_TTF", "the TrueType face in view in the substitution list, not a setting: the device font "
                               "chosen for it is in the job's substitution line"},
    {"KSD_IDC_OPTION_CHOICE_OPTION",
     "the options installed in the printer: they let the pages offer its trays and memory; a job names a tray only "
     "when it prints from it"},
    {"KSD_IDC_OPTION_CHOICE_PAPER", "what a tray is loaded with: a job names the paper it prints on, not the trays'"},
    {"KSD_IDC_OPTION_CHOICE_MEDIA", "what a tray is loaded with: a job names the media it prints on, not the trays'"},
    {"KSD_IDC_OPTION_RADIO_ORIENT", "how a tray is loaded: the printer reports it, a job does not set it"},
    {"KSD_IDC_OPTION_CHOICE_LOCK", "the tray settings are locked against the printer's reports: nothing a job carries"},
    {"rdmPrnFuncAuthenticationMode",
     "the user's authentication goes to the printer through the job-control plug-in beside the job, not in its commands"},
    {"rdmPrnFuncAuthenticationSecureMode",
     "the user's authentication goes to the printer through the job-control plug-in beside the job, not in its commands"},
};

inline const Exception* FindIn(const std::vector<Exception>& table, const Choice& choice)
{
    for (const Exception& row : table)
        if (choice.item == row.item || choice.symbol == row.item) return &row;
    return nullptr;
}

inline const Exception* FindException(const std::string& item)
{
    const Choice choice{0, 0, 0, false, 0, Kind::Check, false, item, ""};
    return FindIn(kNotThePrintersMatter, choice);
}

inline std::vector<std::vector<std::string>> ReadTable(const std::string& path)
{
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::size_t from = 0;
        while (true) {
            const std::size_t tab = line.find('\t', from);
            fields.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
            if (tab == std::string::npos) break;
            from = tab + 1;
        }
        rows.push_back(std::move(fields));
    }
    return rows;
}

// The dialog each button symbol opens, as the description's follow-up
// transactions say: button symbol -> dialog symbol.
inline std::map<std::string, std::string> LaunchedDialogs(const std::string& description)
{
    std::ifstream in(description, std::ios::binary);
    std::string line;
    std::map<std::string, std::string> actionTarget;    // OpenX -> KSD_IDD_...
    std::map<std::string, std::string> transactAction;  // ToX -> OpenX
    std::map<std::string, std::string> buttonTransact;  // KSD_IDC_... -> ToX
    const auto word = [](std::istringstream& words) {
        std::string w;
        words >> w;
        return w;
    };
    while (std::getline(in, line)) {
        std::string clean;
        for (const char c : line) clean += (c == '{' || c == '}' || c == ':' || c == '=') ? ' ' : c;
        std::istringstream words(clean);
        const std::string first = word(words);
        if (first == "*Action") {
            word(words);
            const std::string name = word(words);
            const std::string target = word(words);
            if (target.rfind("KSD_IDD_", 0) == 0) actionTarget[name] = target;
        } else if (first == "*Transact") {
            word(words);
            const std::string name = word(words);
            word(words);  // the judge
            transactAction[name] = word(words);
        } else if (first.rfind("KSD_IDC_", 0) == 0) {
            std::vector<std::string> fields{first};
            for (std::string w = word(words); !w.empty(); w = word(words)) fields.push_back(w);
            if (fields.size() == 8 && fields[5] != "NULL") buttonTransact[first] = fields[5];
        }
    }
    std::map<std::string, std::string> opens;
    for (const auto& [button, transact] : buttonTransact) {
        const auto action = transactAction.find(transact);
        if (action == transactAction.end()) continue;
        const auto target = actionTarget.find(action->second);
        if (target != actionTarget.end()) opens[button] = target->second;
    }
    return opens;
}

inline bool IsChoiceType(int type, Kind* kind)
{
    switch (type) {
    case 22: *kind = Kind::Check; return true;
    case 41: *kind = Kind::Radio; return true;
    case 42: case 43: case 47: case 48: *kind = Kind::Row; return true;
    default: return false;
    }
}

// Every choice control of the pages of the sheets in the mask and, with
// dialogs, of the dialogs (and the covers sheet) their buttons open; with
// unbound, also the choice controls a page keeps its own setting in (bound
// to a UI symbol alone).
inline std::vector<Choice> SheetChoices(int sheetMask, bool withDialogs, bool unbound = false)
{
    const std::string modeldb = std::string(VEXL_SOURCE_DIR) + "/common/core/modeldb/";
    const auto pages = ReadTable(modeldb + "pages.tsv");
    const auto items = ReadTable(modeldb + "page_items.tsv");
    const auto opens = LaunchedDialogs(std::string(VEXL_SOURCE_DIR) + "/package/TZ16E1MD.VXD");
    std::map<std::string, std::pair<int, int>> pageOfSymbol;  // symbol -> id, sheet mask
    for (const auto& row : pages) {
        if (row.size() < 3 || row[0] == "id") continue;
        pageOfSymbol[row[1]] = {std::stoi(row[0]), static_cast<int>(std::stoul(row[2], nullptr, 0))};
    }
    const auto choicesOf = [&](int page, int launcher, int dialog, bool subSheet, std::vector<Choice>& out) {
        for (const auto& row : items) {
            if (row.size() < 5 || row[0] == "page" || std::stoi(row[0]) != (dialog != 0 ? dialog : page)) continue;
            Kind kind;
            if (!IsChoiceType(std::stoi(row[2]), &kind) || (row[4].empty() && (!unbound || row[3].empty()))) continue;
            const int type = std::stoi(row[2]);
            out.push_back(
                {page, launcher, dialog, subSheet, std::stoi(row[1]), kind, type == 43 || type == 48, row[4], row[3]});
        }
    };
    std::vector<Choice> choices;
    for (const auto& [symbol, page] : pageOfSymbol) {
        if ((page.second & sheetMask) == 0) continue;  // the sheet's own pages
        choicesOf(page.first, 0, 0, false, choices);
        if (!withDialogs) continue;
        for (const auto& row : items) {
            if (row.size() < 4 || row[0] == "page" || std::stoi(row[0]) != page.first || row[2] != "21") continue;
            const auto opened = opens.find(row[3]);
            if (opened == opens.end()) continue;
            const auto dialog = pageOfSymbol.find(opened->second);
            if (dialog == pageOfSymbol.end()) continue;
            const bool modal = (dialog->second.second & 0x4) != 0, subSheet = (dialog->second.second & 0x20) != 0;
            if (!modal && !subSheet) continue;
            choicesOf(page.first, std::stoi(row[1]), dialog->second.first, subSheet, choices);
        }
    }
    return choices;
}

// Whether two choices lie on the same page or dialog.
inline bool SameSurface(const Choice& a, const Choice& b)
{
    return a.page == b.page && a.launcher == b.launcher && a.dialog == b.dialog;
}

inline std::vector<Choice> DocumentSheetChoices()
{
    return SheetChoices(0x11, true);
}

// The device sheet's own pages (the printer's settings) and the dialogs
// their buttons open.
inline std::vector<Choice> DeviceSheetChoices()
{
    return SheetChoices(0x2, true, true);
}

inline std::string Name(const Choice& choice)
{
    std::string name = "page " + std::to_string(choice.page);
    if (choice.dialog != 0) name += " dialog " + std::to_string(choice.dialog);
    return name + " control " + std::to_string(choice.control) + " (" + (choice.item.empty() ? choice.symbol : choice.item) +
           ")";
}

// A job's listing without the printer's clock: the date and time a job
// sets are those of its printing, not of a choice.
inline std::string WithoutClock(std::string listing)
{
    for (const std::string_view name : {"@PJL SET DATE = \\\"", "@PJL SET TIME = \\\""}) {
        for (std::size_t at = listing.find(name); at != std::string::npos; at = listing.find(name, at + 1)) {
            const std::size_t from = at + name.size();
            const std::size_t end = listing.find("\\\"", from);
            if (end == std::string::npos) break;
            listing.replace(from, end - from, "<clock>");
        }
    }
    return listing;
}

inline std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n  ") + line;
    return text;
}

}  // namespace vexl::test::census
