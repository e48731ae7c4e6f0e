/*
 * Implements Win32 critical sections and mutexes on top of standard C++ locks. A critical section
 * holds a heap-allocated SectionLock in LockObject, from Initialize until Delete. A mutex is a
 * MutexState shared by every handle that names it. Named ones are found in a process-wide map of
 * weak pointers keyed by machine root and key, and also hold a lock file shared with other
 * processes. A wait first claims ownership within the process under the state's own mutex, then
 * takes the lock file outside it; ReleaseMutex undoes both. Each thread records the mutexes it
 * owns, so that ending without releasing them marks them abandoned for their waiters.
 */
#include "platform/sync.h"

#include "kernel/handles.h"
#include "kernel/named_mutex.h"
#include "platform/kernel.h"
#include "platform/machine.h"
#include "kernel/unicode.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vexl::platform {
namespace {

// ---- Critical sections ----------------------------------------------------

// The lock behind a CRITICAL_SECTION. The owner is kept beside the mutex so
// that a thread that does not hold the section cannot unlock it.
struct SectionLock {
    std::recursive_mutex mutex;
    // Atomic because LeaveCriticalSection reads it from any thread without holding the mutex; 0
    // when no thread owns the section.
    std::atomic<DWORD> owner{0};
    DWORD recursion = 0;  // touched by the owner only
};

SectionLock* LockOf(LPCRITICAL_SECTION section)
{
    // LockObject is null after DeleteCriticalSection or a failed initialization, and every entry
    // point then does nothing: Enter returns, TryEnter answers TRUE, Leave returns.
    return section ? static_cast<SectionLock*>(section->LockObject) : nullptr;
}

void NoteEntered(SectionLock& lock)
{
    // Runs only once the mutex is held, so only the owner writes recursion; a nested enter stores
    // the same id again and raises the count to 2, 3 and so on.
    lock.owner.store(GetCurrentThreadId());
    ++lock.recursion;
}

// ---- Mutexes --------------------------------------------------------------

using Clock = std::chrono::steady_clock;

// One mutex of the process, shared by every handle that names it. A thread
// that takes it becomes the owner at once (so other threads of the process
// wait on the condition variable) and then, for a named mutex, takes the
// lock file; the recursion count turns 1 when both are done.
struct MutexState {
    std::mutex lock;
    std::condition_variable released;
    DWORD owner = 0;                          // thread id; 0 when free
    DWORD recursion = 0;                      // 0 while the owner still waits for the lock file
    bool abandoned = false;                   // its owner thread ended without releasing it
    std::unique_ptr<MutexLockFile> lockFile;  // named mutexes only
};

struct MutexObject : KernelObject {
    explicit MutexObject(std::shared_ptr<MutexState> s) : state(std::move(s)) {}
    std::shared_ptr<MutexState> state;
};

// The named mutexes of the process, by machine root and key. An entry lives
// while a handle does.
struct MutexNames {
    std::mutex lock;
    // Weak pointers, so an entry does not keep a mutex alive once its last handle is gone; expired
    // entries are purged only when a new name is added.
    std::unordered_map<std::u16string, std::weak_ptr<MutexState>> states;
};

MutexNames& Names()
{
    static MutexNames names;
    return names;
}

void AbandonIfOwnedBy(MutexState& state, DWORD thread)
{
    std::lock_guard guard(state.lock);
    // A thread that has claimed the mutex but still waits for the lock file (recursion 0) does not
    // own it yet, so it is not abandoned.
    if (state.owner != thread || state.recursion == 0) return;
    if (state.lockFile) state.lockFile->Abandon();
    state.owner = 0;
    state.recursion = 0;
    state.abandoned = true;
    state.released.notify_all();
}

// The mutexes the thread owns. A thread that ends while it owns some leaves
// them abandoned, so that their waiters go on.
struct OwnedMutexes {
    std::vector<std::weak_ptr<MutexState>> states;

    // Runs at thread exit, because t_owned is thread_local.
    ~OwnedMutexes()
    {
        const DWORD self = GetCurrentThreadId();
        for (const std::weak_ptr<MutexState>& weak : states) {
            if (std::shared_ptr<MutexState> state = weak.lock()) AbandonIfOwnedBy(*state, self);
        }
    }

