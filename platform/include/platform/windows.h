// The window system: window classes and windows, messages and their queue,
// timers on the machine's clock, painting with update regions, focus,
// capture, mouse and keyboard, cursors, dialogs from templates, the standard
// controls (BUTTON, STATIC, EDIT, LISTBOX, COMBOBOX, SCROLLBAR) and message
// boxes. It runs on one thread with no display: input comes from the test
// driver (platform/ui_driver.h), and a window has no frame (its client area
// is the whole window).
//
// HWNDs are never reused. A call given a destroyed or unknown HWND answers as
// for an invalid window (0, FALSE or NULL, ERROR_INVALID_WINDOW_HANDLE) and is
// counted (vexl::windows::DeadHandleCalls).
#pragma once

#include "platform/gdi.h"
#include "platform/types.h"

#include <cstdint>
#include <string>
#include <vector>

// ---- Types -------------------------------------------------------------------

using HWND = struct HWND__*;
using HICON = struct HICON__*;
using HCURSOR = HICON;
using HMENU = struct HMENU__*;
using ATOM = WORD;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

// An integer resource id or atom carried in a name pointer.
inline LPWSTR MAKEINTRESOURCEW(WORD id)
{
    // The 16-bit id is widened to a pointer-sized integer before it becomes a pointer, so its
    // upper bits are zero. For example, id 32512 becomes the pointer value 0x7F00, which
    // IS_INTRESOURCE then reads back as an id and not as a name.
    return reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(id));
}
inline bool IS_INTRESOURCE(LPCWSTR name)
{
    // Shifting away the low 16 bits leaves zero only for values below 65536, so any such pointer
    // counts as an integer id rather than a text. A null name passes too, since
    // MAKEINTRESOURCEW(0) and nullptr are the same value.
    return (reinterpret_cast<ULONG_PTR>(name) >> 16) == 0;
}
inline constexpr LPARAM MAKELPARAM(WORD low, WORD high)
{
    // MAKELONG puts low in bits 0 to 15 and high in bits 16 to 31. For example, low 10 and high 20
    // gives 0x0014000A, which is 1310730.
    return static_cast<LPARAM>(MAKELONG(low, high));
}
inline constexpr WPARAM MAKEWPARAM(WORD low, WORD high)
{
    // Same packing as MAKELPARAM, used for WM_COMMAND's wParam. For example, MAKEWPARAM(100,
    // EN_CHANGE) is 0x03000064: control 100 in the low word, the notification code 0x0300 in the
    // high word.
    return static_cast<WPARAM>(MAKELONG(low, high));
}
inline constexpr int GET_X_LPARAM(LPARAM value)
{
    // The SHORT cast makes the coordinate signed, so points left of the window come out negative:
    // a low word of 0xFFF6 reads as -10, not 65526. Comparing raw LOWORD values would place such
    // points far to the right.
    return static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(value)));
}
inline constexpr int GET_Y_LPARAM(LPARAM value)
{
    // Same as GET_X_LPARAM on the high word. For example, an lParam of 0xFFEC000A gives x 10 and y
    // -20.
    return static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(value)));
}

// One message as GetMessageW and PeekMessageW hand it out and TranslateMessage and
// DispatchMessageW take it; hwnd picks the window whose procedure DispatchMessageW calls.
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
using LPMSG = MSG*;

struct WNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    // Extra bytes kept with the class itself, next to the per-window extras of cbWndExtra.
    int cbClsExtra;
    // Extra bytes kept with each window, reached through Get/SetWindowLongPtrW with an index of 0
    // or more. A class whose windows act as dialogs reserves at least DLGWINDOWEXTRA here.
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
};

struct WNDCLASSEXW {
    // Set to sizeof(WNDCLASSEXW) by the caller of RegisterClassExW and GetClassInfoExW. The struct
    // differs from WNDCLASSW only by this size field and hIconSm.
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
    HICON hIconSm;
};

// The fields run in reverse of CreateWindowExW's argument order (cy before cx, y before x). Code
// that copies them by position into a call swaps width with height and x with y.
struct CREATESTRUCTW {
    // Carries the param argument of CreateWindowExW through to the new window's creation messages.
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};

// Filled by BeginPaint and handed back to EndPaint; the two calls always come as a pair for one
// WM_PAINT.
struct PAINTSTRUCT {
    HDC hdc;
    // Tells the painter whether the background still has to be erased.
    BOOL fErase;
    // The part of the update region to redraw, in client coordinates. Painting outside it is
    // allowed but need not show.
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};

// Travels with WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED; flags holds SWP_ values.
struct WINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
};

// Heads the structure that WM_NOTIFY's lParam points to. Larger notification structures begin with
// it, so a handler reads code first and then casts to the wider type.
struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};
using LPNMHDR = NMHDR*;

struct HELPINFO {
    UINT cbSize;
    // HELPINFO_WINDOW or HELPINFO_MENUITEM, which also tells how to read iCtrlId and hItemHandle.
    int iContextType;
    int iCtrlId;
    HANDLE hItemHandle;
    DWORD_PTR dwContextId;
    POINT MousePos;
};
inline constexpr int HELPINFO_WINDOW = 1;
inline constexpr int HELPINFO_MENUITEM = 2;

// WM_DRAWITEM's lParam. CtlType is an ODT_ value, itemAction a set of ODA_ flags, and itemState a
// set of ODS_ flags.
struct DRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    // The item's index in a list box or combo box. For a button or static it carries no item.
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    ULONG_PTR itemData;
};

struct MEASUREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    // The owner writes itemWidth and itemHeight back while it handles WM_MEASUREITEM; the control
    // reads them after the send returns.
    UINT itemWidth;
    UINT itemHeight;
    ULONG_PTR itemData;
};

struct DELETEITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    HWND hwndItem;
    ULONG_PTR itemData;
};

// Asked with WM_COMPAREITEM to order two owner-drawn items of a sorted list, by their itemData1
// and itemData2.
struct COMPAREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    HWND hwndItem;
    UINT itemID1;
    ULONG_PTR itemData1;
    UINT itemID2;
    ULONG_PTR itemData2;
    DWORD dwLocaleId;
};

// fMask, a set of SIF_ flags, picks which of the following fields Get/SetScrollInfo read or write;
// cbSize is sizeof(SCROLLINFO).
struct SCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    // The thumb's position while it is being dragged, which can differ from nPos until the drag
    // ends.
    int nTrackPos;
};
using LPSCROLLINFO = SCROLLINFO*;
using LPCSCROLLINFO = const SCROLLINFO*;

// ---- Dialog templates --------------------------------------------------------
// The binary layout of a dialog template, as resource libraries hold it: the
// header below (or the extended one, marked by 0xFFFF in the second WORD),
// then menu, class and caption as WORD-aligned name-or-ordinal fields, the
// font when DS_SETFONT, then each item DWORD-aligned. Names are UTF-16,
// terminated; an ordinal is 0xFFFF followed by the WORD value.

#pragma pack(push, 2)
struct DLGTEMPLATE {
    // Header of a dialog template. cdit is the number of item templates that follow, and x, y, cx
    // and cy are in dialog units (MapDialogRect turns them into pixels).
    DWORD style;
    DWORD dwExtendedStyle;
    WORD cdit;
    SHORT x;
    SHORT y;
    SHORT cx;
    SHORT cy;
};
// An item template; its class, title and creation data follow it, and the next item starts at the
// following DWORD boundary.
struct DLGITEMTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    SHORT x;
    SHORT y;
    SHORT cx;
    SHORT cy;
    // The control id a child gets, as GetDlgItem and WM_COMMAND see it.
    WORD id;
};
#pragma pack(pop)
// The sizes are 4+4+2+2+2+2+2 = 18 bytes and 4+4+2+2+2+2+2 = 18 bytes. Without pack(2) the DWORD
// members would pad each struct to 20, and a parser stepping past the header would read the menu
// field two bytes late.
static_assert(sizeof(DLGTEMPLATE) == 18);
static_assert(sizeof(DLGITEMTEMPLATE) == 18);
using LPCDLGTEMPLATEW = const DLGTEMPLATE*;

