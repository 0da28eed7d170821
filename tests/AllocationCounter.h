#pragma once

// Counts heap allocations and lock calls made by the calling thread between
// start and stop: a replacement of the global operator new, and of the POSIX
// mutex, read-write lock and condition-wait calls, in the test executable.
// (A spin lock made of atomics is not seen.)
namespace allocation_counter
{
void start();

// Stops counting; the allocations since start.
int stop();

// The lock calls between the last start and stop (or until now).
int locks();
} // namespace allocation_counter