    void Add(const std::shared_ptr<MutexState>& state) { states.push_back(state); }

    void Remove(const MutexState* state)
    {
        // Also drops entries whose mutex no longer exists, which keeps the list from growing with
        // dead handles.
        std::erase_if(states, [state](const std::weak_ptr<MutexState>& weak) {
            const std::shared_ptr<MutexState> held = weak.lock();
            return !held || held.get() == state;
        });
    }
};

thread_local OwnedMutexes t_owned;

}  // namespace

bool ThreadOwnsNamedMutex()
{
    const DWORD self = GetCurrentThreadId();
    // Only named mutexes count, and only fully taken ones: recursion 0 means the lock file is
    // still being waited for.
    return std::any_of(t_owned.states.begin(), t_owned.states.end(), [self](const std::weak_ptr<MutexState>& weak) {
        const std::shared_ptr<MutexState> state = weak.lock();
        if (!state || !state->lockFile) return false;
        std::lock_guard guard(state->lock);
        return state->owner == self && state->recursion > 0;
    });
}

namespace {

MutexLockFile::Deadline DeadlineAfter(DWORD milliseconds)
{
    // One deadline serves both the condition wait and the lock file, so 250 ms bounds the whole
    // wait, not each step; INFINITE means no deadline.
    if (milliseconds == INFINITE) return std::nullopt;
    return Clock::now() + std::chrono::milliseconds(milliseconds);
}

DWORD WaitForMutex(const std::shared_ptr<MutexState>& state, DWORD milliseconds)
{
    const DWORD self = GetCurrentThreadId();
    const MutexLockFile::Deadline deadline = DeadlineAfter(milliseconds);

    std::unique_lock guard(state->lock);
    // A nested wait by the owner only counts up and never touches the lock file again.
    if (state->owner == self) {
        ++state->recursion;
        return WAIT_OBJECT_0;
    }
    const auto isFree = [&state] { return state->owner == 0; };
    if (!deadline) {
        state->released.wait(guard, isFree);
    } else if (!state->released.wait_until(guard, *deadline, isFree)) {
        return WAIT_TIMEOUT;
    }

    // Claimed before the lock file is taken and with recursion still 0, so other threads of the
    // process wait on the condition variable, not on the file.
    state->owner = self;
    // The flag is consumed here and put back if the lock file cannot be had, so the next waiter
    // still learns of the abandonment.
    bool abandoned = std::exchange(state->abandoned, false);
    if (state->lockFile) {
        // The state's mutex is not held during a possibly long file wait, so Release, abandonment
        // and ThreadOwnsNamedMutex on this state do not block behind it.
        guard.unlock();
        const MutexLockFile::Result result = state->lockFile->Acquire(deadline);
        guard.lock();
        if (result == MutexLockFile::Result::TimedOut || result == MutexLockFile::Result::Failed) {
            state->owner = 0;
            state->abandoned = abandoned;
            state->released.notify_all();
            if (result == MutexLockFile::Result::TimedOut) return WAIT_TIMEOUT;
            SetLastError(ERROR_ACCESS_DENIED);
            return WAIT_FAILED;
        }
        // Abandoned from the lock file means a holder in another process ended without releasing
        // it.
        abandoned = abandoned || result == MutexLockFile::Result::Abandoned;
    }
    state->recursion = 1;
    // Registers the mutex so that the thread's exit abandons it; ReleaseMutex removes it again.
    t_owned.Add(state);
    return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
}

// The process's object for a name: the one already open, else one over the
// name's lock file (made when `create`). `existed` tells whether the name
// was in use before.
std::shared_ptr<MutexState> OpenNamedMutex(std::u16string_view name, bool create, bool& existed)
{
    const std::u16string key = MutexKey(name);
    if (key.empty() || key.find(u'\\') != std::u16string::npos) {
        SetLastError(key.empty() ? ERROR_INVALID_NAME : ERROR_PATH_NOT_FOUND);
        return nullptr;
    }

    // The root prefix keeps the same key under two machine roots apart as two mutexes.
    const std::u16string entry = machine::Root().u16string() + u'|' + key;
    MutexNames& names = Names();
    std::lock_guard guard(names.lock);
    if (auto found = names.states.find(entry); found != names.states.end()) {
        if (std::shared_ptr<MutexState> state = found->second.lock()) {
            existed = true;
            return state;
        }
    }
    // Opening without create succeeds only when another holder already made the name's lock file.
    if (!create && !MutexLockFile::Exists(key)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    std::unique_ptr<MutexLockFile> lockFile = MutexLockFile::Open(key, existed);
    if (!lockFile) return nullptr;

    auto state = std::make_shared<MutexState>();
    state->lockFile = std::move(lockFile);
    std::erase_if(names.states, [](const auto& named) { return named.second.expired(); });
    names.states[entry] = state;
    return state;
}

}  // namespace
}  // namespace vexl::platform

