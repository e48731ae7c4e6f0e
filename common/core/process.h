// The process-wide state of the common library in each deliverable: the two
// context-cache critical sections and the handle of the settings mutex.
#pragma once

#include "platform/types.h"

#include <chrono>

namespace vexl {

struct DriverContext;

// The two context caches.
inline constexpr int kCapabilitiesCacheLock = 1;
inline constexpr int kGeneralCacheLock = 2;

// Process attach: empties the context caches, creates their critical
// sections and clears the settings-mutex handle.
void LibraryProcessAttach();

// Process detach: deletes the critical sections that were created and
// closes the settings-mutex handle.
void LibraryProcessDetach();

// Enters or leaves the critical section of cache 1 or 2 (other values do
// nothing). A section whose creation failed is created again at entry.
void EnterContextCacheLock(int which);
void LeaveContextCacheLock(int which);

// The settings mutex "Global\VexlMutexTse" serialises, across processes and
// across the three deliverables, every read and write of shared persistent
// state. It is created on first use, not owned, open to everyone.
HANDLE CreateSettingsMutex();

// Waits without time-out (an abandoned mutex is taken like a released one),
// and releases. The holder may wait again; each wait is matched by one
// release. Nothing happens for a context made by a creator that holds the
// mutex already.
void LockSettingsMutex(DriverContext* context);
void UnlockSettingsMutex(DriverContext* context);

// The stores' turn across processes: a store writes the new files of its
// pass ahead, beside the other stores, and in its turn makes them again on
// the files as the store before it left them (written again only when their
// bytes change) and puts them all in place, so that no store overtakes it
// between the two. Taken before the settings mutex,
// never while this thread holds it (then it answers false at once); it waits
// a few seconds at most (false: the store goes on without its turn).
// EndStoreTurn takes BeginStoreTurn's answer.
bool BeginStoreTurn(DriverContext* context);
void EndStoreTurn(bool taken);

// The disk gate of the stores: a store writes its files ahead beside the
// others (alone false), and puts them in place in its turn alone (alone
// true), so that its moves under the settings mutex meet no file that another
// store is making in their folders. Never entered while this thread holds the settings mutex
// (then it answers false at once). LeaveStoreDiskGate takes the answer.
bool EnterStoreDiskGate(DriverContext* context, bool alone);
void LeaveStoreDiskGate(bool entered);

// How long the threads of this process held the settings mutex since the
// last call, each hold from its outermost wait to its matching release: the
// longest, all together, and how many; for the benchmarks of the settings core.
// Of the holds, also the most processor time one took: a hold much longer
// than that was spent off the processor, the thread put aside by the
// scheduler or waiting.
struct SettingsMutexHolds {
    std::chrono::nanoseconds longest{};
    std::chrono::nanoseconds total{};
    std::int64_t count = 0;
    std::chrono::nanoseconds longestOnProcessor{};
};
SettingsMutexHolds TakeSettingsMutexHolds();

// How long the stores of this process waited for their turn since the last
// call: the longest wait, all together, and how many; for the benchmarks.
SettingsMutexHolds TakeStoreTurnWaits();

}  // namespace vexl