// ---- Class styles, window styles ---------------------------------------------

inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
inline constexpr UINT CS_DBLCLKS = 0x0008;
inline constexpr UINT CS_OWNDC = 0x0020;
inline constexpr UINT CS_PARENTDC = 0x0080;
inline constexpr UINT CS_SAVEBITS = 0x0800;
// A class registered with this style can be found from any module instance, not only from the
// instance given at registration.
inline constexpr UINT CS_GLOBALCLASS = 0x4000;

inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_MINIMIZE = 0x20000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr DWORD WS_MAXIMIZE = 0x01000000;
// WS_CAPTION is WS_BORDER | WS_DLGFRAME (0x00800000 | 0x00400000). A border-only window also
// passes (style & WS_CAPTION) != 0, so testing for a caption needs (style & WS_CAPTION) ==
// WS_CAPTION.
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_DLGFRAME = 0x00400000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
// Same bit as WS_GROUP, and WS_MAXIMIZEBOX is the same bit as WS_TABSTOP. A style word cannot tell
// the two apart by value, so testing for one also matches the other.
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
// Works out to 0x00CF0000: caption, system menu, thick frame and both boxes. Because the box bits
// equal WS_GROUP and WS_TABSTOP, a child given this style also reads as a tab-stop group start.
inline constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
// Works out to 0x80880000.
inline constexpr DWORD WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;

inline constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
inline constexpr DWORD WS_EX_NOPARENTNOTIFY = 0x00000004;
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;
inline constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
inline constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100;
inline constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
inline constexpr DWORD WS_EX_CONTEXTHELP = 0x00000400;
inline constexpr DWORD WS_EX_STATICEDGE = 0x00020000;
inline constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000;

// 0x80000000 read as an int is -2147483648, the smallest int. The cast is needed because the
// literal itself is unsigned, and x or y equal to it asks for a default position.
inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

// Dialog styles.
inline constexpr DWORD DS_ABSALIGN = 0x0001;
inline constexpr DWORD DS_SYSMODAL = 0x0002;
inline constexpr DWORD DS_LOCALEDIT = 0x0020;
inline constexpr DWORD DS_SETFONT = 0x0040;
inline constexpr DWORD DS_MODALFRAME = 0x0080;
inline constexpr DWORD DS_NOIDLEMSG = 0x0100;
inline constexpr DWORD DS_SETFOREGROUND = 0x0200;
inline constexpr DWORD DS_3DLOOK = 0x0004;
inline constexpr DWORD DS_FIXEDSYS = 0x0008;
inline constexpr DWORD DS_NOFAILCREATE = 0x0010;
// Makes a dialog a child that sits inside another dialog (a property page inside its sheet), so
// tabbing moves through both.
inline constexpr DWORD DS_CONTROL = 0x0400;
inline constexpr DWORD DS_CENTER = 0x0800;
inline constexpr DWORD DS_CENTERMOUSE = 0x1000;
inline constexpr DWORD DS_CONTEXTHELP = 0x2000;
// Works out to 0x0048, both DS_SETFONT and DS_FIXEDSYS.
inline constexpr DWORD DS_SHELLFONT = DS_SETFONT | DS_FIXEDSYS;

// ---- Control styles ----------------------------------------------------------

inline constexpr DWORD BS_PUSHBUTTON = 0x0000;
// The button kinds are numbers in the low four bits, not separate flags. Read them with (style &
// BS_TYPEMASK) == kind: BS_AUTORADIOBUTTON (9) shares bit 1 with BS_DEFPUSHBUTTON, so a plain bit
// test mistakes it for a default button.
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
inline constexpr DWORD BS_CHECKBOX = 0x0002;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x0003;
inline constexpr DWORD BS_RADIOBUTTON = 0x0004;
inline constexpr DWORD BS_3STATE = 0x0005;
inline constexpr DWORD BS_AUTO3STATE = 0x0006;
inline constexpr DWORD BS_GROUPBOX = 0x0007;
inline constexpr DWORD BS_USERBUTTON = 0x0008;
inline constexpr DWORD BS_AUTORADIOBUTTON = 0x0009;
inline constexpr DWORD BS_PUSHBOX = 0x000A;
inline constexpr DWORD BS_OWNERDRAW = 0x000B;
inline constexpr DWORD BS_TYPEMASK = 0x000F;
inline constexpr DWORD BS_LEFTTEXT = 0x0020;
inline constexpr DWORD BS_ICON = 0x0040;
inline constexpr DWORD BS_BITMAP = 0x0080;
inline constexpr DWORD BS_LEFT = 0x0100;
inline constexpr DWORD BS_RIGHT = 0x0200;
// BS_CENTER is BS_LEFT | BS_RIGHT, and BS_VCENTER is BS_TOP | BS_BOTTOM. A centred button
// therefore also passes style & BS_LEFT, so alignment is compared after masking with 0x0300 or
// 0x0C00.
inline constexpr DWORD BS_CENTER = 0x0300;
inline constexpr DWORD BS_TOP = 0x0400;
inline constexpr DWORD BS_BOTTOM = 0x0800;
inline constexpr DWORD BS_VCENTER = 0x0C00;
inline constexpr DWORD BS_PUSHLIKE = 0x1000;
inline constexpr DWORD BS_MULTILINE = 0x2000;
inline constexpr DWORD BS_NOTIFY = 0x4000;
inline constexpr DWORD BS_FLAT = 0x8000;

// Static kinds are numbers under SS_TYPEMASK (0x1F). SS_ETCHEDFRAME (0x12) contains the bit of
// SS_RIGHT (2), so kinds are compared after masking, while SS_NOPREFIX and the flags above sit
// outside the mask.
inline constexpr DWORD SS_LEFT = 0x0000;
inline constexpr DWORD SS_CENTER = 0x0001;
inline constexpr DWORD SS_RIGHT = 0x0002;
inline constexpr DWORD SS_ICON = 0x0003;
inline constexpr DWORD SS_BLACKRECT = 0x0004;
inline constexpr DWORD SS_GRAYRECT = 0x0005;
inline constexpr DWORD SS_WHITERECT = 0x0006;
inline constexpr DWORD SS_BLACKFRAME = 0x0007;
inline constexpr DWORD SS_GRAYFRAME = 0x0008;
inline constexpr DWORD SS_WHITEFRAME = 0x0009;
inline constexpr DWORD SS_SIMPLE = 0x000B;
inline constexpr DWORD SS_LEFTNOWORDWRAP = 0x000C;
inline constexpr DWORD SS_OWNERDRAW = 0x000D;
inline constexpr DWORD SS_BITMAP = 0x000E;
inline constexpr DWORD SS_ETCHEDHORZ = 0x0010;
inline constexpr DWORD SS_ETCHEDVERT = 0x0011;
inline constexpr DWORD SS_ETCHEDFRAME = 0x0012;
inline constexpr DWORD SS_TYPEMASK = 0x001F;
inline constexpr DWORD SS_NOPREFIX = 0x0080;
inline constexpr DWORD SS_NOTIFY = 0x0100;
inline constexpr DWORD SS_CENTERIMAGE = 0x0200;
inline constexpr DWORD SS_SUNKEN = 0x1000;
inline constexpr DWORD SS_ENDELLIPSIS = 0x4000;

// Alignment is a two-bit number: ES_LEFT is zero, so it can only be found as (style & 3) ==
// ES_LEFT, never by a bit test.
inline constexpr DWORD ES_LEFT = 0x0000;
inline constexpr DWORD ES_CENTER = 0x0001;
inline constexpr DWORD ES_RIGHT = 0x0002;
inline constexpr DWORD ES_MULTILINE = 0x0004;
inline constexpr DWORD ES_UPPERCASE = 0x0008;
inline constexpr DWORD ES_LOWERCASE = 0x0010;
inline constexpr DWORD ES_PASSWORD = 0x0020;
inline constexpr DWORD ES_AUTOVSCROLL = 0x0040;
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080;
inline constexpr DWORD ES_NOHIDESEL = 0x0100;
inline constexpr DWORD ES_READONLY = 0x0800;
inline constexpr DWORD ES_WANTRETURN = 0x1000;
inline constexpr DWORD ES_NUMBER = 0x2000;

