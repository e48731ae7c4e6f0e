// The public DEVMODE: the 220-byte record of a printer's settings that
// applications, the spooler and the driver pass around. A DEVMODE always
// travels as bytes: the record (dmSize bytes) followed by dmDriverExtra bytes
// that belong to the driver. Its layout is fixed; the asserts below keep it.
#pragma once

#include "platform/types.h"

#include <cstddef>

// The device name is an array of 32 units: 64 bytes of WCHAR in DEVMODEW and 32 bytes of char in
// DEVMODEA. That is why dmSpecVersion is asserted at offset 64 in one record and at 32 in the
// other.
inline constexpr int CCHDEVICENAME = 32;
// The form name is also 32 units. In DEVMODEW it spans bytes 102 to 166, and in DEVMODEA bytes 70
// to 102, so the 64 extra name bytes of the wide record are fully spent by the time dmLogPixels is
// reached.
inline constexpr int CCHFORMNAME = 32;
inline constexpr WORD DM_SPECVERSION = 0x0401;

// Every member falls on its natural alignment, so the asserted offsets come out without any
// packing directive. The four WORDs fill 64 to 72, dmFields sits at 72, thirteen SHORTs fill 76 to
// 102, and the WORD at 166 leaves 168 aligned for the DWORDs. Inserting, removing or widening any
// member moves every later offset and fails the asserts below at compile time.
struct DEVMODEW {
    WCHAR dmDeviceName[CCHDEVICENAME];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    // The driver's bytes start dmSize bytes after the record's start, not at sizeof. For example,
    // with dmSize 220 and dmDriverExtra 100, the block is 320 bytes and the driver's part begins
    // at offset 220.
    WORD dmSize;
    // This counts only the driver's bytes after the record. Zero means the block ends at dmSize.
    WORD dmDriverExtra;
    // This is a mask of the DM_ bits declared below, one bit per field that holds a value. A field
    // whose bit is clear carries no setting, whatever bytes it contains.
    DWORD dmFields;
    SHORT dmOrientation;
    SHORT dmPaperSize;
    SHORT dmPaperLength;
    SHORT dmPaperWidth;
    SHORT dmScale;
    SHORT dmCopies;
    SHORT dmDefaultSource;
    SHORT dmPrintQuality;
    SHORT dmColor;
    SHORT dmDuplex;
    SHORT dmYResolution;
    SHORT dmTTOption;
    SHORT dmCollate;
    WCHAR dmFormName[CCHFORMNAME];
    WORD dmLogPixels;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    // Both names share the four bytes at offset 180, as the asserts for dmDisplayFlags and dmNup
    // confirm. Writing one overwrites the other. DEVMODEA has no union and keeps only dmNup, at
    // 116.
    union {
        DWORD dmDisplayFlags;  // on a display
        DWORD dmNup;           // on a printer: DMNUP_SYSTEM or DMNUP_ONEUP
    };
    DWORD dmDisplayFrequency;
    DWORD dmICMMethod;
    DWORD dmICMIntent;
    DWORD dmMediaType;
    DWORD dmDitherType;
    DWORD dmReserved1;
    DWORD dmReserved2;
    DWORD dmPanningWidth;
    DWORD dmPanningHeight;
};
using PDEVMODEW = DEVMODEW*;
using LPDEVMODEW = DEVMODEW*;

