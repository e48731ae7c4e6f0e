/*
 * Checks the platform's memory, tick-count, time and thread calls against the behavior each test
 * spells out. The heap tests run every allocator through the same sizes and expect zeroed, 16-byte
 * aligned blocks whose size GlobalSize reports. Sizes no memory can hold give null with
 * ERROR_NOT_ENOUGH_MEMORY. The virtual-memory test covers one commit-and-reserve region and the
 * argument combinations refused. The tick-count tests use the machine:: hooks to pin, advance and
 * restore the clock, and the time tests build a TestMachine from a Profile with a fixed local time
 * or a UTC offset.
 */
#include "platform/errors.h"
#include "platform/kernel.h"
#include "platform/memory.h"
#include "support/test_machine.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

namespace vexl::test {
namespace {

// True when every one of the bytes is zero; with zero bytes the range is empty and std::all_of
// gives true, so a zero-size block passes.
bool IsZeroFilled(const void* memory, SIZE_T bytes)
{
    const auto* p = static_cast<const BYTE*>(memory);
    return std::all_of(p, p + bytes, [](BYTE b) { return b == 0; });
}

TEST(Heap, ZeroFillsOnRequestAndKnowsTheBlockSize)
{
    // Pairs each allocation call, asked for zeroed memory (GPTR, LPTR, HEAP_ZERO_MEMORY), with its
    // release, so one loop checks all three; each release lambda turns its call's own success
    // value into a bool: null from GlobalFree and LocalFree, TRUE from HeapFree.
    struct Allocator {
        const char* name;
        void* (*allocate)(SIZE_T bytes);
        bool (*release)(void* memory);
    } allocators[] = {
        {"GlobalAlloc", [](SIZE_T n) -> void* { return GlobalAlloc(GPTR, n); },
         [](void* p) { return GlobalFree(p) == nullptr; }},
        {"LocalAlloc", [](SIZE_T n) -> void* { return LocalAlloc(LPTR, n); },
         [](void* p) { return LocalFree(p) == nullptr; }},
        {"HeapAlloc", [](SIZE_T n) { return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, n); },
         [](void* p) { return HeapFree(GetProcessHeap(), 0, p) == TRUE; }},
    };
    for (const Allocator& a : allocators) {
        // Zero, one, an odd count, one page and many pages; a zero-byte request must still give a
        // non-null block.
        for (SIZE_T bytes : {SIZE_T(0), SIZE_T(1), SIZE_T(17), SIZE_T(4096), SIZE_T(100000)}) {
            SCOPED_TRACE(testing::Message() << a.name << " " << bytes);
            void* block = a.allocate(bytes);
            // ASSERT ends this test on null, since every later check reads through the block.
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u);
            EXPECT_TRUE(IsZeroFilled(block, bytes));
            // GlobalSize reports the requested size for blocks from all three allocators, 0
            // included.
            EXPECT_EQ(GlobalSize(block), bytes);
            EXPECT_TRUE(a.release(block));
        }
    }
}

TEST(Heap, FixedBlocksAreUsableAndFreeingNullIsHarmless)
{
    auto* block = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, 64));
    ASSERT_NE(block, nullptr);
    // GMEM_FIXED asks for no zero fill, so the block is filled with a non-zero pattern to show all
    // 64 bytes are writable.
    std::fill_n(block, 64, BYTE{0xA5});
    EXPECT_EQ(GlobalSize(block), 64u);
    EXPECT_EQ(GlobalFree(block), nullptr);

    // Freeing null succeeds for all three free calls.
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
    EXPECT_EQ(LocalFree(nullptr), nullptr);
    EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, nullptr));
}