inline constexpr DWORD LBS_NOTIFY = 0x0001;
inline constexpr DWORD LBS_SORT = 0x0002;
inline constexpr DWORD LBS_NOREDRAW = 0x0004;
inline constexpr DWORD LBS_MULTIPLESEL = 0x0008;
// Fixed and variable owner-drawn lists are told apart by which of these two bits is set; either
// one makes the list send WM_DRAWITEM to its owner.
inline constexpr DWORD LBS_OWNERDRAWFIXED = 0x0010;
inline constexpr DWORD LBS_OWNERDRAWVARIABLE = 0x0020;
inline constexpr DWORD LBS_HASSTRINGS = 0x0040;
inline constexpr DWORD LBS_USETABSTOPS = 0x0080;
inline constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;
inline constexpr DWORD LBS_MULTICOLUMN = 0x0200;
inline constexpr DWORD LBS_WANTKEYBOARDINPUT = 0x0400;
inline constexpr DWORD LBS_EXTENDEDSEL = 0x0800;
inline constexpr DWORD LBS_DISABLENOSCROLL = 0x1000;
inline constexpr DWORD LBS_NODATA = 0x2000;
inline constexpr DWORD LBS_NOSEL = 0x4000;
// Works out to 0x00A00003, notify and sort plus a vertical scroll bar and border.
inline constexpr DWORD LBS_STANDARD = LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER;

// The three kinds are numbers in the low two bits, and CBS_DROPDOWNLIST (3) is CBS_SIMPLE |
// CBS_DROPDOWN. Compare (style & 3) with the kind: a bit test for CBS_SIMPLE also matches
// drop-down lists.
inline constexpr DWORD CBS_SIMPLE = 0x0001;
inline constexpr DWORD CBS_DROPDOWN = 0x0002;
inline constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
inline constexpr DWORD CBS_OWNERDRAWFIXED = 0x0010;
inline constexpr DWORD CBS_OWNERDRAWVARIABLE = 0x0020;
inline constexpr DWORD CBS_AUTOHSCROLL = 0x0040;
inline constexpr DWORD CBS_OEMCONVERT = 0x0080;
inline constexpr DWORD CBS_SORT = 0x0100;
inline constexpr DWORD CBS_HASSTRINGS = 0x0200;
inline constexpr DWORD CBS_NOINTEGRALHEIGHT = 0x0400;
inline constexpr DWORD CBS_DISABLENOSCROLL = 0x0800;

inline constexpr DWORD SBS_HORZ = 0x0000;
inline constexpr DWORD SBS_VERT = 0x0001;

// ---- Messages ----------------------------------------------------------------

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETREDRAW = 0x000B;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_ACTIVATEAPP = 0x001C;
inline constexpr UINT WM_CANCELMODE = 0x001F;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_MOUSEACTIVATE = 0x0021;
inline constexpr UINT WM_DRAWITEM = 0x002B;
inline constexpr UINT WM_MEASUREITEM = 0x002C;
inline constexpr UINT WM_DELETEITEM = 0x002D;
inline constexpr UINT WM_VKEYTOITEM = 0x002E;
inline constexpr UINT WM_CHARTOITEM = 0x002F;
inline constexpr UINT WM_SETFONT = 0x0030;
inline constexpr UINT WM_GETFONT = 0x0031;
inline constexpr UINT WM_QUERYDRAGICON = 0x0037;
inline constexpr UINT WM_COMPAREITEM = 0x0039;
inline constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
inline constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
inline constexpr UINT WM_NOTIFY = 0x004E;
inline constexpr UINT WM_HELP = 0x0053;
inline constexpr UINT WM_CONTEXTMENU = 0x007B;
inline constexpr UINT WM_STYLECHANGING = 0x007C;
inline constexpr UINT WM_STYLECHANGED = 0x007D;
// Sent before WM_CREATE with the same CREATESTRUCTW; WM_NCDESTROY is the last message a window
// receives, after WM_DESTROY.
inline constexpr UINT WM_NCCREATE = 0x0081;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_NCCALCSIZE = 0x0083;
inline constexpr UINT WM_NCHITTEST = 0x0084;
inline constexpr UINT WM_NCPAINT = 0x0085;
inline constexpr UINT WM_NCACTIVATE = 0x0086;
inline constexpr UINT WM_GETDLGCODE = 0x0087;
// WM_KEYFIRST to WM_KEYLAST (0x0100 to 0x0109) and WM_MOUSEFIRST to WM_MOUSELAST (0x0200 to
// 0x020A) are the ranges to give GetMessageW or PeekMessageW to take only keyboard or only mouse
// messages.
inline constexpr UINT WM_KEYFIRST = 0x0100;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_DEADCHAR = 0x0103;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCHAR = 0x0106;
inline constexpr UINT WM_KEYLAST = 0x0109;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_INITMENU = 0x0116;
inline constexpr UINT WM_INITMENUPOPUP = 0x0117;
inline constexpr UINT WM_MENUSELECT = 0x011F;
inline constexpr UINT WM_ENTERIDLE = 0x0121;
inline constexpr UINT WM_CTLCOLORMSGBOX = 0x0132;
inline constexpr UINT WM_CTLCOLOREDIT = 0x0133;
inline constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
inline constexpr UINT WM_CTLCOLORBTN = 0x0135;
inline constexpr UINT WM_CTLCOLORDLG = 0x0136;
inline constexpr UINT WM_CTLCOLORSCROLLBAR = 0x0137;
inline constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
inline constexpr UINT WM_MOUSEFIRST = 0x0200;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_MBUTTONUP = 0x0208;
inline constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
// One wheel notch. WM_MOUSEWHEEL carries a signed multiple of it in wParam's high word: 0x0078 is
// one notch forward (+120), and 0xFF88, read as a SHORT, is one notch back (-120).
inline constexpr int WHEEL_DELTA = 120;
inline constexpr UINT WM_MOUSELAST = 0x020A;
inline constexpr UINT WM_PARENTNOTIFY = 0x0210;
inline constexpr UINT WM_ENTERMENULOOP = 0x0211;
inline constexpr UINT WM_EXITMENULOOP = 0x0212;
inline constexpr UINT WM_CAPTURECHANGED = 0x0215;
inline constexpr UINT WM_CUT = 0x0300;
inline constexpr UINT WM_COPY = 0x0301;
inline constexpr UINT WM_PASTE = 0x0302;
inline constexpr UINT WM_CLEAR = 0x0303;
inline constexpr UINT WM_UNDO = 0x0304;
// Messages from WM_USER up belong to a window class, so their meaning depends on the receiver; the
// DM_ messages below are WM_USER-based and mean something only to dialogs. Numbers from WM_APP up
// are left to the application.
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;

// WM_ACTIVATE states, WM_SIZE kinds.
inline constexpr WORD WA_INACTIVE = 0;
// Carried in WM_ACTIVATE's low word; WA_INACTIVE (0) is the window losing activation.
inline constexpr WORD WA_ACTIVE = 1;
inline constexpr WORD WA_CLICKACTIVE = 2;
inline constexpr WPARAM SIZE_RESTORED = 0;

// WM_NCHITTEST answers.
inline constexpr LRESULT HTERROR = -2;
// Negative answers of WM_NCHITTEST; HTTRANSPARENT passes the point on to a window beneath.
inline constexpr LRESULT HTTRANSPARENT = -1;
inline constexpr LRESULT HTNOWHERE = 0;
inline constexpr LRESULT HTCLIENT = 1;
inline constexpr LRESULT HTCAPTION = 2;
inline constexpr LRESULT HTVSCROLL = 7;
inline constexpr LRESULT HTHSCROLL = 6;
inline constexpr LRESULT HTBORDER = 18;
inline constexpr LRESULT HTHELP = 21;

