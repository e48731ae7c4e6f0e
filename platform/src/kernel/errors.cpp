/*
 * Keeps a last error code per thread, which SetLastError writes and GetLastError reads.
 */
#include "platform/kernel.h"

namespace {
thread_local DWORD t_lastError = ERROR_SUCCESS;
}

DWORD GetLastError()
{
    return t_lastError;
}

void SetLastError(DWORD error)
{
    t_lastError = error;
}
