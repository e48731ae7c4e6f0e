// Which flushes to disk happen while the flushing thread holds the settings
// mutex: every process that wants the settings would wait for the disk.
#pragma once

#include "platform/machine.h"
#include "platform/win32.h"

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace vexl::test {

class FlushesUnderSettingsMutex {
public:
    FlushesUnderSettingsMutex()
    {
        Files().clear();
        Total() = 0;
        machine::ObserveFlushes(&Observe);
    }
    ~FlushesUnderSettingsMutex() { machine::ObserveFlushes(nullptr); }
    FlushesUnderSettingsMutex(const FlushesUnderSettingsMutex&) = delete;
    FlushesUnderSettingsMutex& operator=(const FlushesUnderSettingsMutex&) = delete;

    // The names of the files flushed under the mutex, in order.
    const std::vector<std::string>& files() const { return Files(); }
    // Every flush seen, under the mutex or not.
    int total() const { return Total(); }

private:
    static std::vector<std::string>& Files()
    {
        static std::vector<std::string> files;
        return files;
    }
    static int& Total()
    {
        static int total = 0;
        return total;
    }

    // Another thread cannot take the mutex now: this thread holds it (the
    // tests that watch run no other thread that takes it).
    static bool MutexHeldElsewhere()
    {
        bool held = false;
        std::thread probe([&held] {
            HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, u"Global\\VexlMutexTse");
            if (mutex == nullptr) return;
            const DWORD wait = WaitForSingleObject(mutex, 0);
            held = wait == WAIT_TIMEOUT;
            if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) ReleaseMutex(mutex);
            CloseHandle(mutex);
        });
        probe.join();
        return held;
    }

    static void Observe(const std::filesystem::path& file)
    {
        ++Total();
        if (MutexHeldElsewhere()) Files().push_back(file.filename().string());
    }
};

}  // namespace vexl::test