// The record must stay exactly 220 bytes. Any change to a member's type, order or count breaks
// this check before it can break callers that copy the record as bytes.
static_assert(sizeof(DEVMODEW) == 220);
static_assert(offsetof(DEVMODEW, dmDeviceName) == 0);
static_assert(offsetof(DEVMODEW, dmSpecVersion) == 64);
static_assert(offsetof(DEVMODEW, dmDriverVersion) == 66);
static_assert(offsetof(DEVMODEW, dmSize) == 68);
static_assert(offsetof(DEVMODEW, dmDriverExtra) == 70);
static_assert(offsetof(DEVMODEW, dmFields) == 72);
static_assert(offsetof(DEVMODEW, dmOrientation) == 76);
static_assert(offsetof(DEVMODEW, dmPaperSize) == 78);
static_assert(offsetof(DEVMODEW, dmPaperLength) == 80);
static_assert(offsetof(DEVMODEW, dmPaperWidth) == 82);
static_assert(offsetof(DEVMODEW, dmScale) == 84);
static_assert(offsetof(DEVMODEW, dmCopies) == 86);
static_assert(offsetof(DEVMODEW, dmDefaultSource) == 88);
static_assert(offsetof(DEVMODEW, dmPrintQuality) == 90);
static_assert(offsetof(DEVMODEW, dmColor) == 92);
static_assert(offsetof(DEVMODEW, dmDuplex) == 94);
static_assert(offsetof(DEVMODEW, dmYResolution) == 96);
static_assert(offsetof(DEVMODEW, dmTTOption) == 98);
static_assert(offsetof(DEVMODEW, dmCollate) == 100);
static_assert(offsetof(DEVMODEW, dmFormName) == 102);
static_assert(offsetof(DEVMODEW, dmLogPixels) == 166);
static_assert(offsetof(DEVMODEW, dmBitsPerPel) == 168);
static_assert(offsetof(DEVMODEW, dmPelsWidth) == 172);
static_assert(offsetof(DEVMODEW, dmPelsHeight) == 176);
// Both union members must answer offset 180. If either drifted, the union would no longer overlay
// the position that dmNup holds in the ANSI layout after its shorter names.
static_assert(offsetof(DEVMODEW, dmDisplayFlags) == 180);
static_assert(offsetof(DEVMODEW, dmNup) == 180);
static_assert(offsetof(DEVMODEW, dmDisplayFrequency) == 184);
static_assert(offsetof(DEVMODEW, dmICMMethod) == 188);
static_assert(offsetof(DEVMODEW, dmICMIntent) == 192);
static_assert(offsetof(DEVMODEW, dmMediaType) == 196);
static_assert(offsetof(DEVMODEW, dmDitherType) == 200);
static_assert(offsetof(DEVMODEW, dmReserved1) == 204);
static_assert(offsetof(DEVMODEW, dmReserved2) == 208);
static_assert(offsetof(DEVMODEW, dmPanningWidth) == 212);
static_assert(offsetof(DEVMODEW, dmPanningHeight) == 216);

// The ANSI DEVMODE: the same record with 8-bit device and form names,
// 156 bytes, followed by dmDriverExtra bytes of the driver.
struct DEVMODEA {
    // The 8-bit names shorten the record by 32 bytes before dmSpecVersion and by 32 more inside
    // dmFormName. Every field after the form name therefore sits 64 bytes lower than in DEVMODEW:
    // 166 - 102 = 64.
    char dmDeviceName[CCHDEVICENAME];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;
    WORD dmDriverExtra;
    DWORD dmFields;
    SHORT dmOrientation;
    SHORT dmPaperSize;
    SHORT dmPaperLength;
    SHORT dmPaperWidth;
    SHORT dmScale;
    SHORT dmCopies;
    SHORT dmDefaultSource;
    SHORT dmPrintQuality;
    SHORT dmColor;
    SHORT dmDuplex;
    SHORT dmYResolution;
    SHORT dmTTOption;
    SHORT dmCollate;
    char dmFormName[CCHFORMNAME];
    WORD dmLogPixels;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmNup;
    DWORD dmDisplayFrequency;
    DWORD dmICMMethod;
    DWORD dmICMIntent;
    DWORD dmMediaType;
    DWORD dmDitherType;
    DWORD dmReserved1;
    DWORD dmReserved2;
    DWORD dmPanningWidth;
    DWORD dmPanningHeight;
};
using PDEVMODEA = DEVMODEA*;
using LPDEVMODEA = DEVMODEA*;

// 156 is 220 minus the 64 bytes saved by the two half-width name arrays.
static_assert(sizeof(DEVMODEA) == 156);
static_assert(offsetof(DEVMODEA, dmSpecVersion) == 32);
static_assert(offsetof(DEVMODEA, dmSize) == 36);
static_assert(offsetof(DEVMODEA, dmDriverExtra) == 38);
static_assert(offsetof(DEVMODEA, dmFields) == 40);
static_assert(offsetof(DEVMODEA, dmOrientation) == 44);
static_assert(offsetof(DEVMODEA, dmCollate) == 68);
static_assert(offsetof(DEVMODEA, dmFormName) == 70);
static_assert(offsetof(DEVMODEA, dmLogPixels) == 102);
static_assert(offsetof(DEVMODEA, dmBitsPerPel) == 104);
static_assert(offsetof(DEVMODEA, dmNup) == 116);
static_assert(offsetof(DEVMODEA, dmMediaType) == 132);
static_assert(offsetof(DEVMODEA, dmPanningHeight) == 152);
// The two records differ only in the width of their names: from
// dmSpecVersion to dmCollate, and from dmLogPixels on, the fields follow
// each other alike.
static_assert(offsetof(DEVMODEW, dmCollate) - offsetof(DEVMODEW, dmSpecVersion) ==
              offsetof(DEVMODEA, dmCollate) - offsetof(DEVMODEA, dmSpecVersion));
