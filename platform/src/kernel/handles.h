// The process's table of kernel objects. Every HANDLE the layer gives out
// (files, mutexes, printers, registry keys, find and mapping handles) is a
// small number that names an entry here, never a raw address.
#pragma once

#include "platform/types.h"

#include <memory>
#include <typeinfo>

namespace vexl::platform {

struct KernelObject {
    virtual ~KernelObject() = default;
};

// An object that WaitForSingleObject waits for besides a mutex (a process).
struct WaitableObject : KernelObject {
    virtual DWORD Wait(DWORD milliseconds) = 0;
};

// Adds an object and answers its new handle.
HANDLE AddHandle(std::shared_ptr<KernelObject> object);

// The object behind a handle, or null when the handle is unknown or of another kind.
template <typename T> std::shared_ptr<T> FindHandle(HANDLE handle);

std::shared_ptr<KernelObject> FindKernelObject(HANDLE handle);

// Takes the handle out of the table; answers the object it named (null when unknown).
std::shared_ptr<KernelObject> RemoveHandle(HANDLE handle);

// Most handles name an object of exactly the kind asked for: that is told
// by its type alone, and only another kind goes through the cast.
template <typename T> std::shared_ptr<T> FindHandle(HANDLE handle)
{
    std::shared_ptr<KernelObject> object = FindKernelObject(handle);
    if (!object) return nullptr;
    const KernelObject& found = *object;
    if (typeid(found) == typeid(T)) return std::static_pointer_cast<T>(std::move(object));
    return std::dynamic_pointer_cast<T>(std::move(object));
}

}  // namespace vexl::platform