using namespace vexl::platform;

void InitializeCriticalSection(LPCRITICAL_SECTION section)
{
    InitializeCriticalSectionAndSpinCount(section, 0);
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spinCount)
{
    if (!section) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // nothrow, so an allocation failure answers FALSE with ERROR_NOT_ENOUGH_MEMORY instead of
    // throwing.
    section->LockObject = new (std::nothrow) SectionLock;
    section->SpinCount = spinCount;
    if (!section->LockObject) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    return TRUE;
}

void EnterCriticalSection(LPCRITICAL_SECTION section)
{
    SectionLock* lock = LockOf(section);
    if (!lock) return;
    lock->mutex.lock();
    NoteEntered(*lock);
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section)
{
    SectionLock* lock = LockOf(section);
    if (!lock) return TRUE;
    if (!lock->mutex.try_lock()) return FALSE;
    NoteEntered(*lock);
    return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section)
{
    SectionLock* lock = LockOf(section);
    if (!lock || lock->owner.load() != GetCurrentThreadId()) return;
    // The count and owner are cleared before unlocking, because once the mutex is free another
    // thread may write them.
    if (--lock->recursion == 0) lock->owner.store(0);
    lock->mutex.unlock();
}

void DeleteCriticalSection(LPCRITICAL_SECTION section)
{
    if (!section) return;
    // Deletes without checking for an owner or waiters, so the caller must make sure none remain.
    delete LockOf(section);
    section->LockObject = nullptr;
}

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCWSTR name)
{
    (void)attributes;
    bool existed = false;
    std::shared_ptr<MutexState> state;
    if (name && *name) {
        state = OpenNamedMutex(View(name), true, existed);
        if (!state) return nullptr;
    } else {
        state = std::make_shared<MutexState>();
    }
    HANDLE handle = AddHandle(std::make_shared<MutexObject>(state));
    // Only a newly created name is taken at once; opening an existing one with initialOwner takes
    // nothing, and the wait's result is ignored.
    if (initialOwner && !existed) WaitForMutex(state, INFINITE);
    // Set after the wait, so the answered error reflects only whether the name already existed.
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

HANDLE OpenMutexW(DWORD desiredAccess, BOOL inheritHandle, LPCWSTR name)
{
    (void)desiredAccess;
    (void)inheritHandle;
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool existed = false;
    std::shared_ptr<MutexState> state = OpenNamedMutex(View(name), false, existed);
    if (!state) return nullptr;
    return AddHandle(std::make_shared<MutexObject>(std::move(state)));
}

BOOL ReleaseMutex(HANDLE mutex)
{
    const std::shared_ptr<MutexObject> object = FindHandle<MutexObject>(mutex);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    MutexState& state = *object->state;
    std::lock_guard guard(state.lock);
    if (state.owner != GetCurrentThreadId() || state.recursion == 0) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    if (--state.recursion > 0) return TRUE;
    // The lock file is released first, while the state's mutex is still held, so no waiter can
    // claim the mutex before other processes can take the file.
    if (state.lockFile) state.lockFile->Release();
    state.owner = 0;
    t_owned.Remove(&state);
    state.released.notify_all();
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    const std::shared_ptr<MutexObject> object = FindHandle<MutexObject>(handle);
    if (!object) {
        // Handles that are not mutexes are passed to their own Wait.
        if (const std::shared_ptr<WaitableObject> other = FindHandle<WaitableObject>(handle))
            return other->Wait(milliseconds);
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return WaitForMutex(object->state, milliseconds);
}