// Both tails measure 54 bytes: 220 - 166 in DEVMODEW and 156 - 102 in DEVMODEA. The check above
// likewise compares 100 - 64 with 68 - 32, which are both 36. Together they let the fixed-width
// fields be copied as two runs between the records.
static_assert(sizeof(DEVMODEW) - offsetof(DEVMODEW, dmLogPixels) == sizeof(DEVMODEA) - offsetof(DEVMODEA, dmLogPixels));

// dmFields: which fields of the record hold a value.
inline constexpr DWORD DM_ORIENTATION = 0x00000001;
// Each DM_ constant is a distinct single bit, so they can be ORed into dmFields and tested one at
// a time with &.
inline constexpr DWORD DM_PAPERSIZE = 0x00000002;
inline constexpr DWORD DM_PAPERLENGTH = 0x00000004;
inline constexpr DWORD DM_PAPERWIDTH = 0x00000008;
inline constexpr DWORD DM_SCALE = 0x00000010;
inline constexpr DWORD DM_POSITION = 0x00000020;
// This bit and DM_DISPLAYFLAGS further down both name the same four bytes at offset 180 in
// DEVMODEW.
inline constexpr DWORD DM_NUP = 0x00000040;
inline constexpr DWORD DM_DISPLAYORIENTATION = 0x00000080;
inline constexpr DWORD DM_COPIES = 0x00000100;
inline constexpr DWORD DM_DEFAULTSOURCE = 0x00000200;
inline constexpr DWORD DM_PRINTQUALITY = 0x00000400;
inline constexpr DWORD DM_COLOR = 0x00000800;
inline constexpr DWORD DM_DUPLEX = 0x00001000;
inline constexpr DWORD DM_YRESOLUTION = 0x00002000;
inline constexpr DWORD DM_TTOPTION = 0x00004000;
inline constexpr DWORD DM_COLLATE = 0x00008000;
inline constexpr DWORD DM_FORMNAME = 0x00010000;
inline constexpr DWORD DM_LOGPIXELS = 0x00020000;
inline constexpr DWORD DM_BITSPERPEL = 0x00040000;
inline constexpr DWORD DM_PELSWIDTH = 0x00080000;
inline constexpr DWORD DM_PELSHEIGHT = 0x00100000;
inline constexpr DWORD DM_DISPLAYFLAGS = 0x00200000;
inline constexpr DWORD DM_DISPLAYFREQUENCY = 0x00400000;
inline constexpr DWORD DM_ICMMETHOD = 0x00800000;
inline constexpr DWORD DM_ICMINTENT = 0x01000000;
inline constexpr DWORD DM_MEDIATYPE = 0x02000000;
inline constexpr DWORD DM_DITHERTYPE = 0x04000000;
inline constexpr DWORD DM_PANNINGWIDTH = 0x08000000;
inline constexpr DWORD DM_PANNINGHEIGHT = 0x10000000;
inline constexpr DWORD DM_DISPLAYFIXEDOUTPUT = 0x20000000;

// Values of the printer fields.
inline constexpr SHORT DMORIENT_PORTRAIT = 1;
// The orientation values start at 1, so a zero dmOrientation matches neither of them.
inline constexpr SHORT DMORIENT_LANDSCAPE = 2;
// Like orientation, the colour values start at 1.
inline constexpr SHORT DMCOLOR_MONOCHROME = 1;
inline constexpr SHORT DMCOLOR_COLOR = 2;
// The duplex values also start at 1. A record whose DM_DUPLEX bit is set but whose dmDuplex is 0
// names none of them.
inline constexpr SHORT DMDUP_SIMPLEX = 1;
inline constexpr SHORT DMDUP_VERTICAL = 2;
inline constexpr SHORT DMDUP_HORIZONTAL = 3;

