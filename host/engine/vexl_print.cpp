// The engine host as a program: it makes a demonstration machine with one
// printer of the driver installed from the package, and prints the
// demonstration document through the graphics library into a job file.
//
//   vexl-print setup <machine folder> [--language us|gm]
//   vexl-print print <machine folder> [job id] [vector|raster] [DEVMODE file]
//   vexl-print capabilities <machine folder>
//   vexl-print --help
//
// "setup" installs the driver and adds the printer through the spooler, so
// that the printer interface library initialises it and hands out its
// default DEVMODE. It makes the machine only in a folder that does not exist,
// is empty, or holds a machine that setup made earlier (its marker file);
// any other folder is refused with exit code 2 and nothing in it is touched.
// "--language" names the language of the machine (US by default): a German
// machine has the German locale, and the driver is installed with the
// German help file and resource library, so that the printer initialises as
// a German install.
// "capabilities" lists what DeviceCapabilitiesW answers for the printer
// (exit code 3 when the driver answers nothing at all).
// The commands of one machine take turns with its setup.
//
// "print" prints the demonstration document as an application does, through
// a printer DC (CreateDCW, StartDocW, StartPage, GDI's drawing calls,
// EndPage, EndDocW); the graphics library writes the job through the spool
// library to C:\standin\spool\job-<id>.bin of the machine (aside as
// job-<id>.bin.part until it is done; one print at a time has an id of a
// machine). It prints the
// host path of that file on its first line, then the engine's account of the
// job. It exits with 0 when every job step succeeded, 3 when the driver
// could not print the job.
// The job's DEVMODE is the printer's default with text sent as glyph
// bitmaps (fonts the printer lacks are downloaded) and, for "raster", the
// image print item on, so that the engine renders the page in bands. A
// DEVMODE file (as vexl-sheet --sheet writes it) is taken as it is instead,
// with the print mode of the command line put into its driver part.
#include "demo_drawing.h"
#include "demo_printer.h"
#include "print_job.h"

#include "platform/files.h"
#include "platform/gdi.h"
#include "platform/gdi_host.h"
#include "platform/kernel.h"
#include "platform/modules.h"
#include "platform/machine.h"
#include "platform/printers.h"
#include "platform/spooler.h"
#include "platform/spooler_driver.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A usage or input fault: the message goes to standard error, exit code 2.
struct Refusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The driver could not answer: the message goes to standard error, exit code 3.
struct DriverFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

constexpr const char* kProfileFile = "machine.profile";

constexpr const char16_t* kPrinterName = vexl::host::kDemoPrinterName;

// The machine language a setup names; the refusal lists those offered.
const vexl::host::MachineLanguage* ParseLanguage(const std::string& code)
{
    const vexl::host::MachineLanguage* language = vexl::host::FindMachineLanguage(code);
    if (language != nullptr) return language;
    std::string offered;
    for (const vexl::host::MachineLanguage& known : vexl::host::MachineLanguages())
        offered += std::string(offered.empty() ? "" : ", ") + known.code + " (" + known.name + ")";
    throw Refusal("language \"" + code + "\" is none the package offers: " + offered);
}

int Setup(const fs::path& root, const vexl::host::MachineLanguage* language)
{
    vexl::host::DemoFiles files;
    files.package = fs::path(VEXL_SOURCE_DIR) / "package";
    files.graphics = VEXL_TZ16E100_FILE;
    files.interface = VEXL_TZ16E130_FILE;
    files.spool = VEXL_TZ16C123_FILE;
    files.resources = VEXL_UIRES_US_FILE;
    files.germanResources = VEXL_UIRES_GM_FILE;
    files.sheets = VEXL_COMPSTUI_FILE;
    files.pictures = VEXL_PICTURES_FILE;
    files.settings = VEXL_TZ16E140_FILE;
    files.engine = VEXL_ENGINE_FILE;
    bool cutShort = false;
    const bool hasDefault = vexl::host::SetUpDemoPrinter(root, files, language, &cutShort);
    if (cutShort)
        std::cout << "an earlier setup of this machine was cut short: the machine was made anew, your files kept\n";
    std::cout << "machine: " << root.string() << " (" << language->name << ")\nprinter: VEXL Demo (driver VEXL Color 4540)\n"
              << "default DEVMODE from the printer interface library: " << (hasDefault ? "yes" : "no") << "\n";
    return 0;
}

