#pragma once

// Counts heap allocations made by the calling thread between start and stop,
// through a replacement of the global operator new in the test executable.
namespace allocation_counter
{
void start();
int stop();
} // namespace allocation_counter
