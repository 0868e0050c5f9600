// The fence timeline behind the rings of DYNAMIC buffers: the GPU's progress through the command
// stream, counted in epochs. Every space a ring hands out is stamped with the epoch it was written
// in; an epoch ends with a fence (at each present, at Flush, and where a ring that cannot grow any
// more needs one), and the space may be written again once that fence has signalled. A present's
// epoch ends on the swap chain's own frame fence, which the swap chain waits for anyway: one fence
// a frame, not two. Fences are polled without waiting and at most a fixed number are pending, so
// nothing here allocates.
#pragma once

#include <epoxy/gl.h>

#include <array>
#include <cstdint>

namespace d3d10 {

class BufferFences {
public:
    // The epoch commands are being recorded in now; 1 for a new device.
    std::uint64_t Current() const { return m_current; }
    // A ring slot was left in the current epoch: the end of the frame fences it.
    void NoteSlotLeft() { m_slotsLeft = true; }
    // At Flush: ends the epoch if a slot was left in it.
    void EndFrame() {
        if (m_slotsLeft) EndEpoch();
    }
    // At a present, after the swap chain fenced the frame: ends the epoch if a slot was left in it,
    // on `frameFence`, which stays the swap chain's to wait for and delete (FenceDone first).
    void EndFrameOn(GLsync frameFence);
    // The swap chain's wait for its frame fence returned (or the swap chain is going and has waited
    // for it): every epoch up to the one it ended is done, and the fence is about to be deleted.
    void FenceDone(GLsync frameFence);
    // Fences what was recorded so far and starts the next epoch. When kPending fences are already
    // waiting, the oldest is waited for first (a GPU that far behind stalls the CPU anyway).
    void EndEpoch();
    // Whether the GPU is done with everything recorded in `epoch`. Polls (flushing a fence the
    // first time it is asked about), never waits.
    bool Completed(std::uint64_t epoch) { return epoch <= m_completed || Poll(epoch); }
    // Waits until the GPU is done with `epoch`, ending the current one first if `epoch` is it.
    void WaitFor(std::uint64_t epoch);
    // Deletes the pending fences (the device is going away); every epoch counts as done.
    void Release();

    // The offset alignment of every ring slot: GL's for uniform-buffer ranges (at least 16), set
    // once the context exists.
    void SetSlotAlignment(std::uint32_t alignment) { m_alignment = alignment < 16 ? 16 : alignment; }
    std::uint32_t SlotAlignment() const { return m_alignment; }

private:
    static constexpr std::uint32_t kPending = 64;
    struct Pending {
        GLsync sync = nullptr;
        std::uint64_t epoch = 0;
        bool flushed = false;
        bool owned = true;  // false: a swap chain's frame fence
    };
    // Takes the oldest pending fence out as done.
    void RetireHead();
    bool Poll(std::uint64_t epoch);
    // Retires the oldest pending fence if it has signalled (or, with `wait`, once it has).
    bool RetireOldest(bool wait);

    std::array<Pending, kPending> m_pending{};
    std::uint32_t m_head = 0;   // oldest pending fence
    std::uint32_t m_count = 0;  // pending fences
    std::uint64_t m_current = 1;
    std::uint64_t m_completed = 0;  // every epoch up to this one is done
    std::uint32_t m_alignment = 256;
    bool m_slotsLeft = false;
};

}  // namespace d3d10