// The paper sizes of dmPaperSize (DMPAPER_USER and above: the driver's own, such as a custom size).
inline constexpr SHORT DMPAPER_LETTER = 1;
// The paper numbers run from 1 to 47 and then from 50 to 92. No constant here uses 48 or 49.
inline constexpr SHORT DMPAPER_LETTERSMALL = 2;
inline constexpr SHORT DMPAPER_TABLOID = 3;
inline constexpr SHORT DMPAPER_LEDGER = 4;
inline constexpr SHORT DMPAPER_LEGAL = 5;
inline constexpr SHORT DMPAPER_STATEMENT = 6;
inline constexpr SHORT DMPAPER_EXECUTIVE = 7;
inline constexpr SHORT DMPAPER_A3 = 8;
inline constexpr SHORT DMPAPER_A4 = 9;
inline constexpr SHORT DMPAPER_A4SMALL = 10;
inline constexpr SHORT DMPAPER_A5 = 11;
inline constexpr SHORT DMPAPER_B4 = 12;
inline constexpr SHORT DMPAPER_B5 = 13;
inline constexpr SHORT DMPAPER_FOLIO = 14;
inline constexpr SHORT DMPAPER_QUARTO = 15;
inline constexpr SHORT DMPAPER_10X14 = 16;
inline constexpr SHORT DMPAPER_11X17 = 17;
inline constexpr SHORT DMPAPER_NOTE = 18;
inline constexpr SHORT DMPAPER_ENV_9 = 19;
inline constexpr SHORT DMPAPER_ENV_10 = 20;
inline constexpr SHORT DMPAPER_ENV_11 = 21;
inline constexpr SHORT DMPAPER_ENV_12 = 22;
inline constexpr SHORT DMPAPER_ENV_14 = 23;
inline constexpr SHORT DMPAPER_CSHEET = 24;
inline constexpr SHORT DMPAPER_DSHEET = 25;
inline constexpr SHORT DMPAPER_ESHEET = 26;
inline constexpr SHORT DMPAPER_ENV_DL = 27;
inline constexpr SHORT DMPAPER_ENV_C5 = 28;
inline constexpr SHORT DMPAPER_ENV_C3 = 29;
inline constexpr SHORT DMPAPER_ENV_C4 = 30;
inline constexpr SHORT DMPAPER_ENV_C6 = 31;
inline constexpr SHORT DMPAPER_ENV_C65 = 32;
inline constexpr SHORT DMPAPER_ENV_B4 = 33;
inline constexpr SHORT DMPAPER_ENV_B5 = 34;
inline constexpr SHORT DMPAPER_ENV_B6 = 35;
inline constexpr SHORT DMPAPER_ENV_ITALY = 36;
inline constexpr SHORT DMPAPER_ENV_MONARCH = 37;
inline constexpr SHORT DMPAPER_ENV_PERSONAL = 38;
inline constexpr SHORT DMPAPER_FANFOLD_US = 39;
inline constexpr SHORT DMPAPER_FANFOLD_STD_GERMAN = 40;
inline constexpr SHORT DMPAPER_FANFOLD_LGL_GERMAN = 41;
inline constexpr SHORT DMPAPER_ISO_B4 = 42;
inline constexpr SHORT DMPAPER_JAPANESE_POSTCARD = 43;
inline constexpr SHORT DMPAPER_9X11 = 44;
inline constexpr SHORT DMPAPER_10X11 = 45;
inline constexpr SHORT DMPAPER_15X11 = 46;
inline constexpr SHORT DMPAPER_ENV_INVITE = 47;
inline constexpr SHORT DMPAPER_LETTER_EXTRA = 50;
inline constexpr SHORT DMPAPER_LEGAL_EXTRA = 51;
inline constexpr SHORT DMPAPER_TABLOID_EXTRA = 52;
inline constexpr SHORT DMPAPER_A4_EXTRA = 53;
inline constexpr SHORT DMPAPER_LETTER_TRANSVERSE = 54;
inline constexpr SHORT DMPAPER_A4_TRANSVERSE = 55;
inline constexpr SHORT DMPAPER_LETTER_EXTRA_TRANSVERSE = 56;
inline constexpr SHORT DMPAPER_A_PLUS = 57;
inline constexpr SHORT DMPAPER_B_PLUS = 58;
inline constexpr SHORT DMPAPER_LETTER_PLUS = 59;
inline constexpr SHORT DMPAPER_A4_PLUS = 60;
inline constexpr SHORT DMPAPER_A5_TRANSVERSE = 61;
inline constexpr SHORT DMPAPER_B5_TRANSVERSE = 62;
inline constexpr SHORT DMPAPER_A3_EXTRA = 63;
inline constexpr SHORT DMPAPER_A5_EXTRA = 64;
inline constexpr SHORT DMPAPER_B5_EXTRA = 65;
inline constexpr SHORT DMPAPER_A2 = 66;
inline constexpr SHORT DMPAPER_A3_TRANSVERSE = 67;
inline constexpr SHORT DMPAPER_A3_EXTRA_TRANSVERSE = 68;
inline constexpr SHORT DMPAPER_DBL_JAPANESE_POSTCARD = 69;
inline constexpr SHORT DMPAPER_A6 = 70;
inline constexpr SHORT DMPAPER_JENV_KAKU2 = 71;
inline constexpr SHORT DMPAPER_JENV_KAKU3 = 72;
inline constexpr SHORT DMPAPER_JENV_CHOU3 = 73;
inline constexpr SHORT DMPAPER_JENV_CHOU4 = 74;
inline constexpr SHORT DMPAPER_LETTER_ROTATED = 75;
inline constexpr SHORT DMPAPER_A3_ROTATED = 76;
inline constexpr SHORT DMPAPER_A4_ROTATED = 77;
inline constexpr SHORT DMPAPER_A5_ROTATED = 78;
inline constexpr SHORT DMPAPER_B4_JIS_ROTATED = 79;
inline constexpr SHORT DMPAPER_B5_JIS_ROTATED = 80;
inline constexpr SHORT DMPAPER_JAPANESE_POSTCARD_ROTATED = 81;
inline constexpr SHORT DMPAPER_DBL_JAPANESE_POSTCARD_ROTATED = 82;
inline constexpr SHORT DMPAPER_A6_ROTATED = 83;
inline constexpr SHORT DMPAPER_JENV_KAKU2_ROTATED = 84;
inline constexpr SHORT DMPAPER_JENV_KAKU3_ROTATED = 85;
inline constexpr SHORT DMPAPER_JENV_CHOU3_ROTATED = 86;
inline constexpr SHORT DMPAPER_JENV_CHOU4_ROTATED = 87;
inline constexpr SHORT DMPAPER_B6_JIS = 88;
inline constexpr SHORT DMPAPER_B6_JIS_ROTATED = 89;
inline constexpr SHORT DMPAPER_12X11 = 90;
inline constexpr SHORT DMPAPER_JENV_YOU4 = 91;
inline constexpr SHORT DMPAPER_JENV_YOU4_ROTATED = 92;
// Any dmPaperSize of 256 or more belongs to the driver, so code that maps these numbers to sizes
// needs a separate path for that range.
inline constexpr SHORT DMPAPER_USER = 256;

