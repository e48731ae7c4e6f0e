// The install-scenario package: when a person saves the settings into a
// settings file, a default-settings package (".rsb") with one preset file
// (".rsd") per stored preset and one quality file (".rsq") per quality list
// is written into a folder of its own under the shared settings directory,
// "vexl\<yyyymmddhhmmss><base>\", and a list file (".lst") beside the chosen
// file names every part. An administrator hands the package to the install
// answer file or a deployment tool, so that another computer starts with
// the same settings, presets, quality lists, custom sizes and stamps; the
// install entries name the files as "%sysdir%<name>", so they are installed
// from the driver directory once a deployment has copied them there.
//
// The file names carry the time as six base-36 digits ("R<digits>1.rsb");
// a quality file's digits are the package's increased by one.
//
// The list file is plain text beside a file chosen anywhere: deleting the
// package by it deletes only a folder that has the shape of a package
// folder of this computer's shared settings directory.
#pragma once

#include "common/core/context.h"
#include "platform/win32.h"

#include <cstdint>

namespace vexl::ui {

inline constexpr const WCHAR* kScenarioSection = u"ScenarioInstallData";
inline constexpr int kBase36Digits = 6;
// Preset and quality files are told apart by one index character (0-9, A-Z).
inline constexpr int kScenarioIndexLimit = 36;

// The package main file's path (MAX_PATH characters) for the chosen file,
// with its folders created; FALSE when a folder could not be made.
BOOL MakeScenarioPath(const WCHAR* chosenFile, WCHAR* packagePath, DriverContext* context);
// Writes the package into the folder of packagePath and the list file
// beside chosenFile; FALSE at the first step that fails (the caller then
// deletes the folder).
BOOL ExportInstallScenario(const WCHAR* chosenFile, const WCHAR* packagePath, DriverContext* context);
// Deletes the files of the package's folder and, when there were any, the
// folder; the "vexl" folder above stays.
BOOL DeleteScenarioFolder(const WCHAR* packagePath);
// After the chosen file was deleted: its list file, and the package it
// names when that is a package folder of the shared settings directory
// (of the context's printer; without a context, of the computer). FALSE
// only without working memory.
BOOL DeleteScenarioPackage(const WCHAR* chosenFile, DriverContext* context = nullptr);
// Whether packagePath is "<directory>\vexl\<14 digits><base>\R<6 base-36 digits>1.rsb".
BOOL IsScenarioPackagePath(const WCHAR* packagePath, const WCHAR* directory);
// DriverType, RstFileOSVersion, DriverVersion and DrvInst into the file's
// "ScenarioInstallData". Answers 1.
BOOL WriteScenarioStamp(const WCHAR* file, DriverContext* context);

// ---- the time code ---------------------------------------------------------------------------
// Seconds since 1970 in a calendar of twelve 31-day months, unsigned 32-bit.
std::uint32_t LocalTimeSeconds(const SYSTEMTIME& time);
// The six lowest base-36 digits of value, most significant first (no terminator).
void EncodeBase36(std::uint32_t value, WCHAR* out);
// One up (down) in the last of six base-36 digits, carrying (borrowing)
// leftwards; a carry out of the first digit is lost.
void IncrementBase36Field(WCHAR* field);
void DecrementBase36Field(WCHAR* field);

}  // namespace vexl::ui
