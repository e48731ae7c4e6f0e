// What a printer keeps beside its settings: custom media records, the
// administrator's locked values, the special functions and the settings
// switch of the registry, the companion functions, and the printer's stored
// default DEVMODE.
#pragma once

#include "platform/win32.h"

#include <cstdint>

namespace vexl {

struct DriverContext;

// ---- custom media --------------------------------------------------------------------------------
struct CustomMediaRecord {
    std::uint32_t quot;
    std::uint32_t charSet;
    char name[260];
};
inline constexpr std::uint32_t kCustomMediaRecordSize = 268;
static_assert(sizeof(CustomMediaRecord) == kCustomMediaRecordSize);
void EncodeCustomMediaRecord(const CustomMediaRecord& record, std::uint8_t* out);
CustomMediaRecord DecodeCustomMediaRecord(const std::uint8_t* bytes);
BOOL IsCustomMediaEnabled(DriverContext* context);
BOOL StoreCustomMediaRecords(HANDLE printer, DriverContext* context);
BOOL LoadCustomMediaRecords(HANDLE printer, DriverContext* context);
void ResetCustomMediaItems(DriverContext* context);

// ---- locks --------------------------------------------------------------------------------------
BOOL ApplyLockedValues(HANDLE printer, DriverContext* context);
BOOL ReadLockDefaultData(HANDLE printer, DriverContext* context);
BOOL WriteLockDefaultData(HANDLE printer, DriverContext* context);

// ---- special functions and the registry ------------------------------------------------------------
void LoadSpecialFunctions(DriverContext* context);
void LoadSettingsEnabledFlag(DriverContext* context);
BOOL ReadSettingsEnabledValue(std::uint32_t* out);
BOOL IsCompanionFunctionInstalled(int function, DriverContext* context);
BOOL ReadHklmValue(const WCHAR* subKey, const WCHAR* valueName, void* out, DWORD size, DriverContext* context);

// ---- the printer's stored default DEVMODE -------------------------------------------------------
BOOL UsePrinterDefaultDevmode(DriverContext* context);
BOOL ReadPrinterDefaultDevmode(DriverContext* context);

}  // namespace vexl