// The machine folder of a command other than setup: it must hold a machine.
void UseMachine(const fs::path& root)
{
    std::error_code error;
    if (fs::exists(root, error) && !fs::is_directory(root, error))
        throw Refusal("no machine at " + root.string() + ": it is a file, not a machine folder (make one with "
                      "vexl-print setup)");
    if (!fs::is_directory(root, error))
        throw Refusal("no machine at " + root.string() +
                      ": the folder does not exist (make one with vexl-print setup)");
    if (!fs::is_regular_file(root / kProfileFile, error))
        throw Refusal("no machine at " + root.string() + ": the folder holds no " + kProfileFile +
                      " (make one with vexl-print setup)");
    vexl::machine::Use(root);
}

// The claim of a print on its job id. The job is written aside as
// job-<id>.bin.part and takes its name when it is done; the print holds a
// lock on the file aside from before the job starts until it ends, so that a
// second print of the same id at once is refused rather than written into
// the same file. The earlier job of the id stays until the new one takes its
// name; a print cut short by a signal removes its file aside, and one that
// fails leaves the earlier job as it was.
class JobClaim {
public:
    JobClaim(const fs::path& jobFile, DWORD jobId) : jobFile_(jobFile), aside_(jobFile.string() + ".part")
    {
        std::error_code ignored;
        fs::create_directories(jobFile.parent_path(), ignored);
        // The file aside may be taken away by the print that held it between
        // our open and our lock: the lock counts only on the file that still
        // stands under that name.
        for (;;) {
            fd_ = ::open(aside_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            if (fd_ < 0)
                throw Refusal("the job file " + aside_ + " cannot be made: " + std::strerror(errno) +
                              "; nothing was printed");
            if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
                const int error = errno;
                ::close(fd_);
                fd_ = -1;
                if (error != EWOULDBLOCK)
                    throw Refusal("the job file " + aside_ + " cannot be locked: " + std::strerror(error) +
                                  "; nothing was printed");
                throw Refusal("job " + std::to_string(jobId) + " of this machine is being printed by another print "
                              "now; give another job id (nothing was printed)");
            }
            struct stat held {}, named {};
            if (::fstat(fd_, &held) == 0 && ::stat(aside_.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
                held.st_dev == named.st_dev) {
                device_ = held.st_dev;
                inode_ = held.st_ino;
                break;
            }
            ::close(fd_);
        }
        Current() = this;
        for (int signal : kEndingSignals) std::signal(signal, &JobClaim::EndBySignal);
    }
    ~JobClaim()
    {
        for (int signal : kEndingSignals) std::signal(signal, SIG_DFL);
        Current() = nullptr;
        RemoveAside();
        ::close(fd_);
    }
    JobClaim(const JobClaim&) = delete;
    JobClaim& operator=(const JobClaim&) = delete;

    // True when the file under the job's name is the one this print wrote.
    bool Written() const { return Names(jobFile_.c_str()); }

private:
    static constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

    static JobClaim*& Current()
    {
        static JobClaim* claim = nullptr;
        return claim;
    }

    bool Names(const char* path) const
    {
        struct stat named {};
        return ::stat(path, &named) == 0 && named.st_ino == inode_ && named.st_dev == device_;
    }

    // The file aside, while it is still this print's (stat and unlink are
    // safe in a signal handler).
    void RemoveAside() const
    {
        if (Names(aside_.c_str())) ::unlink(aside_.c_str());
    }

    static void EndBySignal(int signal)
    {
        if (Current()) Current()->RemoveAside();
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }

    fs::path jobFile_;
    std::string aside_;
    int fd_ = -1;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

// The demonstration printer of the machine, opened; the refusal names it.
HANDLE OpenDemoPrinter()
{
    std::u16string name = kPrinterName;
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, nullptr))
        throw Refusal("no printer \"VEXL Demo\" on the machine " + vexl::machine::Root().string() +
                      " (OpenPrinterW failed with error " + std::to_string(GetLastError()) +
                      "; make the machine with vexl-print setup)");
    return printer;
}

// The bytes of a DEVMODE file that vexl-sheet wrote.
std::vector<std::uint8_t> ReadDevmodeFile(const fs::path& file)
{
    std::error_code error;
    if (fs::is_directory(file, error)) throw Refusal(file.string() + " is a folder, not a DEVMODE file");
    std::ifstream in(file, std::ios::binary);
    if (!in) throw Refusal("no DEVMODE file " + file.string());
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 220) throw Refusal(file.string() + " is too short for a DEVMODE");
    return bytes;
}