TEST(Heap, FailedAllocationsReturnNullWithTheError)
{
    // The top SIZE_T value, eight below it, and 2^60 bytes: none can be allocated, so each call
    // must give null with ERROR_NOT_ENOUGH_MEMORY.
    const SIZE_T huge[] = {SIZE_MAX, SIZE_MAX - 8, SIZE_T(1) << 60};
    for (SIZE_T bytes : huge) {
        // Cleared before each call so the check sees the error this failing call set, not one left
        // by an earlier call.
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(GlobalAlloc(GPTR, bytes), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(HeapAlloc(GetProcessHeap(), 0, bytes), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    }
    int unrelated = 0;
    // A pointer to a local int is not a heap handle, so HeapAlloc refuses it.
    EXPECT_EQ(HeapAlloc(&unrelated, 0, 8), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// A region of pages: zero, writable to its last byte, released once; the
// calls it does not offer, and a release of no region, fail with their error.
TEST(VirtualMemory, RegionsAreZeroWritableAndReleasedOnce)
{
    // Three 4096-byte pages and 100 bytes more (12,388), so the last byte lies partway into a
    // fourth page and writing it checks the tail past the last whole page.
    constexpr SIZE_T kBytes = 3 * 4096 + 100;
    auto* region = static_cast<BYTE*>(VirtualAlloc(nullptr, kBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(region, nullptr);
    EXPECT_TRUE(IsZeroFilled(region, kBytes));
    region[0] = 1;
    region[kBytes - 1] = 2;
    EXPECT_EQ(region[kBytes - 1], 2);
    EXPECT_TRUE(VirtualFree(region, 0, MEM_RELEASE));
    // After the release the base address is no region any more; clearing the error first shows
    // ERROR_INVALID_ADDRESS comes from this second release.
    SetLastError(0);
    EXPECT_FALSE(VirtualFree(region, 0, MEM_RELEASE));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);

    struct Refused {
        LPVOID address;
        SIZE_T size;
        DWORD type;
        DWORD protect;
    };
    BYTE other = 0;
    // Each call is refused with ERROR_INVALID_PARAMETER: size zero, an address chosen by the
    // caller, MEM_RESERVE without MEM_COMMIT, and a raw protection value in place of
    // PAGE_READWRITE.
    for (const Refused& call : {Refused{nullptr, 0, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE},
                                Refused{&other, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE},
                                Refused{nullptr, 4096, MEM_RESERVE, PAGE_READWRITE},
                                Refused{nullptr, 4096, MEM_COMMIT | MEM_RESERVE, 0x02}}) {
        SetLastError(0);
        EXPECT_EQ(VirtualAlloc(call.address, call.size, call.type, call.protect), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    void* kept = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_NE(kept, nullptr);
    SetLastError(0);
    // MEM_RELEASE with a non-zero size is refused and the region stays, as the release with size 0
    // after it still succeeds.
    EXPECT_FALSE(VirtualFree(kept, 4096, MEM_RELEASE));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(VirtualFree(kept, 0, MEM_RELEASE));
}

TEST(TickCount, FixedNearTheTopWrapsThroughZero)
{
    // 0xFFFFFE00 is 0x200 below the 32-bit top, so the advances below step across the wrap:
    // 0xFFFFFE00 + 0x1FF = 0xFFFFFFFF, one more gives 0, and 0x100 more gives 0x100.
    machine::SetTickCount(0xFFFFFE00);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(GetTickCount(), 0xFFFFFE00u);  // fixed: the real clock does not move it

    // Taken before the wrap; at the end 0x100 - 0xFFFFFE00 in DWORD arithmetic is 0x100 + 0x200 =
    // 0x300, the three advances summed.
    const DWORD stamp = GetTickCount();
    machine::AdvanceTickCount(0x1FF);
    EXPECT_EQ(GetTickCount(), 0xFFFFFFFFu);
    machine::AdvanceTickCount(1);
    EXPECT_EQ(GetTickCount(), 0u);
    machine::AdvanceTickCount(0x100);
    EXPECT_EQ(GetTickCount(), 0x100u);
    // An age measured across the wrap, in unsigned 32-bit arithmetic.
    EXPECT_EQ(GetTickCount() - stamp, 0x300u);

    // Back on the real clock: 19 leaves a millisecond of slack below the 20 ms slept, and 5000
    // bounds a slow machine.
    machine::UseRealTickCount();
    const DWORD first = GetTickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const DWORD elapsed = GetTickCount() - first;
    EXPECT_GE(elapsed, 19u);
    EXPECT_LT(elapsed, 5000u);
}

TEST(TickCount, AdvancesTheRealClockToo)
{
    machine::UseRealTickCount();
    const DWORD before = GetTickCount();
    // On the real clock the advance adds 600,000 ms to what GetTickCount reports, so the
    // difference is that plus the little real time between the calls.
    machine::AdvanceTickCount(600000);
    const DWORD moved = GetTickCount() - before;
    EXPECT_GE(moved, 600000u);
    EXPECT_LT(moved, 605000u);
    // Calling UseRealTickCount again drops the added 600,000, so the count falls back to within
    // 5000 of before.
    machine::UseRealTickCount();
    EXPECT_LT(GetTickCount() - before, 5000u);
}

// The SYSTEMTIME fields, but with the day of week last rather than third; ExpectTime compares each
// with its SYSTEMTIME member.
struct ExpectedTime {
    WORD year, month, day, hour, minute, second, milliseconds, dayOfWeek;
};

void ExpectTime(const SYSTEMTIME& t, const ExpectedTime& e)
{
    EXPECT_EQ(t.wYear, e.year);
    EXPECT_EQ(t.wMonth, e.month);
    EXPECT_EQ(t.wDay, e.day);
    EXPECT_EQ(t.wHour, e.hour);
    EXPECT_EQ(t.wMinute, e.minute);
    EXPECT_EQ(t.wSecond, e.second);
    EXPECT_EQ(t.wMilliseconds, e.milliseconds);
    EXPECT_EQ(t.wDayOfWeek, e.dayOfWeek);
}

TEST(LocalTime, FixedTimeWithAnOffsetGivesTheSystemTime)
{
    // System time is local time minus the offset: 13:45 with 60 gives 12:45; 22:30 with -300 gives
    // 03:30 on Feb 29 of leap year 2024; 05:00 with 540 gives 20:00 on 1999-12-31; 00:15 with 30
    // gives 23:45 on Feb 28, 2023. Days of week count from Sunday as 0, and a fixed time without
    // milliseconds reads as 0 ms.
    struct Case {
        std::string fixed;
        int offsetMinutes;
        ExpectedTime local;
        ExpectedTime system;
    } cases[] = {
        {"2026-01-31 13:45:10.250", 60, {2026, 1, 31, 13, 45, 10, 250, 6}, {2026, 1, 31, 12, 45, 10, 250, 6}},
        {"2024-02-28 22:30:00.000", -300, {2024, 2, 28, 22, 30, 0, 0, 3}, {2024, 2, 29, 3, 30, 0, 0, 4}},
        {"2000-01-01 05:00:00.001", 540, {2000, 1, 1, 5, 0, 0, 1, 6}, {1999, 12, 31, 20, 0, 0, 1, 5}},
        {"2023-03-01 00:15:00", 30, {2023, 3, 1, 0, 15, 0, 0, 3}, {2023, 2, 28, 23, 45, 0, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixed);
        machine::Profile profile;
        profile.fixedLocalTime = c.fixed;
        profile.utcOffsetMinutes = c.offsetMinutes;
        // Each case builds its own TestMachine from the profile, so its fixed time and offset hold
        // for the calls in this iteration.
        TestMachine machine(profile);
        SYSTEMTIME local{};
        SYSTEMTIME system{};
        GetLocalTime(&local);
        GetSystemTime(&system);
        ExpectTime(local, c.local);
        ExpectTime(system, c.system);

        FILETIME now{};
        SYSTEMTIME fromFileTime{};
        // The FILETIME path must give the same fields as GetSystemTime, so both read the same UTC
        // instant.
        GetSystemTimeAsFileTime(&now);
        ASSERT_TRUE(FileTimeToSystemTime(&now, &fromFileTime));
        ExpectTime(fromFileTime, c.system);
    }
}

// Joins the two 32-bit halves into the 64-bit count of 100-nanosecond units: high 1, low 5 gives
// 4,294,967,301.
ULONGLONG Units(const FILETIME& t)
{
    return (ULONGLONG(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

TEST(LocalTime, RealClockIsAheadOfUtcByTheOffset)
{
    machine::Profile profile;
    // -210 puts local time 210 minutes behind UTC, so system minus local should be 210 × 60 ×
    // 10,000,000 = 126,000,000,000 units; both reads come from the running clock, hence the
    // tolerance.
    profile.utcOffsetMinutes = -210;
    TestMachine machine(profile);
    SYSTEMTIME local{};
    SYSTEMTIME system{};
    GetLocalTime(&local);
    GetSystemTime(&system);
    // Cleared in both, so the two SYSTEMTIMEs differ only in their date and time fields.
    local.wDayOfWeek = system.wDayOfWeek = 0;
    FILETIME localUnits{};
    FILETIME systemUnits{};
    ASSERT_TRUE(SystemTimeToFileTime(&local, &localUnits));
    ASSERT_TRUE(SystemTimeToFileTime(&system, &systemUnits));
    // Unsigned subtraction then a signed cast, so a local time ahead of system time shows as
    // negative rather than as a huge value.
    const auto difference = static_cast<LONGLONG>(Units(systemUnits) - Units(localUnits));
    const LONGLONG expected = 210LL * 60 * 10'000'000;
    EXPECT_NEAR(static_cast<double>(difference), static_cast<double>(expected), 50'000'000.0);  // within 5 s
}

TEST(FileTime, ConvertsBothWaysAndRefusesInvalidFields)
{
    // SYSTEMTIME initializers run year, month, day of week, day, hour, minute, second,
    // milliseconds; the day of week given is 0, and the one expected back comes from dayOfWeek.
    // Counts start at 1601-01-01, so that date is 0 units.
    struct Case {
        SYSTEMTIME time;
        ULONGLONG units;
        WORD dayOfWeek;
    } known[] = {
        {{1601, 1, 0, 1, 0, 0, 0, 0}, 0, 1},
        {{1970, 1, 0, 1, 0, 0, 0, 0}, 116444736000000000ull, 4},
        {{2000, 2, 0, 29, 12, 34, 56, 789}, 125963012967890000ull, 2},
        {{30827, 12, 0, 31, 23, 59, 59, 999}, 0x7FFF35F4F06C58F0ull, 5},
    };
    // Each known time must convert to its exact count and back to the same fields, with the day of
    // week filled in.
    for (const Case& c : known) {
        SCOPED_TRACE(c.time.wYear);
        FILETIME fileTime{};
        ASSERT_TRUE(SystemTimeToFileTime(&c.time, &fileTime));
        EXPECT_EQ(Units(fileTime), c.units);
        SYSTEMTIME back{};
        ASSERT_TRUE(FileTimeToSystemTime(&fileTime, &back));
        ExpectTime(back, {c.time.wYear, c.time.wMonth, c.time.wDay, c.time.wHour, c.time.wMinute, c.time.wSecond,
                          c.time.wMilliseconds, c.dayOfWeek});
    }

    // Each breaks one rule: year before 1601, month 13, Feb 29 in non-leap 2023, April 31, day 0,
    // hour 24, minute 60, second 60, millisecond 1000.
    const SYSTEMTIME invalid[] = {
        {1600, 12, 0, 31, 0, 0, 0, 0}, {2023, 13, 0, 1, 0, 0, 0, 0}, {2023, 2, 0, 29, 0, 0, 0, 0},
        {2024, 4, 0, 31, 0, 0, 0, 0},  {2024, 1, 0, 0, 0, 0, 0, 0},  {2024, 1, 0, 1, 24, 0, 0, 0},
        {2024, 1, 0, 1, 0, 60, 0, 0},  {2024, 1, 0, 1, 0, 0, 60, 0}, {2024, 1, 0, 1, 0, 0, 0, 1000},
    };
    for (const SYSTEMTIME& t : invalid) {
        FILETIME fileTime{};
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(SystemTimeToFileTime(&t, &fileTime));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    // FILETIME is low then high, so only the top bit of the high half is set: a count of 2^63 or
    // more, which the conversion refuses.
    const FILETIME topBitSet{0, 0x80000000};
    SYSTEMTIME t{};
    EXPECT_FALSE(FileTimeToSystemTime(&topBitSet, &t));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(ProcessAndThread, IdsAreStablePerThreadAndPseudoHandlesFixed)
{
    // Asked twice on one thread the id stays; a second std::thread must see another thread id but
    // the same process id.
    const DWORD mine = GetCurrentThreadId();
    EXPECT_EQ(GetCurrentThreadId(), mine);
    DWORD other = 0;
    DWORD otherProcess = 0;
    std::thread([&] {
        other = GetCurrentThreadId();
        otherProcess = GetCurrentProcessId();
    }).join();
    EXPECT_NE(other, mine);
    EXPECT_EQ(otherProcess, GetCurrentProcessId());
    // The pseudo handles are the constants -1 for the process and -2 for the thread, cast to
    // HANDLE.
    EXPECT_EQ(GetCurrentProcess(), reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)));
    EXPECT_EQ(GetCurrentThread(), reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2)));
}

// The calling thread's processor time grows with its work and not with a
// sleep; another thread's handle and missing outputs are refused.
TEST(ProcessAndThread, ThreadTimesCountTheCallingThreadsWork)
{
    FILETIME creation{}, exit{}, kernel{}, user{};
    ASSERT_TRUE(GetThreadTimes(GetCurrentThread(), &creation, &exit, &kernel, &user));
    // Kernel plus user time is the thread's processor time in 100 ns units.
    const ULONGLONG before = Units(kernel) + Units(user);
    // Spins until the thread's own time shows 10 ms of work; a busy machine
    // may give the thread little of the wall clock, so only a long wait
    // without that counts as a failure.
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    ULONGLONG busy = before;
    // volatile keeps the counting loop from being optimized away, so it really burns processor
    // time.
    volatile std::uint64_t spin = 0;
    // 100,000 units is 10 ms of the thread's own time.
    while (busy - before < 100'000u && std::chrono::steady_clock::now() < giveUpAt) {
        for (int i = 0; i < 100'000; ++i) spin = spin + 1;
        ASSERT_TRUE(GetThreadTimes(GetCurrentThread(), &creation, &exit, &kernel, &user));
        busy = Units(kernel) + Units(user);
    }
    EXPECT_GE(busy - before, 100'000u);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ASSERT_TRUE(GetThreadTimes(GetCurrentThread(), &creation, &exit, &kernel, &user));
    // The 30 ms asleep add far less than 30 ms (300,000 units); the work
    // around the sleep may add a little on a busy machine.
    EXPECT_LT(Units(kernel) + Units(user) - busy, 150'000u);
    // Creation and exit times are reported as zero.
    EXPECT_EQ(Units(creation), 0u);
    EXPECT_EQ(Units(exit), 0u);

    // The process pseudo handle is no thread handle, so it is refused with ERROR_INVALID_HANDLE.
    EXPECT_FALSE(GetThreadTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // A null output pointer is refused with ERROR_INVALID_PARAMETER.
    EXPECT_FALSE(GetThreadTimes(GetCurrentThread(), &creation, &exit, &kernel, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
}  // namespace vexl::test
