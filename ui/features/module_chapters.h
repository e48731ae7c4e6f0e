// Chapter pages and cover trays: the chapter dialog's page lists (checked,
// parsed, sorted and merged into the chapter list, every refusal told to the
// user), deleting chapters, the five-column chapter rows, the cover, mark,
// back and reverse-cover tray combos with the printer's default trays
// marked, the tray labels of these pages, and the chapter list kept beside
// every level of the settings snapshot stack.
#pragma once

#include "common/core/context.h"
#include "common/core/modeldb.h"
#include "platform/win32.h"
#include "platform/windows.h"

#include <cstdint>

namespace vexl::ui {

// A page list holds at most this many values, each with a label: "%d" for
// a page, "%d-%d" for a kept range.
inline constexpr int kPageListValues = 512;
inline constexpr int kPageLabelChars = 16;
using PageLabel = WCHAR[kPageLabelChars];

// The highest page a chapter may name.
inline constexpr std::int32_t kLastChapterPage = 30000;

// UI strings of the refusals of a page list.
inline constexpr std::uint16_t kStringPageListCharacters = 12049;
inline constexpr std::uint16_t kStringPageListCharactersOld = 12047;
inline constexpr std::uint16_t kStringPageListFormat = 10073;
inline constexpr std::uint16_t kStringChapterListFull = 10065;

// What reading a page list gave: the number of values, or the UI string
// that refuses the text (count 0 then).
struct PageListResult {
    int count;
    std::uint16_t refusal;
};

// The UI string that refuses a character of the text (anything but digits,
// "," and "-"), or 0.
std::uint16_t CheckPageListCharacters(const WCHAR* text);
// Reads the text into values and labels without the dialog: with kind 3 a
// range stays one value (its first page, labelled "first-last"), otherwise
// it is expanded; single pages follow; a page already listed is dropped.
// More than maxEntries values (never more than kPageListValues) is refused.
PageListResult ReadPageList(const WCHAR* text, int kind, int maxEntries, std::int32_t* values, PageLabel* labels);

// The chapter dialog's forms: ParsePageList shows the refusal (focus to the
// page edit) and answers -1, else the number of values (0 for an empty
// text). SortPageList sorts ascending, labels with their values, and zeroes
// values[count .. kPageListValues - 1]. MergeChapterEntriesUi merges the
// zero-ended values into the chapter list: 0 merged, 1 refused (the list is
// as before and the refusal shown).
int ParsePageList(DriverContext* context, PageDesc* dialog, std::int32_t* values, const WCHAR* text, PageLabel* labels);
void SortPageList(std::int32_t* values, int count, PageLabel* labels);
int MergeChapterEntriesUi(DriverContext* context, PageDesc* dialog, const std::int32_t* values,
                          const PageLabel* labels);

// Remove the chapter of the selected row of list 2800, or all of them; the
// count before is saved for a cancelled dialog.
int DeleteChapterEntryUi(DriverContext* context);
int ClearChapterEntriesUi(DriverContext* context);
void CollectChapterTrays(DriverContext* context);
int GetChapterEntryCount(DriverContext* context);

// One row of a chapter list: number, page or range, kind, tray, print side.
int DrawChapterRow(DriverContext* context, PageDesc* page, PageItem* item, const DRAWITEMSTRUCT* draw);
// Fills a tray combo with the offered trays; the tray the printer reports
// as its default for defaultItem (while bidiBit is set in rdmBidiFunc) gets
// three blanks and the mark string after its name.
int FillDefaultTrayCombo(DriverContext* context, PageDesc* page, PageItem* combo, std::uint16_t defaultItem,
                         std::uint8_t bidiBit, std::uint16_t markString);

int ChapterModuleCommandUi(DriverContext* context, std::uint16_t command, void* privateBuffer);
int ChapterModulePageHook(DriverContext* context, PageDesc* page, PageItem* item, std::uint32_t message, WPARAM wParam,
                          LPARAM lParam, void* privateBuffer);
int ChapterModuleEventUi(DriverContext* context, std::uint32_t event, void* param, void* privateBuffer);

}  // namespace vexl::ui
