#pragma once

#include "TuningTable.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

// Hands tuning tables from the message thread to the audio thread without
// locks or allocation on the audio side: three slots, one the writer fills,
// one the reader plays from, and one in between that they swap atomically.
// The reader always sees a whole table, the newest one published.
class TuningExchange
{
public:
    TuningExchange() noexcept = default;

    // Any thread but the audio thread; writers wait for each other.
    void publish (const TuningTable& table);

    // Audio thread only: the newest published table. The reference stays
    // valid until the next call.
    const TuningTable& acquire() noexcept;

private:
    static constexpr uint8_t freshBit = 4;
    static constexpr uint8_t indexMask = 3;

    std::array<TuningTable, 3> slots;
    std::atomic<uint8_t> middle { 1 };
    uint8_t writerSlot = 2;  // guarded by writerLock
    uint8_t readerSlot = 0;  // the audio thread's alone
    std::mutex writerLock;
};
