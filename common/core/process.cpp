#include "common/core/process.h"

#include "common/core/context.h"
#include "common/core/osinfo.h"
#include "platform/win32.h"

#include <atomic>
#include <chrono>
#include <iterator>
#include <mutex>
#include <thread>

namespace vexl {
namespace {

constexpr DWORD kCacheLockSpinCount = 4000;
constexpr const WCHAR* kSettingsMutexName = u"Global\\VexlMutexTse";
// The stores' turn: one store at a time makes the files of its pass on the
// files as they are and puts them in place, so that no other store overtakes
// it between the two.
constexpr const WCHAR* kStoreTurnMutexName = u"Global\\VexlMutexTseStore";
// A store that cannot have its turn in this time writes without it (a
// thread of another deliverable of this process that holds the settings
// mutex while it waits for its turn must not stop every store).
constexpr DWORD kStoreTurnWaitMillis = 5000;

struct CacheLock {
    CRITICAL_SECTION section;
    BOOL created;
};

CacheLock g_cacheLocks[2];
HANDLE g_settingsMutex = nullptr;
HANDLE g_storeTurnMutex = nullptr;
std::mutex g_settingsMutexCreation;
std::mutex g_cacheLockCreation;

CacheLock* FindCacheLock(int which)
{
    return which == kCapabilitiesCacheLock || which == kGeneralCacheLock ? &g_cacheLocks[which - 1] : nullptr;
}

void CreateCacheLock(CacheLock& lock)
{
    lock.created = InitializeCriticalSectionAndSpinCount(&lock.section, kCacheLockSpinCount);
}

bool UsesSettingsMutex(const DriverContext* context)
{
    return !context || !context->workArea || context->workArea->useSettingsMutex != 0;
}

// The handle of the settings mutex, created on first use. The work the
// mutex guards must never run unserialised against other processes, so a
// failed creation is tried again until it succeeds.
HANDLE OpenSettingsMutex()
{
    std::lock_guard guard(g_settingsMutexCreation);
    while (!g_settingsMutex) {
        g_settingsMutex = CreateSettingsMutex();
        if (!g_settingsMutex) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return g_settingsMutex;
}

}  // namespace

void LibraryProcessAttach()
{
    ClearContextCaches();
    ForgetOsAnswers();
    // A section made on demand before the attach stays: making it again
    // would lose the one in use.
    for (CacheLock& lock : g_cacheLocks) {
        if (!lock.created) CreateCacheLock(lock);
    }
    g_settingsMutex = nullptr;
    g_storeTurnMutex = nullptr;
}

void LibraryProcessDetach()
{
    for (CacheLock& lock : g_cacheLocks) {
        if (lock.created == TRUE) {
            DeleteCriticalSection(&lock.section);
            lock.created = FALSE;
        }
    }
    if (g_settingsMutex) {
        CloseHandle(g_settingsMutex);
        g_settingsMutex = nullptr;
    }
    if (g_storeTurnMutex) {
        CloseHandle(g_storeTurnMutex);
        g_storeTurnMutex = nullptr;
    }
}

void EnterContextCacheLock(int which)
{
    CacheLock* lock = FindCacheLock(which);
    if (!lock) return;
    // A table is never used without its lock: a section whose creation
    // failed at attach is created here, and again until that succeeds.
    if (!lock->created) {
        std::lock_guard guard(g_cacheLockCreation);
        while (!lock->created) {
            CreateCacheLock(*lock);
            if (!lock->created) std::this_thread::yield();
        }
    }
    EnterCriticalSection(&lock->section);
}

void LeaveContextCacheLock(int which)
{
    CacheLock* lock = FindCacheLock(which);
    if (lock && lock->created) LeaveCriticalSection(&lock->section);
}

HANDLE CreateSettingsMutex()
{
    SECURITY_DESCRIPTOR descriptor{};
    InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE);
    SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), &descriptor, FALSE};
    return CreateMutexW(&attributes, FALSE, kSettingsMutexName);
}