// WM_MOUSEACTIVATE answers.
inline constexpr LRESULT MA_ACTIVATE = 1;
// The ...ANDEAT answers activate (or not) and also drop the mouse message that caused the
// activation.
inline constexpr LRESULT MA_ACTIVATEANDEAT = 2;
inline constexpr LRESULT MA_NOACTIVATE = 3;
inline constexpr LRESULT MA_NOACTIVATEANDEAT = 4;

// Mouse key flags of the mouse messages.
inline constexpr WPARAM MK_LBUTTON = 0x0001;
// Bit flags in wParam of mouse messages, so several can be set at once: left button held with
// Shift gives 0x0005.
inline constexpr WPARAM MK_RBUTTON = 0x0002;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;
inline constexpr WPARAM MK_MBUTTON = 0x0010;

// Virtual keys.
inline constexpr int VK_LBUTTON = 0x01;
inline constexpr int VK_RBUTTON = 0x02;
inline constexpr int VK_CANCEL = 0x03;
inline constexpr int VK_MBUTTON = 0x04;
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
// The Alt key. The letter and digit keys, not listed here, use their upper-case character codes.
inline constexpr int VK_MENU = 0x12;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
inline constexpr int VK_F1 = 0x70;
inline constexpr int VK_F4 = 0x73;

// PeekMessageW options.
inline constexpr UINT PM_NOREMOVE = 0x0000;
// PM_NOREMOVE is zero, so it is the meaning whenever PM_REMOVE is absent, and a peek without
// PM_REMOVE leaves the message in the queue.
inline constexpr UINT PM_REMOVE = 0x0001;
inline constexpr UINT PM_NOYIELD = 0x0002;

// GetWindow relations.
inline constexpr UINT GW_HWNDFIRST = 0;
inline constexpr UINT GW_HWNDLAST = 1;
inline constexpr UINT GW_HWNDNEXT = 2;
inline constexpr UINT GW_HWNDPREV = 3;
inline constexpr UINT GW_OWNER = 4;
inline constexpr UINT GW_CHILD = 5;
// GetAncestor relations: GA_PARENT stops at the direct parent, GA_ROOT climbs parents to the
// top-level window, and GA_ROOTOWNER also follows owners.
inline constexpr UINT GA_PARENT = 1;
inline constexpr UINT GA_ROOT = 2;
inline constexpr UINT GA_ROOTOWNER = 3;

// Get/SetWindowLongPtrW slots. The dialog slots follow the pointer-sized
// layout: DWLP_MSGRESULT 0, DWLP_DLGPROC and DWLP_USER after it.
inline constexpr int GWLP_WNDPROC = -4;
// Negative indexes name the window's own slots; an index of 0 or more is a byte offset into the
// cbWndExtra bytes.
inline constexpr int GWLP_HINSTANCE = -6;
inline constexpr int GWLP_HWNDPARENT = -8;
inline constexpr int GWLP_ID = -12;
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWLP_USERDATA = -21;
inline constexpr int DWLP_MSGRESULT = 0;
// The slots follow one another by size. With 8-byte pointers DWLP_MSGRESULT is 0, DWLP_DLGPROC 8,
// DWLP_USER 16 and DLGWINDOWEXTRA 24; with 4-byte pointers they are 0, 4, 8 and 12.
inline constexpr int DWLP_DLGPROC = DWLP_MSGRESULT + static_cast<int>(sizeof(LRESULT));
inline constexpr int DWLP_USER = DWLP_DLGPROC + static_cast<int>(sizeof(DLGPROC));
// A class meant to act as a dialog reserves this many cbWndExtra bytes so the three slots above
// exist.
inline constexpr int DLGWINDOWEXTRA = DWLP_USER + static_cast<int>(sizeof(LONG_PTR));

inline constexpr int GCLP_HBRBACKGROUND = -10;
inline constexpr int GCLP_HCURSOR = -12;
inline constexpr int GCLP_WNDPROC = -24;
inline constexpr int GCL_STYLE = -26;

// ShowWindow commands.
inline constexpr int SW_HIDE = 0;
// SW_SHOWNORMAL and SW_NORMAL are the same command (1).
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_NORMAL = 1;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_RESTORE = 9;

// SetWindowPos.
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOREDRAW = 0x0008;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_FRAMECHANGED = 0x0020;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;
inline constexpr UINT SWP_NOOWNERZORDER = 0x0200;
// HWND_TOP is the null handle and the others are small or all-ones pointer values, never handles
// of real windows. They act only as markers for insertAfter of SetWindowPos, and HWND_MESSAGE as a
// parent.
inline const HWND HWND_TOP = nullptr;
inline const HWND HWND_BOTTOM = reinterpret_cast<HWND>(1);
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(-1);
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(-2);
inline const HWND HWND_MESSAGE = reinterpret_cast<HWND>(-3);

// InvalidateRect and RedrawWindow.
inline constexpr UINT RDW_INVALIDATE = 0x0001;
// RDW_INVALIDATE adds the area to the update region, RDW_ERASE asks for WM_ERASEBKGND first,
// RDW_ALLCHILDREN extends the request to children, and RDW_UPDATENOW paints before the call
// returns.
inline constexpr UINT RDW_ERASE = 0x0004;
inline constexpr UINT RDW_ALLCHILDREN = 0x0080;
inline constexpr UINT RDW_UPDATENOW = 0x0100;

// Command ids of the standard buttons and of message boxes.
inline constexpr int IDOK = 1;
// A modal dialog's result from EndDialog and a message box's answer are both among these ids; IDOK
// and IDCANCEL are also the control ids that Enter and Escape press in a dialog.
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr int IDCLOSE = 8;
inline constexpr int IDHELP = 9;
inline constexpr int IDTRYAGAIN = 10;
inline constexpr int IDCONTINUE = 11;

// ---- Dialog messages and codes -----------------------------------------------

inline constexpr UINT DM_GETDEFID = WM_USER + 0;
// A dialog's answer to DM_GETDEFID has DC_HASDEFID in its high word when a default button exists
// and the button's id in its low word.
inline constexpr UINT DM_SETDEFID = WM_USER + 1;
inline constexpr UINT DM_REPOSITION = WM_USER + 2;
inline constexpr WORD DC_HASDEFID = 0x534B;

// WM_GETDLGCODE answers.
inline constexpr LRESULT DLGC_WANTARROWS = 0x0001;
inline constexpr LRESULT DLGC_WANTTAB = 0x0002;
inline constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
// The same value as DLGC_WANTALLKEYS (4), so the two are one answer.
inline constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
inline constexpr LRESULT DLGC_HASSETSEL = 0x0008;
// Lets a push button say whether it is currently the default, so the dialog can move the default
// state as focus moves.
inline constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
inline constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
inline constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
inline constexpr LRESULT DLGC_WANTCHARS = 0x0080;
inline constexpr LRESULT DLGC_STATIC = 0x0100;
inline constexpr LRESULT DLGC_BUTTON = 0x2000;

// ---- Owner drawing -----------------------------------------------------------

inline constexpr UINT ODT_MENU = 1;
// ODT_LISTVIEW is far from the others (102) because the list view is not among the standard
// controls here.
inline constexpr UINT ODT_LISTBOX = 2;
inline constexpr UINT ODT_COMBOBOX = 3;
inline constexpr UINT ODT_BUTTON = 4;
inline constexpr UINT ODT_STATIC = 5;
inline constexpr UINT ODT_LISTVIEW = 102;

inline constexpr UINT ODA_DRAWENTIRE = 0x0001;
inline constexpr UINT ODA_SELECT = 0x0002;
inline constexpr UINT ODA_FOCUS = 0x0004;

// A set of flags: a focused, selected item gives ODS_SELECTED | ODS_FOCUS = 0x0011.
inline constexpr UINT ODS_SELECTED = 0x0001;
inline constexpr UINT ODS_GRAYED = 0x0002;
inline constexpr UINT ODS_DISABLED = 0x0004;
inline constexpr UINT ODS_CHECKED = 0x0008;
inline constexpr UINT ODS_FOCUS = 0x0010;
inline constexpr UINT ODS_DEFAULT = 0x0020;
inline constexpr UINT ODS_COMBOBOXEDIT = 0x1000;

