// Logical fonts; text.cpp realises them.
#include "gdi/gdi_objects.h"

#include "platform/kernel.h"

using namespace vexl::gdi;

// ---- Fonts ---------------------------------------------------------------------------------------

VEXL_API HFONT CreateFontIndirectW(const LOGFONTW* log)
{
    // A null LOGFONTW gives no handle. Otherwise the record is copied into the new font, so the
    // caller's structure is not referred to afterwards.
    if (!log) return nullptr;
    std::lock_guard guard(GdiLock());
    auto font = std::make_unique<FontObject>();
    font->type = OBJ_FONT;
    font->log = *log;
    // Forcing the last face character to zero keeps the face name terminated even when the caller
    // filled all LF_FACESIZE characters.
    font->log.lfFaceName[LF_FACESIZE - 1] = 0;
    // Fonts are counted, so each one stays in the accounting and in LiveObjects until DeleteObject
    // removes it.
    return static_cast<HFONT>(AddObject(std::move(font), true));
}

VEXL_API HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                           DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                           DWORD quality, DWORD pitchAndFamily, LPCWSTR faceName)
{
    LOGFONTW log{};
    log.lfHeight = height;
    log.lfWidth = width;
    log.lfEscapement = escapement;
    log.lfOrientation = orientation;
    log.lfWeight = weight;
    // Each DWORD argument is narrowed to a BYTE, so only its low eight bits reach the record.
    log.lfItalic = BYTE(italic);
    log.lfUnderline = BYTE(underline);
    log.lfStrikeOut = BYTE(strikeOut);
    log.lfCharSet = BYTE(charSet);
    log.lfOutPrecision = BYTE(outPrecision);
    log.lfClipPrecision = BYTE(clipPrecision);
    log.lfQuality = BYTE(quality);
    log.lfPitchAndFamily = BYTE(pitchAndFamily);
    // The face is copied up to its terminator or LF_FACESIZE - 1 characters, whichever comes
    // first. A null faceName leaves the face empty, and the zeroed record keeps it terminated.
    for (int i = 0; faceName && faceName[i] && i < LF_FACESIZE - 1; ++i) log.lfFaceName[i] = faceName[i];
    return CreateFontIndirectW(&log);
}
