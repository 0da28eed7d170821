/*
 * Triple buffer of tuning tables. publish fills the writer's slot and swaps it into the middle,
 * flagged fresh. acquire swaps the middle in only while it is flagged.
 */
#include "TuningExchange.h"

void TuningExchange::publish (const TuningTable& table)
{
    const std::lock_guard<std::mutex> lock (writerLock);
    slots[writerSlot] = table;
    // Release: the table's contents are visible before the slot is.
    const auto previous = middle.exchange ((uint8_t) (writerSlot | freshBit), std::memory_order_acq_rel);
    // The slot handed back becomes the next one written.
    writerSlot = (uint8_t) (previous & indexMask);
}

const TuningTable& TuningExchange::acquire() noexcept
{
    if ((middle.load (std::memory_order_relaxed) & freshBit) != 0)
    {
        const auto previous = middle.exchange (readerSlot, std::memory_order_acq_rel);
        readerSlot = (uint8_t) (previous & indexMask);
    }

    return slots[readerSlot];
}