// ---- BUTTON ------------------------------------------------------------------

inline constexpr UINT BM_GETCHECK = 0x00F0;
inline constexpr UINT BM_SETCHECK = 0x00F1;
inline constexpr UINT BM_GETSTATE = 0x00F2;
inline constexpr UINT BM_SETSTATE = 0x00F3;
inline constexpr UINT BM_SETSTYLE = 0x00F4;
inline constexpr UINT BM_CLICK = 0x00F5;
inline constexpr UINT BM_GETIMAGE = 0x00F6;
inline constexpr UINT BM_SETIMAGE = 0x00F7;

// BM_GETCHECK answers one of these three values. BM_GETSTATE adds BST_PUSHED and BST_FOCUS above
// them, so a pushed, checked, focused box reads 1 | 4 | 8 = 13, and its check is state & 3.
inline constexpr WPARAM BST_UNCHECKED = 0x0000;
inline constexpr WPARAM BST_CHECKED = 0x0001;
inline constexpr WPARAM BST_INDETERMINATE = 0x0002;
inline constexpr LRESULT BST_PUSHED = 0x0004;
inline constexpr LRESULT BST_FOCUS = 0x0008;

// Notification codes that arrive in WM_COMMAND's high word with the button's id in the low word. A
// click of button IDOK arrives as MAKEWPARAM(IDOK, BN_CLICKED), which is 1.
inline constexpr WORD BN_CLICKED = 0;
inline constexpr WORD BN_PAINT = 1;
// BN_DOUBLECLICKED is only another name for BN_DBLCLK (5).
inline constexpr WORD BN_DBLCLK = 5;
inline constexpr WORD BN_DOUBLECLICKED = BN_DBLCLK;
inline constexpr WORD BN_SETFOCUS = 6;
inline constexpr WORD BN_KILLFOCUS = 7;

// ---- STATIC ------------------------------------------------------------------

inline constexpr UINT STM_SETICON = 0x0170;
inline constexpr UINT STM_GETICON = 0x0171;
inline constexpr UINT STM_SETIMAGE = 0x0172;
inline constexpr UINT STM_GETIMAGE = 0x0173;
inline constexpr WORD STN_CLICKED = 0;
inline constexpr WORD STN_DBLCLK = 1;
// The wParam of STM_SETIMAGE and BM_SETIMAGE names the kind of handle passed in lParam.
inline constexpr WPARAM IMAGE_BITMAP = 0;
inline constexpr WPARAM IMAGE_ICON = 1;
inline constexpr WPARAM IMAGE_CURSOR = 2;

// ---- EDIT --------------------------------------------------------------------

inline constexpr UINT EM_GETSEL = 0x00B0;
inline constexpr UINT EM_SETSEL = 0x00B1;
inline constexpr UINT EM_GETRECT = 0x00B2;
inline constexpr UINT EM_LINESCROLL = 0x00B6;
inline constexpr UINT EM_SCROLLCARET = 0x00B7;
inline constexpr UINT EM_GETMODIFY = 0x00B8;
inline constexpr UINT EM_SETMODIFY = 0x00B9;
// A single-line edit counts as one line, as does an empty one.
inline constexpr UINT EM_GETLINECOUNT = 0x00BA;
inline constexpr UINT EM_REPLACESEL = 0x00C2;
inline constexpr UINT EM_LIMITTEXT = 0x00C5;
// EM_SETLIMITTEXT is the same message as EM_LIMITTEXT; EM_GETLIMITTEXT reads back what either set.
inline constexpr UINT EM_SETLIMITTEXT = EM_LIMITTEXT;
inline constexpr UINT EM_CANUNDO = 0x00C6;
inline constexpr UINT EM_UNDO = 0x00C7;
inline constexpr UINT EM_SETPASSWORDCHAR = 0x00CC;
inline constexpr UINT EM_EMPTYUNDOBUFFER = 0x00CD;
inline constexpr UINT EM_GETFIRSTVISIBLELINE = 0x00CE;
inline constexpr UINT EM_SETREADONLY = 0x00CF;
inline constexpr UINT EM_GETPASSWORDCHAR = 0x00D2;
inline constexpr UINT EM_GETLIMITTEXT = 0x00D5;

inline constexpr WORD EN_SETFOCUS = 0x0100;
inline constexpr WORD EN_KILLFOCUS = 0x0200;
// EN_UPDATE comes before the changed text is shown, EN_CHANGE after.
inline constexpr WORD EN_CHANGE = 0x0300;
inline constexpr WORD EN_UPDATE = 0x0400;
inline constexpr WORD EN_ERRSPACE = 0x0500;
inline constexpr WORD EN_MAXTEXT = 0x0501;

// ---- LISTBOX -----------------------------------------------------------------

inline constexpr UINT LB_ADDSTRING = 0x0180;
inline constexpr UINT LB_INSERTSTRING = 0x0181;
inline constexpr UINT LB_DELETESTRING = 0x0182;
inline constexpr UINT LB_RESETCONTENT = 0x0184;
inline constexpr UINT LB_SETSEL = 0x0185;
inline constexpr UINT LB_SETCURSEL = 0x0186;
inline constexpr UINT LB_GETSEL = 0x0187;
inline constexpr UINT LB_GETCURSEL = 0x0188;
inline constexpr UINT LB_GETTEXT = 0x0189;
inline constexpr UINT LB_GETTEXTLEN = 0x018A;
inline constexpr UINT LB_GETCOUNT = 0x018B;
inline constexpr UINT LB_SELECTSTRING = 0x018C;
inline constexpr UINT LB_GETTOPINDEX = 0x018E;
inline constexpr UINT LB_FINDSTRING = 0x018F;
inline constexpr UINT LB_GETSELCOUNT = 0x0190;
inline constexpr UINT LB_GETSELITEMS = 0x0191;
inline constexpr UINT LB_SETTOPINDEX = 0x0197;
inline constexpr UINT LB_GETITEMRECT = 0x0198;
inline constexpr UINT LB_GETITEMDATA = 0x0199;
inline constexpr UINT LB_SETITEMDATA = 0x019A;
inline constexpr UINT LB_SETCARETINDEX = 0x019E;
inline constexpr UINT LB_GETCARETINDEX = 0x019F;
inline constexpr UINT LB_SETITEMHEIGHT = 0x01A0;
inline constexpr UINT LB_GETITEMHEIGHT = 0x01A1;
inline constexpr UINT LB_FINDSTRINGEXACT = 0x01A2;
// Out of numeric order, between LB_SETTOPINDEX's neighbours, as its value is fixed by the message
// numbering.
inline constexpr UINT LB_SETCOLUMNWIDTH = 0x0195;

// Negative answers are failures: LB_ERR for a bad index or no selection, LB_ERRSPACE when the
// items cannot be stored. Indexes are never negative, so a test of < 0 catches both.
inline constexpr LRESULT LB_OKAY = 0;
inline constexpr LRESULT LB_ERR = -1;
inline constexpr LRESULT LB_ERRSPACE = -2;

// The cast makes -2 into 0xFFFE so it fits WM_COMMAND's high word; CBN_ERRSPACE below is -1 as
// 0xFFFF, so the two controls report the same failure with different codes.
inline constexpr WORD LBN_ERRSPACE = static_cast<WORD>(-2);
inline constexpr WORD LBN_SELCHANGE = 1;
inline constexpr WORD LBN_DBLCLK = 2;
inline constexpr WORD LBN_SELCANCEL = 3;
inline constexpr WORD LBN_SETFOCUS = 4;
inline constexpr WORD LBN_KILLFOCUS = 5;

// ---- COMBOBOX ----------------------------------------------------------------

