// ID3D10Buffer on a GL buffer object. A DYNAMIC buffer is a ring of slots, each the buffer's size,
// in one GL buffer that stays mapped (persistent and coherent): Map(WRITE_DISCARD) hands out the
// next slot the GPU is done with, so a map neither allocates nor waits, and the buffer's data is
// where its current slot is (GlName, GlOffset). Five slots cover a discard a frame with three
// frames in flight. The ring of a small buffer (constants, a few vertices: up to
// kGrowableSlotBytes) doubles while the GPU still reads every other slot, up to kMaxRingBytes, so
// thousands of discards a frame never wait; a bigger buffer's ring keeps its five slots, and a
// map that finds the next one in use waits for it. WRITE_NO_OVERWRITE
// maps the current slot again, so it keeps the contents as it should. STAGING buffers live in CPU
// memory only. A STREAM_OUTPUT buffer owns the GL transform feedback object that captures into
// it and remembers whether a capture finished, which is what DrawAuto draws.
#pragma once

#include <epoxy/gl.h>

#include <string>
#include <vector>

#include "platform/d3d10/device_child.h"

namespace d3d10 {

class Buffer final : public DeviceChild<ID3D10Buffer> {
public:
    // Three frames in flight, the one being drawn, and the slot the first discard of a frame leaves.
    static constexpr std::uint32_t kFirstRingSlots = 5;
    static constexpr std::uint32_t kGrowableSlotBytes = 64u << 10;
    static constexpr std::uint64_t kMaxRingBytes = 64u << 20;  // per buffer

    static HRESULT Create(Device& device, const D3D10_BUFFER_DESC& desc, const D3D10_SUBRESOURCE_DATA* initialData, Buffer** out);

    void GetType(D3D10_RESOURCE_DIMENSION* rType) override { *rType = D3D10_RESOURCE_DIMENSION_BUFFER; }
    HRESULT Map(D3D10_MAP MapType, UINT MapFlags, void** ppData) override;
    void Unmap() override;
    void GetDesc(D3D10_BUFFER_DESC* pDesc) override { *pDesc = m_desc; }

    GLuint GlName() const { return m_buffer; }
    // Which GL storage GlName() is, unique in the process: a name GL reuses after a deletion, or a
    // ring's new buffer when it grows, gets another number, so a binding remembered by it stays true.
    std::uint64_t Storage() const { return m_storage; }
    static std::uint64_t NewStorage();
    // Where the buffer's bytes start in GlName(): the current ring slot of a DYNAMIC buffer, else 0.
    GLintptr GlOffset() const { return static_cast<GLintptr>(m_slot) * m_slotSize; }
    const D3D10_BUFFER_DESC& Desc() const { return m_desc; }
    // CPU storage of STAGING buffers (empty otherwise).
    std::vector<std::uint8_t>& Staging() { return m_cpu; }
    bool IsStaging() const { return m_desc.Usage == D3D10_USAGE_STAGING; }
    // The transform feedback object of a STREAM_OUTPUT buffer (made at first use), 0 otherwise.
    GLuint Feedback();
    bool HasCapture() const { return m_hasCapture; }
    void SetHasCapture(bool captured) { m_hasCapture = captured; }
    // Slots in a DYNAMIC buffer's ring (0 for other usages).
    std::uint32_t RingSlots() const { return m_slots; }

private:
    Buffer(Device& device, const D3D10_BUFFER_DESC& desc) : DeviceChild(device), m_desc(desc) {}
    ~Buffer() override;
    void LabelGl(std::string_view label) override;
    // Makes the ring's GL buffer with `slots` slots, mapped, the first one current.
    void MakeRing(std::uint32_t slots);
    void DropRing();
    // Moves to a slot the GPU is done with: the next one, or the first of a ring twice the size.
    void Discard();
    bool CanGrow() const {
        return m_slotSize <= kGrowableSlotBytes && static_cast<std::uint64_t>(m_slots) * 2 * m_slotSize <= kMaxRingBytes;
    }
    // A ring that cannot grow fences every quarter turn (see Discard).
    bool AtQuarterTurn(std::uint32_t slot) const { return m_quarter != 0 && slot % m_quarter == 0; }

    D3D10_BUFFER_DESC m_desc;
    GLuint m_buffer = 0;
    std::uint64_t m_storage = 0;
    std::vector<std::uint8_t> m_cpu;  // staging storage
    GLuint m_feedback = 0;
    bool m_hasCapture = false;
    bool m_mapped = false;
    D3D10_MAP m_mapType = D3D10_MAP_READ;
    // A DYNAMIC buffer's ring.
    std::uint8_t* m_ring = nullptr;     // the mapping of the whole GL buffer
    std::uint32_t m_slotSize = 0;       // ByteWidth rounded up to the slot alignment
    std::uint32_t m_slots = 0;
    std::uint32_t m_slot = 0;           // the current slot
    std::uint32_t m_quarter = 0;        // a quarter of the slots when the ring cannot grow, else 0
    std::vector<std::uint64_t> m_slotEpochs;  // the epoch each slot was last written in; 0: never
    std::string m_label;                // for the GL buffer of a grown ring
};

}  // namespace d3d10
