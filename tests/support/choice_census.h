// The census of the document sheet's choices, read from the package's page
// tables and description: every choice control (check box, radio button,
// list or combo box bound to a setting) of every page of the document sheet
// and of every dialog a page's button opens; and the short tables of the
// choices whose job stays the same as an unchanged sheet's, with why.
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
    std::string item;   // the setting it is bound to
};

// A choice whose job may stay the same as an unchanged sheet's.
struct Exception {
    const char* item;
    const char* reason;
    bool awaiting;  // a printer command of another change, not yet here
};

// Choices that are not the printer's matter: the job stays as it was, and
// rightly so, for the reason given. None now: every choice of the document
// sheet and its dialogs reaches the job.
inline const std::vector<Exception> kNotThePrintersMatter = {};

// Choices awaiting their printer commands from changes that are under way
// (the print types and their job strings; the N-up page order). The lead
// empties this table when those changes are merged.
inline const std::vector<Exception> kAwaitingTheirCommands = {
    {"rdmPrnMethod", "the print types' commands and job strings", true},
    {"rdmNUPType", "the N-up page order's codes", true},
};

inline const Exception* FindException(const std::string& item)
{
    for (const Exception& row : kNotThePrintersMatter)
        if (item == row.item) return &row;
    for (const Exception& row : kAwaitingTheirCommands)
        if (item == row.item) return &row;
    return nullptr;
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

// Every choice control of the document sheet's pages and of the dialogs
// (and the covers sheet) their buttons open.
inline std::vector<Choice> DocumentSheetChoices()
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
            if (!IsChoiceType(std::stoi(row[2]), &kind) || row[4].empty()) continue;
            const int type = std::stoi(row[2]);
            out.push_back({page, launcher, dialog, subSheet, std::stoi(row[1]), kind, type == 43 || type == 48, row[4]});
        }
    };
    std::vector<Choice> choices;
    for (const auto& [symbol, page] : pageOfSymbol) {
        if ((page.second & 0x11) == 0) continue;  // the document sheet's own pages
        choicesOf(page.first, 0, 0, false, choices);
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

inline std::string Name(const Choice& choice)
{
    std::string name = "page " + std::to_string(choice.page);
    if (choice.dialog != 0) name += " dialog " + std::to_string(choice.dialog);
    return name + " control " + std::to_string(choice.control) + " (" + choice.item + ")";
}

inline std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n  ") + line;
    return text;
}

}  // namespace vexl::test::census