std::uint16_t Word(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// A DEVMODE file is taken only when it is a DEVMODE of this driver: its
// sizes add up to the file, and its driver version and the head of its
// driver part are those of the printer's own DEVMODE. Anything else would be
// replaced by the driver's defaults without a word, so it is refused.
void CheckDevmodeOfDriver(const fs::path& file, const std::vector<std::uint8_t>& bytes,
                          const std::vector<std::uint8_t>& own)
{
    constexpr std::size_t kDriverVersion = 66, kSize = 68, kDriverExtra = 70, kDriverPartHead = 4;
    const std::size_t size = Word(bytes, kSize), extra = Word(bytes, kDriverExtra);
    std::string why;
    if (size != 220)
        why = "its dmSize is " + std::to_string(size) + ", not 220";
    else if (size + extra != bytes.size())
        why = "its sizes (" + std::to_string(size) + " + " + std::to_string(extra) + ") do not add up to the file's " +
              std::to_string(bytes.size()) + " bytes";
    else if (own.size() >= 220 + kDriverPartHead &&
             (Word(bytes, kDriverVersion) != Word(own, kDriverVersion) || extra != own.size() - 220 ||
              !std::equal(own.begin() + 220, own.begin() + 220 + kDriverPartHead, bytes.begin() + 220)))
        why = "it is not a DEVMODE of this printer's driver (its driver version or driver part differ)";
    if (!why.empty())
        throw Refusal(file.string() + " was not taken as the job's DEVMODE: " + why +
                      " (vexl-sheet --sheet writes one); nothing was printed");
}

// The account the machine's engine library keeps of the last document it
// ran in this process; empty when the library tells none.
std::string EngineAccount()
{
    WCHAR system[260] = {};
    const UINT length = GetSystemDirectoryW(system, 260);
    if (length == 0 || length >= 260) return {};
    const std::u16string path = std::u16string(system, length) + u"\\vexlengine.dll";
    const HMODULE engine = LoadLibraryW(path.c_str());
    if (!engine) return {};
    using AccountFunction = DWORD (*)(char*, DWORD);
    const auto account =
        reinterpret_cast<AccountFunction>(reinterpret_cast<void*>(GetProcAddress(engine, "VexlEngineAccount")));
    std::string text;
    if (account) {
        text.resize(account(nullptr, 0));
        if (!text.empty() && account(text.data(), DWORD(text.size())) == text.size()) text.pop_back();
    }
    FreeLibrary(engine);
    return text;
}

// Prints the demonstration document as an application does: a printer DC of
// the printer with the job's DEVMODE, StartDocW, each page between StartPage
// and EndPage, EndDocW. The DC hands the pages to the machine's engine
// library, which runs them through the graphics library's hooks.
int Print(const fs::path& root, DWORD jobId, bool raster, const fs::path& devmodeFile)
{
    const vexl::host::MachineTurn turn(root, vexl::host::MachineTurn::Kind::use, "print");
    UseMachine(root);
    ClosePrinter(OpenDemoPrinter());
    std::vector<std::uint8_t> devmode = vexl::host::DemoJobDevmode(raster);
    if (!devmodeFile.empty()) {
        std::vector<std::uint8_t> taken = ReadDevmodeFile(devmodeFile);
        CheckDevmodeOfDriver(devmodeFile, taken, devmode);
        devmode = std::move(taken);
        // The mode asked for on the command line wins over the file's.
        if (!vexl::host::SetJobPrintMode(&devmode, raster))
            throw Refusal(devmodeFile.string() + " has no driver part to carry the print mode");
    }
    const std::string number = std::to_string(jobId);
    const fs::path jobFile =
        vexl::machine::HostPath(u"C:\\standin\\spool\\job-" + std::u16string(number.begin(), number.end()) + u".bin");
    const JobClaim claim(jobFile, jobId);

    const std::u16string printer = kPrinterName;
    HDC dc = CreateDCW(u"WINSPOOL", printer.c_str(), nullptr, reinterpret_cast<const DEVMODEW*>(devmode.data()));
    std::cout << jobFile.string() << "\n";
    if (!dc) {
        std::cout << "job: CreateDCW failed with error " << GetLastError()
                  << " (the graphics library could not enable the printer's device)\n";
        return 3;
    }
    // The job takes the id asked for, so that its file is job-<id>.bin.
    vexl::gdi::SetNextPrintJobId(jobId);
    DOCINFOW document{};
    document.cbSize = sizeof document;
    document.lpszDocName = u"Report";
    std::string failed;
    if (StartDocW(dc, &document) <= 0) {
        failed = "StartDocW";
    } else {
        for (int page = 1; page <= vexl::host::kDemoPages && failed.empty(); ++page) {
            if (StartPage(dc) <= 0) failed = "StartPage";
            else if (!vexl::host::DrawDemoPage(dc, page)) failed = "drawing page " + std::to_string(page);
            else if (EndPage(dc) <= 0) failed = "EndPage";
        }
        if (!failed.empty()) AbortDoc(dc);
        else if (EndDocW(dc) <= 0) failed = "EndDocW";
    }
    const DWORD error = GetLastError();
    DeleteDC(dc);
    vexl::gdi::SetNextPrintJobId(0);
    if (failed.empty() && !claim.Written())
        throw std::runtime_error("the job went through but its file " + jobFile.string() +
                                 " was not written (is the spool library installed in the machine?)");
    // What the engine saw: the surface hooks, the calls the driver could not
    // draw, the document events and escapes with their answers.
    if (failed.empty() || failed == "EndDocW") std::cout << EngineAccount();
    if (!failed.empty()) {
        std::cout << "job: " << failed << " failed with error " << error << "\n";
        std::error_code ignored;
        if (fs::is_regular_file(jobFile, ignored) && !claim.Written())
            std::cout << "job: the earlier job file of id " << jobId << " is kept as it was\n";
    }
    return failed.empty() ? 0 : 3;
}

// A list answer of DeviceCapabilitiesW in its two passes; the second pass
// may answer fewer entries than the first (the printer changed between).
template <typename T> std::vector<T> Capability(WORD index, std::size_t perEntry = 1)
{
    const std::u16string device = kPrinterName;
    const int count = DeviceCapabilitiesW(device.c_str(), nullptr, index, nullptr, nullptr);
    if (count <= 0) return {};
    std::vector<T> out(count * perEntry);
    const int filled =
        DeviceCapabilitiesW(device.c_str(), nullptr, index, reinterpret_cast<LPWSTR>(out.data()), nullptr);
    out.resize(static_cast<std::size_t>(std::clamp(filled, 0, count)) * perEntry);
    return out;
}

int Single(WORD index)
{
    const std::u16string device = kPrinterName;
    return DeviceCapabilitiesW(device.c_str(), nullptr, index, nullptr, nullptr);
}

std::string Narrow(const WCHAR* text, std::size_t chars)
{
    std::string out;
    for (std::size_t i = 0; i < chars && text[i] != 0; ++i) out += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    return out;
}

std::string Answer(int value)
{
    return value == -1 ? "not supported" : std::to_string(value);
}

int Capabilities(const fs::path& root)
{
    const vexl::host::MachineTurn turn(root, vexl::host::MachineTurn::Kind::use, "capabilities");
    UseMachine(root);
    ClosePrinter(OpenDemoPrinter());
    // The size of the printer's DEVMODE is an answer every driver gives: none
    // means the printer interface library did not answer at all.
    if (Single(DC_SIZE) <= 0)
        throw DriverFailure("the printer's driver answered no capabilities (DeviceCapabilitiesW failed with error " +
                            std::to_string(GetLastError()) + "; is its printer interface library installed?)");
    const std::vector<WORD> papers = Capability<WORD>(DC_PAPERS);
    const std::vector<WCHAR> paperNames = Capability<WCHAR>(DC_PAPERNAMES, CCH_PAPERNAME);
    const std::vector<POINT> sizes = Capability<POINT>(DC_PAPERSIZE);
    std::cout << "DeviceCapabilitiesW of VEXL Demo\npapers (" << papers.size() << "):\n";
    for (std::size_t i = 0; i < papers.size(); ++i) {
        std::cout << "  " << papers[i];
        if ((i + 1) * CCH_PAPERNAME <= paperNames.size())
            std::cout << "  " << Narrow(paperNames.data() + i * CCH_PAPERNAME, CCH_PAPERNAME);
        if (i < sizes.size()) std::cout << "  " << sizes[i].x / 10.0 << " x " << sizes[i].y / 10.0 << " mm";
        std::cout << "\n";
    }
    const std::vector<WORD> bins = Capability<WORD>(DC_BINS);
    const std::vector<WCHAR> binNames = Capability<WCHAR>(DC_BINNAMES, CCH_BINNAME);
    std::cout << "trays (" << bins.size() << "):\n";
    for (std::size_t i = 0; i < bins.size(); ++i) {
        std::cout << "  " << bins[i];
        if ((i + 1) * CCH_BINNAME <= binNames.size())
            std::cout << "  " << Narrow(binNames.data() + i * CCH_BINNAME, CCH_BINNAME);
        std::cout << "\n";
    }
    const std::vector<LONG> resolutions = Capability<LONG>(DC_ENUMRESOLUTIONS, 2);
    std::cout << "resolutions:";
    for (std::size_t i = 0; i + 1 < resolutions.size(); i += 2)
        std::cout << " " << resolutions[i] << "x" << resolutions[i + 1];
    std::cout << "\ncopies: up to " << Answer(Single(DC_COPIES)) << "\nduplex: " << Answer(Single(DC_DUPLEX))
              << "\ncollate: " << Answer(Single(DC_COLLATE)) << "\nstaple: " << Answer(Single(DC_STAPLE))
              << "\ncolour device: " << Answer(Single(DC_COLORDEVICE)) << "\nN-up:";
    for (DWORD pages : Capability<DWORD>(DC_NUP)) std::cout << " " << pages;
    const std::vector<WCHAR> personality = Capability<WCHAR>(DC_PERSONALITY, CCH_PERSONALITY);
    std::cout << "\npersonality: " << Narrow(personality.data(), personality.size()) << "\nDEVMODE: " << Single(DC_SIZE)
              << " + " << Single(DC_EXTRA) << " bytes, version 0x" << std::hex << Single(DC_VERSION) << ", driver 0x"
              << Single(DC_DRIVER) << std::dec << "\n";
    return 0;
}

}  // namespace

