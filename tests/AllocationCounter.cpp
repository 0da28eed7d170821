/*
 * Counts heap allocations and lock calls made on the calling thread while counting is on. It does
 * this by replacing the global operator new and delete, and the POSIX mutex, read-write lock and
 * condition-wait calls, for the whole test executable. start clears the counts and turns counting
 * on, stop turns it off, and locks reads the lock count afterwards. Each lock wrapper counts the
 * call, then forwards it to the C library's own function.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <pthread.h>

namespace
{
// Thread-local, so allocations and locks on other threads never enter the count of the thread that
// called start.
thread_local bool counting = false;
thread_local int allocations = 0;
thread_local int lockCalls = 0;

// The C library's own function of that name, found on first use (without a
// static guard, which could itself take a lock).
template <typename Function>
Function realFunction (std::atomic<Function>& cache, const char* name) noexcept
{
    // If two threads both find the cache empty, both look up the same name and store the same
    // pointer, so losing the race changes nothing.
    auto function = cache.load (std::memory_order_acquire);
    if (function == nullptr)
    {
        // RTLD_NEXT skips this executable's definition and finds the next one in lookup order, the
        // library's, so the wrapper does not call itself.
        function = reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
        cache.store (function, std::memory_order_release);
    }
    return function;
}

void countLock() noexcept
{
    if (counting)
        ++lockCalls;
}

// One cache per wrapped function, null until that function is first called.
std::atomic<int (*) (pthread_mutex_t*)> realMutexLock { nullptr };
std::atomic<int (*) (pthread_mutex_t*)> realMutexTryLock { nullptr };
std::atomic<int (*) (pthread_rwlock_t*)> realReadLock { nullptr };
std::atomic<int (*) (pthread_rwlock_t*)> realWriteLock { nullptr };
std::atomic<int (*) (pthread_cond_t*, pthread_mutex_t*)> realConditionWait { nullptr };
} // namespace

void allocation_counter::start()
{
    allocations = 0;
    lockCalls = 0;
    counting = true;
}

// lockCalls is left as it is, so locks() still reports the stretch that just ended.
int allocation_counter::stop()
{
    counting = false;
    return allocations;
}

int allocation_counter::locks()
{
    return lockCalls;
}

// Defined here under the library's name, so calls resolve to this wrapper; it counts the call and
// then forwards it.
extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    countLock();
    return realFunction (realMutexLock, "pthread_mutex_lock") (mutex);
}

extern "C" int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    countLock();
    return realFunction (realMutexTryLock, "pthread_mutex_trylock") (mutex);
}

extern "C" int pthread_rwlock_rdlock (pthread_rwlock_t* lock)
{
    countLock();
    return realFunction (realReadLock, "pthread_rwlock_rdlock") (lock);
}

extern "C" int pthread_rwlock_wrlock (pthread_rwlock_t* lock)
{
    countLock();
    return realFunction (realWriteLock, "pthread_rwlock_wrlock") (lock);
}

extern "C" int pthread_cond_wait (pthread_cond_t* condition, pthread_mutex_t* mutex)
{
    countLock();
    return realFunction (realConditionWait, "pthread_cond_wait") (condition, mutex);
}

// A request for zero bytes becomes one byte, so it still gets a distinct pointer; a failed malloc
// throws, as plain new must.
void* operator new (std::size_t size)
{
    if (counting)
        ++allocations;

    if (auto* p = std::malloc (size != 0 ? size : 1))
        return p;

    throw std::bad_alloc();
}

// Frees with free because every new here takes its memory from malloc.
void operator delete (void* p) noexcept
{
    std::free (p);
}

void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}

// Every other unaligned form too, so that each allocation and its release go
// through the same allocator (a sanitizer's own operator new must never meet
// the free above).
void* operator new[] (std::size_t size)
{
    return operator new (size);
}

// The nothrow form is counted the same way but returns null on failure instead of throwing.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    if (counting)
        ++allocations;

    return std::malloc (size != 0 ? size : 1);
}

void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new (size, tag);
}

void operator delete[] (void* p) noexcept
{
    std::free (p);
}

void operator delete[] (void* p, std::size_t) noexcept
{
    std::free (p);
}

void operator delete (void* p, const std::nothrow_t&) noexcept
{
    std::free (p);
}

void operator delete[] (void* p, const std::nothrow_t&) noexcept
{
    std::free (p);
}