inline constexpr UINT CB_GETEDITSEL = 0x0140;
inline constexpr UINT CB_LIMITTEXT = 0x0141;
inline constexpr UINT CB_SETEDITSEL = 0x0142;
inline constexpr UINT CB_ADDSTRING = 0x0143;
inline constexpr UINT CB_DELETESTRING = 0x0144;
inline constexpr UINT CB_GETCOUNT = 0x0146;
inline constexpr UINT CB_GETCURSEL = 0x0147;
inline constexpr UINT CB_GETLBTEXT = 0x0148;
inline constexpr UINT CB_GETLBTEXTLEN = 0x0149;
inline constexpr UINT CB_INSERTSTRING = 0x014A;
inline constexpr UINT CB_RESETCONTENT = 0x014B;
inline constexpr UINT CB_FINDSTRING = 0x014C;
inline constexpr UINT CB_SELECTSTRING = 0x014D;
inline constexpr UINT CB_SETCURSEL = 0x014E;
inline constexpr UINT CB_SHOWDROPDOWN = 0x014F;
inline constexpr UINT CB_GETITEMDATA = 0x0150;
inline constexpr UINT CB_SETITEMDATA = 0x0151;
inline constexpr UINT CB_GETDROPPEDCONTROLRECT = 0x0152;
inline constexpr UINT CB_SETITEMHEIGHT = 0x0153;
inline constexpr UINT CB_GETITEMHEIGHT = 0x0154;
// Answers nonzero while a drop-down list is open; a CBS_SIMPLE box has its list always shown.
inline constexpr UINT CB_GETDROPPEDSTATE = 0x0157;
inline constexpr UINT CB_FINDSTRINGEXACT = 0x0158;

// Same values and meaning as the list box answers: -1 for a bad index or no selection, -2 for no
// room.
inline constexpr LRESULT CB_OKAY = 0;
inline constexpr LRESULT CB_ERR = -1;
inline constexpr LRESULT CB_ERRSPACE = -2;

inline constexpr WORD CBN_ERRSPACE = static_cast<WORD>(-1);
inline constexpr WORD CBN_SELCHANGE = 1;
inline constexpr WORD CBN_DBLCLK = 2;
inline constexpr WORD CBN_SETFOCUS = 3;
inline constexpr WORD CBN_KILLFOCUS = 4;
inline constexpr WORD CBN_EDITCHANGE = 5;
inline constexpr WORD CBN_EDITUPDATE = 6;
inline constexpr WORD CBN_DROPDOWN = 7;
inline constexpr WORD CBN_CLOSEUP = 8;
// Sent when the drop-down closes: CBN_SELENDOK when the selection is accepted, CBN_SELENDCANCEL
// when it is dropped.
inline constexpr WORD CBN_SELENDOK = 9;
inline constexpr WORD CBN_SELENDCANCEL = 10;

// ---- SCROLLBAR ---------------------------------------------------------------

inline constexpr UINT SBM_SETPOS = 0x00E0;
inline constexpr UINT SBM_GETPOS = 0x00E1;
inline constexpr UINT SBM_SETRANGE = 0x00E2;
inline constexpr UINT SBM_GETRANGE = 0x00E3;
inline constexpr UINT SBM_ENABLE_ARROWS = 0x00E4;
// Sets the range like SBM_SETRANGE and also redraws the bar.
inline constexpr UINT SBM_SETRANGEREDRAW = 0x00E6;
inline constexpr UINT SBM_SETSCROLLINFO = 0x00E9;
inline constexpr UINT SBM_GETSCROLLINFO = 0x00EA;

// Codes in the low word of WM_HSCROLL and WM_VSCROLL wParam. The pairs share values because the
// same code means up for a vertical bar and left for a horizontal one, so a handler switches on
// the value once.
inline constexpr WORD SB_LINEUP = 0;
inline constexpr WORD SB_LINELEFT = 0;
inline constexpr WORD SB_LINEDOWN = 1;
inline constexpr WORD SB_LINERIGHT = 1;
inline constexpr WORD SB_PAGEUP = 2;
inline constexpr WORD SB_PAGELEFT = 2;
inline constexpr WORD SB_PAGEDOWN = 3;
inline constexpr WORD SB_PAGERIGHT = 3;
// For the two thumb codes wParam's high word holds the thumb position, limited to 16 bits;
// GetScrollInfo with SIF_TRACKPOS gives the full value.
inline constexpr WORD SB_THUMBPOSITION = 4;
inline constexpr WORD SB_THUMBTRACK = 5;
inline constexpr WORD SB_TOP = 6;
inline constexpr WORD SB_LEFT = 6;
inline constexpr WORD SB_BOTTOM = 7;
inline constexpr WORD SB_RIGHT = 7;
inline constexpr WORD SB_ENDSCROLL = 8;

// The bar of Get/SetScrollInfo and EnableScrollBar.
inline constexpr int SB_HORZ = 0;
// SB_CTL addresses a SCROLLBAR control itself rather than a bar of a window; SB_BOTH suits only
// calls that act on both bars.
inline constexpr int SB_VERT = 1;
inline constexpr int SB_CTL = 2;
inline constexpr int SB_BOTH = 3;

inline constexpr UINT SIF_RANGE = 0x0001;
inline constexpr UINT SIF_PAGE = 0x0002;
inline constexpr UINT SIF_POS = 0x0004;
inline constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
inline constexpr UINT SIF_TRACKPOS = 0x0010;
// Works out to 0x17. It leaves out SIF_DISABLENOSCROLL (0x08), so a caller who wants that
// behaviour adds it to SIF_ALL.
inline constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

inline constexpr UINT ESB_ENABLE_BOTH = 0x0000;
// Lower two bits: bit 0 disables the up or left arrow, bit 1 the down or right arrow, and both
// together give ESB_DISABLE_BOTH (3).
inline constexpr UINT ESB_DISABLE_LTUP = 0x0001;
inline constexpr UINT ESB_DISABLE_RTDN = 0x0002;
inline constexpr UINT ESB_DISABLE_BOTH = 0x0003;
inline constexpr UINT ESB_DISABLE_LEFT = ESB_DISABLE_LTUP;
inline constexpr UINT ESB_DISABLE_UP = ESB_DISABLE_LTUP;
inline constexpr UINT ESB_DISABLE_RIGHT = ESB_DISABLE_RTDN;
inline constexpr UINT ESB_DISABLE_DOWN = ESB_DISABLE_RTDN;

// ---- Message boxes -----------------------------------------------------------

inline constexpr UINT MB_OK = 0x00000000;
// The type is a sets of fields in separate nibbles: buttons under MB_TYPEMASK, icon under
// MB_ICONMASK, default button under MB_DEFMASK. For example, MB_YESNO | MB_ICONQUESTION |
// MB_DEFBUTTON2 is 0x124.
inline constexpr UINT MB_OKCANCEL = 0x00000001;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
inline constexpr UINT MB_YESNOCANCEL = 0x00000003;
inline constexpr UINT MB_YESNO = 0x00000004;
inline constexpr UINT MB_RETRYCANCEL = 0x00000005;
inline constexpr UINT MB_CANCELTRYCONTINUE = 0x00000006;
inline constexpr UINT MB_TYPEMASK = 0x0000000F;
inline constexpr UINT MB_ICONHAND = 0x00000010;
inline constexpr UINT MB_ICONERROR = MB_ICONHAND;
inline constexpr UINT MB_ICONSTOP = MB_ICONHAND;
inline constexpr UINT MB_ICONQUESTION = 0x00000020;
inline constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
inline constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr UINT MB_ICONASTERISK = 0x00000040;
inline constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr UINT MB_ICONMASK = 0x000000F0;
// MB_DEFBUTTON1 is zero, so the first button is the default whenever no other is named.
inline constexpr UINT MB_DEFBUTTON1 = 0x00000000;
inline constexpr UINT MB_DEFBUTTON2 = 0x00000100;
inline constexpr UINT MB_DEFBUTTON3 = 0x00000200;
inline constexpr UINT MB_DEFBUTTON4 = 0x00000300;
inline constexpr UINT MB_DEFMASK = 0x00000F00;
inline constexpr UINT MB_APPLMODAL = 0x00000000;
inline constexpr UINT MB_SYSTEMMODAL = 0x00001000;
inline constexpr UINT MB_TASKMODAL = 0x00002000;
inline constexpr UINT MB_HELP = 0x00004000;
inline constexpr UINT MB_SETFOREGROUND = 0x00010000;
inline constexpr UINT MB_TOPMOST = 0x00040000;