namespace {

constexpr const char* kUsage =
    "usage: vexl-print setup <machine folder> [--language us|gm]\n"
    "       vexl-print print <machine folder> [job id] [vector|raster] [DEVMODE file]\n"
    "       vexl-print capabilities <machine folder>\n"
    "       vexl-print --help\n"
    "setup makes a machine with the printer \"VEXL Demo\" in a new or empty folder (or one it made before),\n"
    "  of the language named (us: English, the default; gm: German);\n"
    "print writes the demonstration document as <machine folder>/C/standin/spool/job-<id>.bin (id 1 by default),\n"
    "  with the DEVMODE of the file when one is given (vexl-sheet --sheet writes one);\n"
    "capabilities lists what the printer's driver answers DeviceCapabilitiesW.\n";

// A job id: decimal digits only, within 32 bits.
DWORD ParseJobId(const std::string& text)
{
    const bool digits = !text.empty() && text.size() <= 10 &&
                        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    const unsigned long long value = digits ? std::stoull(text) : 0;
    // The spooler gives no job the id 0.
    if (!digits || value == 0 || value > 0xFFFFFFFFull)
        throw Refusal("job id \"" + text + "\" is not a number from 1 to 4294967295");
    return static_cast<DWORD>(value);
}

int Run(const std::vector<std::string>& args)
{
    const std::string command = args.empty() ? "" : args[0];
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << kUsage;
        return 0;
    }
    // The machine's root goes to the libraries and the processes they start as an absolute path.
    const fs::path root = args.size() >= 2 ? fs::absolute(args[1]).lexically_normal() : fs::path();
    if (command == "setup" && args.size() == 2) return Setup(root, ParseLanguage("us"));
    if (command == "setup" && args.size() == 4 && args[2] == "--language") return Setup(root, ParseLanguage(args[3]));
    if (command == "capabilities" && args.size() == 2) return Capabilities(root);
    if (command == "print" && args.size() >= 2 && args.size() <= 5) {
        const DWORD jobId = args.size() >= 3 ? ParseJobId(args[2]) : 1;
        const std::string mode = args.size() >= 4 ? args[3] : "vector";
        if (mode != "vector" && mode != "raster")
            throw Refusal("print mode \"" + mode + "\" is neither vector nor raster");
        return Print(root, jobId, mode == "raster", args.size() >= 5 ? fs::absolute(args[4]) : fs::path());
    }
    if (command == "setup" || command == "capabilities" || command == "print")
        throw Refusal(command + ": wrong number of arguments (see vexl-print --help)");
    throw Refusal((command.empty() ? std::string("no command") : "unknown command \"" + command + "\"") +
                  " (see vexl-print --help)");
}

}  // namespace

int main(int argc, char** argv)
{
    int code = 2;
    try {
        code = Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const DriverFailure& failure) {
        std::cerr << "vexl-print: " << failure.what() << "\n";
        return 3;
    } catch (const std::exception& error) {
        std::cerr << "vexl-print: " << error.what() << "\n";
        return 2;
    }
    // What could not be written to standard output is a failure too.
    std::cout.flush();
    if (!std::cout || std::fflush(stdout) != 0) {
        std::cerr << "vexl-print: standard output could not be written (" << std::strerror(errno) << ")\n";
        return code == 0 ? 1 : code;
    }
    return code;
}
