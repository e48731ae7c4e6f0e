// The machine API for the spooler's printers, forms, jobs and injected
// failures (printers.h), over the files of printer_store.h.
#include "platform/printers.h"

#include "spooler/printer_store.h"
#include "kernel/storage.h"
#include "kernel/unicode.h"

#include <cstring>
#include <stdexcept>

namespace vexl::machine {
namespace {

using platform::StoredPrinter;

// Turns a nonzero errno-style code into a runtime_error whose text is the given message, ": " and
// the strerror text; zero passes.
void Check(int error, const char* what)
{
    if (error != 0) throw std::runtime_error(std::string(what) + ": " + std::strerror(error));
}

// Runs a change of a stored printer under the spooler lock; false when there
// is no such printer.
template <typename Change> bool ChangePrinter(std::u16string_view name, Change change)
{
    // The spooler lock is held from the load through the save, so another taker of the lock cannot
    // store the printer between this read and this write.
    platform::FileLock lock(platform::SpoolerLockFile());
    const std::shared_ptr<const StoredPrinter> stored = platform::LoadPrinter(name);
    if (!stored) return false;
    // The stored printer is shared and const, so the change works on a copy that is then saved
    // whole.
    StoredPrinter printer = *stored;
    change(printer);
    // A failed save throws instead of returning false, so false always means the printer was not
    // found.
    Check(platform::SavePrinter(printer), "cannot store the printer");
    return true;
}

void CheckDevmode(const std::string& devmode)
{
    // An empty string means no DEVMODE and passes. Any other bytes must be a whole DEVMODE.
    if (!devmode.empty() && !platform::IsWholeDevmode(devmode))
        throw std::invalid_argument("DEVMODE bytes do not match their dmSize + dmDriverExtra");
}

}  // namespace

void AddPrinter(const PrinterSetup& setup)
{
    // An empty file name means the printer name cannot be stored. This is checked before the lock
    // is taken.
    if (platform::PrinterFile(setup.name).empty())
        throw std::invalid_argument("the printer needs a name of a usable length");
    CheckDevmode(setup.devmode);
    platform::FileLock lock(platform::SpoolerLockFile());
    // A new printer starts with no jobs and no injected failures.
    Check(platform::SavePrinter(StoredPrinter{setup, {}, {}}), "cannot store the printer");
}

bool RemovePrinter(std::u16string_view printer)
{
    // A name that cannot be a file is answered false without taking the lock.
    if (platform::PrinterFile(printer).empty()) return false;
    platform::FileLock lock(platform::SpoolerLockFile());
    return platform::RemovePrinterFile(printer);
}

void AddForm(std::u16string_view name, SIZEL size, std::optional<RECTL> imageableArea, DWORD flags)
{
    platform::FileLock lock(platform::SpoolerLockFile());
    std::vector<platform::StoredForm> forms = platform::LoadForms();
    const platform::StoredForm form{std::u16string(name), flags, size,
                                    imageableArea.value_or(RECTL{0, 0, size.cx, size.cy})};
    bool replaced = false;
    // Names compare without regard to case. Every matching form is replaced where it stands; with
    // no match, the form is appended.
    for (platform::StoredForm& existing : forms) {
        if (platform::EqualNoCase(existing.name, name)) {
            existing = form;
            replaced = true;
        }
    }
    if (!replaced) forms.push_back(form);
    Check(platform::SaveForms(forms), "cannot store the forms");
}

void AddJob(std::u16string_view printer, const JobSetup& job)
{
    CheckDevmode(job.devmode);
    const bool found = ChangePrinter(printer, [&](StoredPrinter& stored) {
        // A job with the same id is removed first, so a replaced job moves to the end of the list.
        std::erase_if(stored.jobs, [&](const JobSetup& existing) { return existing.id == job.id; });
        stored.jobs.push_back(job);
    });
    if (!found) throw std::invalid_argument("no such printer");
}

void SetSpoolerFailure(std::u16string_view printer, std::string_view function, DWORD error)
{
    const bool found = ChangePrinter(printer, [&](StoredPrinter& stored) {
        // Each function name keeps only one failure. The names compare exactly, and the new
        // failure goes last.
        std::erase_if(stored.failures, [&](const platform::SpoolerFailure& f) { return f.function == function; });
        stored.failures.push_back({std::string(function), error});
    });
    if (!found) throw std::invalid_argument("no such printer");
}

void ClearSpoolerFailures(std::u16string_view printer)
{
    // A missing printer is ignored here, unlike in SetSpoolerFailure.
    ChangePrinter(printer, [](StoredPrinter& stored) { stored.failures.clear(); });
}

std::optional<PrinterData> ReadPrinterData(std::u16string_view printer, std::u16string_view valueName)
{
    // The data is read without the spooler lock.
    const std::shared_ptr<const StoredPrinter> stored = platform::LoadPrinter(printer);
    if (!stored) return std::nullopt;
    // The first value whose name matches without regard to case is returned.
    for (const auto& [name, value] : stored->setup.printerData) {
        if (platform::EqualNoCase(name, valueName)) return value;
    }
    return std::nullopt;
}

}  // namespace vexl::machine