// ---- System metrics, colours, cursors ----------------------------------------

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXDLGFRAME = 7;
inline constexpr int SM_CYDLGFRAME = 8;
inline constexpr int SM_CYVTHUMB = 9;
inline constexpr int SM_CXHTHUMB = 10;
// The icon size LoadIconW aims for; SM_CXSMICON and SM_CYSMICON are the small one for hIconSm.
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CXCURSOR = 13;
inline constexpr int SM_CYCURSOR = 14;
inline constexpr int SM_CYVSCROLL = 20;
inline constexpr int SM_CXHSCROLL = 21;
inline constexpr int SM_CXDOUBLECLK = 36;
inline constexpr int SM_CYDOUBLECLK = 37;
inline constexpr int SM_CXEDGE = 45;
inline constexpr int SM_CYEDGE = 46;
inline constexpr int SM_CXSMICON = 49;
inline constexpr int SM_CYSMICON = 50;

// System cursors (LoadCursorW with a null instance).
inline LPWSTR const IDC_ARROW = MAKEINTRESOURCEW(32512);
// Numbered ids passed as names. IDC_ARROW has the same value as IDI_APPLICATION (32512); they
// differ only in whether LoadCursorW or LoadIconW receives them.
inline LPWSTR const IDC_IBEAM = MAKEINTRESOURCEW(32513);
inline LPWSTR const IDC_WAIT = MAKEINTRESOURCEW(32514);
inline LPWSTR const IDC_CROSS = MAKEINTRESOURCEW(32515);
inline LPWSTR const IDC_UPARROW = MAKEINTRESOURCEW(32516);
inline LPWSTR const IDC_SIZEALL = MAKEINTRESOURCEW(32646);
inline LPWSTR const IDC_NO = MAKEINTRESOURCEW(32648);
inline LPWSTR const IDC_HAND = MAKEINTRESOURCEW(32649);
inline LPWSTR const IDC_APPSTARTING = MAKEINTRESOURCEW(32650);
inline LPWSTR const IDC_HELP = MAKEINTRESOURCEW(32651);

// The registered names of the standard control classes and of dialogs.
inline constexpr const WCHAR* WC_BUTTON = u"Button";
// Class names for CreateWindowExW and for the class fields of dialog item templates.
inline constexpr const WCHAR* WC_STATIC = u"Static";
inline constexpr const WCHAR* WC_EDIT = u"Edit";
inline constexpr const WCHAR* WC_LISTBOX = u"ListBox";
inline constexpr const WCHAR* WC_COMBOBOX = u"ComboBox";
inline constexpr const WCHAR* WC_SCROLLBAR = u"ScrollBar";
// The class of dialog windows, given as a name string rather than an atom.
inline constexpr const WCHAR* WC_DIALOG = u"#32770";
// The combo box's drop-down list.
inline constexpr const WCHAR* WC_COMBOLBOX = u"ComboLBox";

// ---- Windows and classes -----------------------------------------------------

VEXL_API ATOM RegisterClassW(const WNDCLASSW* windowClass);
// Answers the class atom, or 0 when registration fails, as for a name already registered by the
// same instance.
VEXL_API ATOM RegisterClassExW(const WNDCLASSEXW* windowClass);
VEXL_API BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);
VEXL_API BOOL GetClassInfoW(HINSTANCE instance, LPCWSTR className, WNDCLASSW* windowClass);
VEXL_API BOOL GetClassInfoExW(HINSTANCE instance, LPCWSTR className, WNDCLASSEXW* windowClass);
VEXL_API int GetClassNameW(HWND window, LPWSTR className, int classNameMax);
VEXL_API ULONG_PTR GetClassLongPtrW(HWND window, int index);

// For a WS_CHILD window menuOrId carries the control id instead of a menu, and that is the id
// GetDlgCtrlID and WM_COMMAND report.
VEXL_API HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                              int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param);
inline HWND CreateWindowW(LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width, int height,
                          HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param)
{
    // Only forwards to CreateWindowExW with no extended style.
    return CreateWindowExW(0, className, windowName, style, x, y, width, height, parent, menuOrId, instance, param);
}
// Destroyed handles are not reused, so IsWindow on a destroyed HWND keeps answering FALSE and
// cannot name a newer window.
VEXL_API BOOL DestroyWindow(HWND window);
VEXL_API BOOL IsWindow(HWND window);
VEXL_API BOOL IsWindowVisible(HWND window);
VEXL_API BOOL IsWindowEnabled(HWND window);
VEXL_API BOOL EnableWindow(HWND window, BOOL enable);
VEXL_API BOOL ShowWindow(HWND window, int command);
VEXL_API BOOL IsChild(HWND parent, HWND window);
VEXL_API HWND GetParent(HWND window);
VEXL_API HWND SetParent(HWND window, HWND newParent);
VEXL_API HWND GetAncestor(HWND window, UINT flags);
VEXL_API HWND GetWindow(HWND window, UINT relation);
VEXL_API HWND GetTopWindow(HWND window);
// The root above all top-level windows: GetParent of a top-level window never gives it, but
// GetAncestor and the enumeration of top windows start from it.
VEXL_API HWND GetDesktopWindow();
// The first top-level window of the class and title (null: any); the
// shell's taskbar ("Shell_TrayWnd") is there when the machine profile has one.
VEXL_API HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);
// The enumeration stops once proc answers FALSE; param reaches each proc call unchanged.
VEXL_API BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param);

// Use these for handles, procedures and other pointer-sized values. GetWindowLongW and
// SetWindowLongW below carry a LONG, 32 bits, which cannot hold a full 64-bit pointer.
VEXL_API LONG_PTR GetWindowLongPtrW(HWND window, int index);
VEXL_API LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
VEXL_API LONG GetWindowLongW(HWND window, int index);
VEXL_API LONG SetWindowLongW(HWND window, int index, LONG value);

// textMax counts characters including the terminator: a buffer of 6 gets at most 5 characters plus
// the null. The answer is the count copied without the terminator.
VEXL_API int GetWindowTextW(HWND window, LPWSTR text, int textMax);
VEXL_API int GetWindowTextLengthW(HWND window);
VEXL_API BOOL SetWindowTextW(HWND window, LPCWSTR text);

// Geometry. A child's rectangle is in its parent's client coordinates, a
// top-level window's in screen coordinates; the client area is the window.
VEXL_API BOOL GetWindowRect(HWND window, LPRECT rect);
// The client rectangle always starts at 0,0; since a window has no frame here, its right and
// bottom equal the width and height of GetWindowRect.
VEXL_API BOOL GetClientRect(HWND window, LPRECT rect);
VEXL_API BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
VEXL_API BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
VEXL_API BOOL ClientToScreen(HWND window, LPPOINT point);
VEXL_API BOOL ScreenToClient(HWND window, LPPOINT point);
// Converts count points from the client coordinates of from to those of to; a null window on
// either side stands for the screen.
VEXL_API int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
VEXL_API HWND WindowFromPoint(POINT point);
VEXL_API HWND ChildWindowFromPoint(HWND parent, POINT point);

// ---- Messages ----------------------------------------------------------------

VEXL_API LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// PostMessageW queues the message and returns at once, while SendMessageW calls the window
// procedure and waits for its answer, so a sent message never passes through GetMessageW.
VEXL_API BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Leaves WM_QUIT to come out of the queue, for which GetMessageW answers FALSE and the message
// loop ends with exitCode in wParam.
VEXL_API void PostQuitMessage(int exitCode);
VEXL_API BOOL PeekMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
VEXL_API BOOL GetMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax);
// Turns key-down messages into WM_CHAR messages posted behind them, so it must be called before
// DispatchMessageW for an edit to receive typed text.
VEXL_API BOOL TranslateMessage(const MSG* msg);
VEXL_API LRESULT DispatchMessageW(const MSG* msg);
VEXL_API LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the procedure kept from before a subclass (the old value returned by SetWindowLongPtrW
// with GWLP_WNDPROC), so messages the subclass leaves alone still reach the original code.
VEXL_API LRESULT CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
VEXL_API DWORD GetMessageTime();
VEXL_API DWORD GetMessagePos();

// Timers run on the machine's tick count (GetTickCount).
VEXL_API UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc);
// A timer is named by the pair of window and id; the same pair passed to SetTimer replaces the
// existing timer instead of adding a second.
VEXL_API BOOL KillTimer(HWND window, UINT_PTR id);