namespace {

// How long the threads of this process hold the settings mutex: the depth
// of the holding thread's waits, when its outermost wait returned, and the
// longest hold so far. Only the thread that owns the mutex touches the depth
// and the time, so the mutex itself guards them (no thread-local storage:
// the library is unloaded while threads live on). The longest hold, the sum
// of the holds and their number are kept since the last look.
int g_settingsMutexDepth = 0;
std::chrono::steady_clock::time_point g_settingsMutexTaken;
std::int64_t g_settingsMutexTakenOnProcessor = 0;
std::atomic<std::int64_t> g_longestSettingsMutexHold{0};
std::atomic<std::int64_t> g_mostSettingsMutexHoldOnProcessor{0};
std::atomic<std::int64_t> g_settingsMutexHeld{0};
std::atomic<std::int64_t> g_settingsMutexHolds{0};
// How deep this thread holds the settings mutex (a plain number: nothing to
// destroy when a thread outlives the library).
thread_local int t_settingsMutexDepth = 0;

// The processor time of the calling thread so far, in ns.
std::int64_t ThreadProcessorNanos()
{
    FILETIME creation{}, exit{}, kernel{}, user{};
    if (!GetThreadTimes(GetCurrentThread(), &creation, &exit, &kernel, &user)) return 0;
    const auto units = [](const FILETIME& time) {
        return static_cast<std::int64_t>((std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime);
    };
    return (units(kernel) + units(user)) * 100;
}

void KeepLargest(std::atomic<std::int64_t>& largest, std::int64_t value)
{
    std::int64_t now = largest.load();
    while (value > now && !largest.compare_exchange_weak(now, value)) {
    }
}

void NoteSettingsMutexTaken()
{
    if (g_settingsMutexDepth++ != 0) return;
    g_settingsMutexTakenOnProcessor = ThreadProcessorNanos();
    g_settingsMutexTaken = std::chrono::steady_clock::now();
}

void NoteSettingsMutexReleased()
{
    if (g_settingsMutexDepth == 0 || --g_settingsMutexDepth != 0) return;
    const std::int64_t held =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - g_settingsMutexTaken)
            .count();
    KeepLargest(g_longestSettingsMutexHold, held);
    KeepLargest(g_mostSettingsMutexHoldOnProcessor, ThreadProcessorNanos() - g_settingsMutexTakenOnProcessor);
    g_settingsMutexHeld += held;
    ++g_settingsMutexHolds;
}

// The waits for the stores' turn, kept as the holds are.
std::atomic<std::int64_t> g_longestStoreTurnWait{0};
std::atomic<std::int64_t> g_storeTurnWaited{0};
std::atomic<std::int64_t> g_storeTurnWaits{0};

void NoteStoreTurnWait(std::chrono::steady_clock::duration wait)
{
    const std::int64_t waited = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
    KeepLargest(g_longestStoreTurnWait, waited);
    g_storeTurnWaited += waited;
    ++g_storeTurnWaits;
}

}  // namespace

void LockSettingsMutex(DriverContext* context)
{
    if (!UsesSettingsMutex(context)) return;
    WaitForSingleObject(OpenSettingsMutex(), INFINITE);
    NoteSettingsMutexTaken();
    ++t_settingsMutexDepth;
}

void UnlockSettingsMutex(DriverContext* context)
{
    if (!UsesSettingsMutex(context)) return;
    if (!g_settingsMutex) return;
    if (t_settingsMutexDepth > 0) --t_settingsMutexDepth;
    NoteSettingsMutexReleased();
    ReleaseMutex(g_settingsMutex);
}

bool BeginStoreTurn(DriverContext* context)
{
    // A thread that holds the settings mutex already is alone: waiting for
    // the turn could wait for a store that waits for that mutex.
    if (!UsesSettingsMutex(context) || t_settingsMutexDepth > 0) return false;
    HANDLE turn = nullptr;
    {
        std::lock_guard guard(g_settingsMutexCreation);
        HANDLE& mutex = g_storeTurnMutex;
        if (!mutex) {
            SECURITY_DESCRIPTOR descriptor{};
            InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
            SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE);
            SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), &descriptor, FALSE};
            mutex = CreateMutexW(&attributes, FALSE, kStoreTurnMutexName);
        }
        turn = mutex;
    }
    if (!turn) return false;
    // A turn whose holder died is taken as a free one: the files it wrote
    // are whole (every file is replaced at once).
    const auto start = std::chrono::steady_clock::now();
    const DWORD waited = WaitForSingleObject(turn, kStoreTurnWaitMillis);
    NoteStoreTurnWait(std::chrono::steady_clock::now() - start);
    return waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
}

void EndStoreTurn(bool taken)
{
    if (taken && g_storeTurnMutex) ReleaseMutex(g_storeTurnMutex);
}

bool EnterStoreDiskGate(DriverContext* context, bool alone)
{
    if (!UsesSettingsMutex(context) || t_settingsMutexDepth > 0) return false;
    EnterDiskGate(alone ? TRUE : FALSE);
    return true;
}

void LeaveStoreDiskGate(bool entered)
{
    if (entered) LeaveDiskGate();
}

SettingsMutexHolds TakeSettingsMutexHolds()
{
    return {std::chrono::nanoseconds(g_longestSettingsMutexHold.exchange(0)),
            std::chrono::nanoseconds(g_settingsMutexHeld.exchange(0)), g_settingsMutexHolds.exchange(0),
            std::chrono::nanoseconds(g_mostSettingsMutexHoldOnProcessor.exchange(0))};
}

SettingsMutexHolds TakeStoreTurnWaits()
{
    return {std::chrono::nanoseconds(g_longestStoreTurnWait.exchange(0)),
            std::chrono::nanoseconds(g_storeTurnWaited.exchange(0)), g_storeTurnWaits.exchange(0)};
}

}  // namespace vexl