// The paper sources of dmDefaultSource (DMBIN_USER and above: the driver's own trays).
inline constexpr SHORT DMBIN_UPPER = 1;
// This constant has the same value as DMBIN_UPPER. A switch on dmDefaultSource therefore cannot
// list both as case labels, because the compiler rejects duplicate case values.
inline constexpr SHORT DMBIN_ONLYONE = 1;
inline constexpr SHORT DMBIN_LOWER = 2;
inline constexpr SHORT DMBIN_MIDDLE = 3;
inline constexpr SHORT DMBIN_MANUAL = 4;
inline constexpr SHORT DMBIN_ENVELOPE = 5;
inline constexpr SHORT DMBIN_ENVMANUAL = 6;
inline constexpr SHORT DMBIN_AUTO = 7;
inline constexpr SHORT DMBIN_TRACTOR = 8;
inline constexpr SHORT DMBIN_SMALLFMT = 9;
inline constexpr SHORT DMBIN_LARGEFMT = 10;
inline constexpr SHORT DMBIN_LARGECAPACITY = 11;
// The tray numbers jump from 11 to 14. No constant here uses 12 or 13.
inline constexpr SHORT DMBIN_CASSETTE = 14;
inline constexpr SHORT DMBIN_FORMSOURCE = 15;
// As with paper sizes, 256 and above are the driver's own trays.
inline constexpr SHORT DMBIN_USER = 256;
// Unlike orientation, colour and duplex, collation starts at 0. A zero dmCollate is therefore a
// real setting, not an unset one.
inline constexpr SHORT DMCOLLATE_FALSE = 0;
inline constexpr SHORT DMCOLLATE_TRUE = 1;
// These are DWORDs because dmNup is a DWORD, whereas the other printer fields are SHORTs. They
// only have meaning in the bytes at 180 when read through dmNup.
inline constexpr DWORD DMNUP_SYSTEM = 1;
inline constexpr DWORD DMNUP_ONEUP = 2;