// ---- Painting ----------------------------------------------------------------

VEXL_API BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
// Removes area from the update region without painting; a null rect validates the whole window, as
// a null rect in InvalidateRect invalidates it all.
VEXL_API BOOL ValidateRect(HWND window, const RECT* rect);
VEXL_API BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL erase);
VEXL_API BOOL UpdateWindow(HWND window);
VEXL_API BOOL RedrawWindow(HWND window, const RECT* rect, HANDLE region, UINT flags);
// Validates the update region, which is why a WM_PAINT handler has to call it (with EndPaint):
// without it the region stays invalid and WM_PAINT keeps arriving.
VEXL_API HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
VEXL_API BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
// Each DC from GetDC is handed back with ReleaseDC for the same window.
VEXL_API HDC GetDC(HWND window);
VEXL_API int ReleaseDC(HWND window, HDC dc);
VEXL_API int GetSystemMetrics(int index);

// ---- Focus, activation, capture, keyboard, mouse, cursors ----------------------

VEXL_API HWND SetFocus(HWND window);
// GetFocus answers only windows of this thread; with one thread that is every window.
VEXL_API HWND GetFocus();
VEXL_API HWND GetActiveWindow();
VEXL_API HWND SetActiveWindow(HWND window);
VEXL_API HWND GetForegroundWindow();
VEXL_API BOOL SetForegroundWindow(HWND window);
// While capture is set, mouse messages go to that window even for points outside it, until
// ReleaseCapture or another window takes capture, which sends WM_CAPTURECHANGED.
VEXL_API HWND SetCapture(HWND window);
VEXL_API BOOL ReleaseCapture();
VEXL_API HWND GetCapture();
// The high bit of the SHORT is set while the key is down, so the test is GetKeyState(key) < 0; the
// low bit is the toggle state of keys such as Caps Lock.
VEXL_API SHORT GetKeyState(int virtualKey);
VEXL_API SHORT GetAsyncKeyState(int virtualKey);
VEXL_API UINT GetDoubleClickTime();
VEXL_API HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
VEXL_API HCURSOR SetCursor(HCURSOR cursor);
VEXL_API HCURSOR GetCursor();
VEXL_API BOOL SetCursorPos(int x, int y);
VEXL_API BOOL GetCursorPos(LPPOINT point);

// ---- Icons and bitmaps of resources --------------------------------------------

// System icons (LoadIconW with a null instance).
inline LPWSTR const IDI_APPLICATION = MAKEINTRESOURCEW(32512);
inline LPWSTR const IDI_HAND = MAKEINTRESOURCEW(32513);
inline LPWSTR const IDI_QUESTION = MAKEINTRESOURCEW(32514);
inline LPWSTR const IDI_EXCLAMATION = MAKEINTRESOURCEW(32515);
inline LPWSTR const IDI_ASTERISK = MAKEINTRESOURCEW(32516);
inline LPWSTR const IDI_ERROR = IDI_HAND;
inline LPWSTR const IDI_WARNING = IDI_EXCLAMATION;
inline LPWSTR const IDI_INFORMATION = IDI_ASTERISK;

inline constexpr UINT DI_MASK = 0x0001;
inline constexpr UINT DI_IMAGE = 0x0002;
// DI_NORMAL is DI_MASK | DI_IMAGE (3), drawing the mask and then the image, which leaves the
// background showing through transparent pixels.
inline constexpr UINT DI_NORMAL = 0x0003;
inline constexpr UINT DI_DEFAULTSIZE = 0x0008;

// A bitmap of RT_BITMAP (a packed DIB read through its colour table); the
// caller deletes it with DeleteObject.
VEXL_API HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name);
// The icon of RT_GROUP_ICON nearest to SM_CXICON by SM_CYICON, with its mask;
// loaded once per module and name (DestroyIcon leaves such an icon alone).
VEXL_API HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
// Draws at the SM_CXICON by SM_CYICON size; DrawIconEx takes the size, and DI_DEFAULTSIZE when
// width and height are zero.
VEXL_API BOOL DrawIcon(HDC hdc, int x, int y, HICON icon);
VEXL_API BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int width, int height, UINT step, HBRUSH background,
                         UINT flags);
VEXL_API BOOL DestroyIcon(HICON icon);

// ---- Dialogs -----------------------------------------------------------------

VEXL_API HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC proc, LPARAM param);
// Builds a modeless dialog from a template in memory laid out as DLGTEMPLATE above, rather than
// from a resource name; param reaches WM_INITDIALOG as lParam.
VEXL_API HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND owner, DLGPROC proc,
                                         LPARAM param);
// Modal: does not return until the dialog calls EndDialog, and answers the value passed there.
VEXL_API INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC proc, LPARAM param);
VEXL_API INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND owner, DLGPROC proc,
                                         LPARAM param);
// Modeless with param 0; messages for it go through IsDialogMessageW in the caller's loop so Tab
// and Enter work.
inline HWND CreateDialogW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC proc)
{
    return CreateDialogParamW(instance, templateName, owner, proc, 0);
}
// Modal with param 0, so WM_INITDIALOG's lParam is 0.
inline INT_PTR DialogBoxW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC proc)
{
    return DialogBoxParamW(instance, templateName, owner, proc, 0);
}
// For a modal dialog it sets the result and ends the dialog's loop; the dialog is gone when
// DialogBoxParamW returns. A modeless dialog is closed with DestroyWindow instead.
VEXL_API BOOL EndDialog(HWND dialog, INT_PTR result);
VEXL_API LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Answers TRUE when it handled msg as dialog navigation, and the caller then skips
// TranslateMessage and DispatchMessageW for it.
VEXL_API BOOL IsDialogMessageW(HWND dialog, LPMSG msg);
VEXL_API HWND GetDlgItem(HWND dialog, int id);
VEXL_API int GetDlgCtrlID(HWND window);
VEXL_API LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
VEXL_API UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int textMax);
VEXL_API BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
// translated receives FALSE when the text is not a number; the answer 0 alone cannot tell that
// from a real zero.
VEXL_API UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
VEXL_API BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
VEXL_API BOOL CheckDlgButton(HWND dialog, int id, UINT check);
VEXL_API UINT IsDlgButtonChecked(HWND dialog, int id);
// Checks checkId and unchecks every other button with an id from firstId through lastId.
VEXL_API BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId);
VEXL_API HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
VEXL_API HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
VEXL_API BOOL MapDialogRect(HWND dialog, LPRECT rect);
// The horizontal base unit is in the low word and the vertical in the high word; MapDialogRect
// uses the dialog's own font instead.
VEXL_API LONG GetDialogBaseUnits();

// ---- Scroll bars -------------------------------------------------------------

VEXL_API int SetScrollInfo(HWND window, int bar, LPCSCROLLINFO info, BOOL redraw);
// Only the fields named in info->fMask are filled.
VEXL_API BOOL GetScrollInfo(HWND window, int bar, LPSCROLLINFO info);
// Answers the previous position.
VEXL_API int SetScrollPos(HWND window, int bar, int pos, BOOL redraw);
VEXL_API int GetScrollPos(HWND window, int bar);
VEXL_API BOOL SetScrollRange(HWND window, int bar, int minPos, int maxPos, BOOL redraw);
VEXL_API BOOL EnableScrollBar(HWND window, UINT bar, UINT arrows);

// ---- Message boxes -----------------------------------------------------------

// Answers from the test driver's script (see platform/ui_driver.h).
VEXL_API int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// ---- The layer's own services --------------------------------------------------

