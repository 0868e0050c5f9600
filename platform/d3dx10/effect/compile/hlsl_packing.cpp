// HLSL's packing: a member goes into the rest of the current 16-byte register when it fits there,
// else it starts the next one; arrays, matrices and structs start a register; an array element
// takes a register each (its stride is its size rounded up to 16) but the last one is not padded,
// nor is a matrix's last register, so a scalar may follow inside it; a struct's size is rounded up
// to whole registers. Matrices take a register per HLSL row when row_major, per column otherwise.
#include "platform/d3dx10/effect/compile/hlsl_packing.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <unordered_map>

#include <spirv_cross/spirv.hpp>

namespace d3dx10 {
namespace {

using spirv_cross::SPIRType;

// Bytes in one constant register, four 32-bit components. RoundUp's mask works only while this is
// a power of two.
constexpr std::uint32_t kRegister = 16;

// Adding 15 and clearing the low four bits gives the next multiple: 0 stays 0, 16 stays 16, 20
// becomes 32. The largest input that does not wrap is 0xFFFFFFF0, the value HlslMemberSize clamps
// to.
std::uint32_t RoundUp(std::uint32_t v) { return (v + kRegister - 1) & ~(kRegister - 1); }

// What one element of a member takes, in HLSL and in std140 terms.
struct Extent {
    std::uint32_t size = 0;         // HLSL bytes, last register unpadded
    std::uint32_t std140Size = 0;   // what std140 reserves
    std::uint32_t std140Align = 4;  // std140's base alignment
    // Set for arrays, matrices and structs, which may not share the register the previous member
    // ended in.
    bool startsRegister = false;
    bool std140 = true;  // nested members expressible too
};

// Walks a struct type depth first and writes the HLSL offsets and strides into the module as
// decorations while measuring it. Struct asks Member for each extent, Member asks Element, and
// Element goes back to Struct for a nested struct.
class Layout {
public:
    explicit Layout(spirv_cross::Compiler& g) : m_g(g) {}

    // Returns the struct's HLSL size (unrounded) and whether std140 can express its offsets.
    std::pair<std::uint32_t, bool> Struct(spirv_cross::TypeID id, const PackOffsets* packOffsets) {
        // A result reached with pack offsets depends on them, so it is neither taken from nor put
        // into the memo. Nested structs come with a null pointer and are laid out once, however
        // many members use them.
        if (packOffsets == nullptr) {
            if (auto it = m_done.find(id); it != m_done.end()) return it->second;
        }
        const SPIRType& type = m_g.get_type(id);
        std::uint32_t offset = 0, std140End = 0;
        bool std140 = true;
        for (std::uint32_t i = 0; i < type.member_types.size(); ++i) {
            const Extent e = Member(type, i);
            // A float after a float3 stays at 12, as 12 + 4 just fills the register; a float2
            // there would need 12 + 8 = 20 bytes and moves to 16.
            std::uint32_t at = e.startsRegister || offset % kRegister + e.size > kRegister ? RoundUp(offset) : offset;
            if (packOffsets != nullptr) {
                // An explicit offset replaces the computed one, and later members without their
                // own continue from its end.
                if (auto p = packOffsets->find(m_g.get_member_name(id, i)); p != packOffsets->end()) at = p->second;
            }
            // std140 can hold the member only if the offset is aligned for it and lies past what
            // std140 reserves for the one before. A float followed by a float3 fails the first
            // test: HLSL puts the float3 at 4, std140 wants a multiple of 16. One failing member
            // decides for the whole struct.
            std140 = std140 && e.std140 && at % e.std140Align == 0 && at >= std140End;
            m_g.set_member_decoration(id, i, spv::DecorationOffset, at);
            offset = at + e.size;
            std140End = at + e.std140Size;
        }
        const std::pair<std::uint32_t, bool> result{offset, std140};
        if (packOffsets == nullptr) m_done.emplace(id, result);
        return result;
    }

private:
    Extent Member(const SPIRType& parent, std::uint32_t index) {
        const spirv_cross::TypeID memberId = parent.member_types[index];
        const SPIRType& t = m_g.get_type(memberId);
        // The majority is decorated on the parent's member, not on the matrix type, so it has to
        // be looked up here and passed down.
        Extent e = Element(t, m_g.has_member_decoration(parent.self, index, spv::DecorationRowMajor));
        if (t.columns > 1) {
            m_g.set_member_decoration(parent.self, index, spv::DecorationMatrixStride, kRegister);
        }
        if (t.array.empty()) return e;
        // Each level's stride: the element's registers times the inner levels' lengths.
        std::uint32_t count = 1;
        const std::uint32_t elementStride = RoundUp(e.size);
        // A length that is not a literal (a specialization constant) counts as 1, since the stored
        // number is then an id and not a length. A runtime array has length 0, which makes the
        // count 0.
        for (std::size_t k = 0; k < t.array.size(); ++k) count *= t.array_size_literal[k] ? t.array[k] : 1;
        spirv_cross::TypeID level = memberId;
        // SPIRV-Cross lists the outermost length last, and parent_type peels off one level per
        // turn. For float a[3][2] the outer level gets stride 16 * 2 = 32 and the inner one 16.
        while (!m_g.get_type(level).array.empty()) {
            const SPIRType& lt = m_g.get_type(level);
            std::uint32_t inner = 1;
            for (std::size_t k = 0; k + 1 < lt.array.size(); ++k) inner *= lt.array_size_literal[k] ? lt.array[k] : 1;
            m_g.set_decoration(level, spv::DecorationArrayStride, elementStride * inner);
            level = lt.parent_type;
        }
        Extent a;
        // float a[4] takes 16 * 3 + 4 = 52 bytes, so a float after it lands at 52, inside the last
        // register. std140 reserves 64, so Struct then reports that block as not expressible. The
        // zero test keeps count - 1 from wrapping.
        a.size = count == 0 ? 0 : elementStride * (count - 1) + e.size;
        a.std140Size = elementStride * count;
        a.std140Align = kRegister;
        a.startsRegister = true;
        a.std140 = e.std140;
        return a;
    }

    // Measures one element and ignores array lengths, which Member applies afterwards. For an
    // array type SPIRV-Cross repeats the element's base type, vector size and columns, so t can be
    // read directly.
    Extent Element(const SPIRType& t, bool spirvRowMajor) {
        Extent e;
        const std::uint32_t scalar = t.width == 64 ? 8 : 4;
        if (t.basetype == SPIRType::Struct) {
            const auto [size, std140] = Struct(t.self, nullptr);
            // A nested struct is padded to whole registers in both layouts, so nothing can follow
            // inside its last register, unlike after an array or a matrix.
            e.size = e.std140Size = RoundUp(size);
            e.std140Align = kRegister;
            e.startsRegister = true;
            e.std140 = std140;
        } else if (t.columns > 1) {
            // glslang's SPIR-V columns are HLSL rows; SPIR-V RowMajor is HLSL's column_major.
            const std::uint32_t registers = spirvRowMajor ? t.vecsize : t.columns;
            const std::uint32_t perRegister = spirvRowMajor ? t.columns : t.vecsize;
            // An HLSL float4x3 arrives with 4 columns of 3. As row_major it takes 4 registers, 16
            // * 3 + 12 = 60 bytes; as column_major it takes 3 registers, 16 * 2 + 16 = 48 bytes.
            e.size = kRegister * (registers - 1) + scalar * perRegister;
            e.std140Size = kRegister * registers;
            e.std140Align = kRegister;
            e.startsRegister = true;
        } else {
            e.size = e.std140Size = scalar * t.vecsize;
            // std140 aligns a three-component vector like a four-component one though it takes
            // only three components, so a scalar can still follow a float3 at 12.
            e.std140Align = t.vecsize == 1 ? scalar : t.vecsize == 2 ? 2 * scalar : 4 * scalar;
        }
        return e;
    }

    spirv_cross::Compiler& m_g;
    // Struct type id to its unrounded size and std140 verdict, for structs laid out without pack
    // offsets.
    std::unordered_map<std::uint32_t, std::pair<std::uint32_t, bool>> m_done;
};

// Looks through nested structs; an array counts as its element type. One integer, bool or double
// member anywhere makes the answer false.
bool OnlyFloats(const spirv_cross::Compiler& g, const SPIRType& t) {
    if (t.basetype == SPIRType::Struct) {
        for (spirv_cross::TypeID m : t.member_types) {
            if (!OnlyFloats(g, g.get_type(m))) return false;
        }
        return true;
    }
    return t.basetype == SPIRType::Float;
}

bool IsIdentifier(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

// Scans the source text for the word and reads outward from each hit: back to the member's name,
// forward to the register. A hit that does not parse is skipped without an error. "float2 uvScale
// : packoffset(c3.z)" gives uvScale = 3 * 16 + 2 * 4 = 56. The key is the bare member name, so a
// repeated name keeps the last offset.
PackOffsets FindPackOffsets(std::string_view hlsl) {
    PackOffsets out;
    constexpr std::string_view kWord = "packoffset";
    for (std::size_t at = hlsl.find(kWord); at != std::string_view::npos; at = hlsl.find(kWord, at + 1)) {
        // Back over ':' and an array size to the member's name.
        std::size_t p = at;
        auto skipSpaceBack = [&] {
            while (p > 0 && std::isspace(static_cast<unsigned char>(hlsl[p - 1]))) --p;
        };
        skipSpaceBack();
        if (p == 0 || hlsl[p - 1] != ':') continue;
        --p;
        skipSpaceBack();
        // Runs once per dimension, so for "a[3][2]" it steps over both brackets before the name is
        // read.
        while (p > 0 && hlsl[p - 1] == ']') {
            const std::size_t open = hlsl.rfind('[', p - 1);
            if (open == std::string_view::npos) break;
            p = open;
            skipSpaceBack();
        }
        std::size_t nameEnd = p;
        while (p > 0 && IsIdentifier(hlsl[p - 1])) --p;
        if (p == nameEnd) continue;
        const std::string name(hlsl.substr(p, nameEnd - p));
        // Forward: ( c<register> [. component] )
        std::size_t q = at + kWord.size();
        auto skipSpace = [&] {
            while (q < hlsl.size() && std::isspace(static_cast<unsigned char>(hlsl[q]))) ++q;
        };
        skipSpace();
        if (q >= hlsl.size() || hlsl[q] != '(') continue;
        ++q;
        skipSpace();
        if (q >= hlsl.size() || (hlsl[q] != 'c' && hlsl[q] != 'C')) continue;
        ++q;
        std::uint32_t reg = 0;
        bool digits = false;
        // Reading digits only while reg is below 4096 keeps it at 40959 or less, so the byte
        // offset computed below cannot overflow.
        while (q < hlsl.size() && std::isdigit(static_cast<unsigned char>(hlsl[q])) && reg < 4096) {
            reg = reg * 10 + static_cast<std::uint32_t>(hlsl[q++] - '0');
            digits = true;
        }
        if (!digits) continue;
        skipSpace();
        std::uint32_t component = 0;
        if (q < hlsl.size() && hlsl[q] == '.') {
            ++q;
            skipSpace();
            const std::string_view xyzw = "xyzw", rgba = "rgba";
            if (q >= hlsl.size()) continue;
            // The position in either spelling is the component: x and r give 0, w and a give 3.
            // Only the first letter is read, as it alone fixes the start.
            std::size_t c = xyzw.find(hlsl[q]);
            if (c == std::string_view::npos) c = rgba.find(hlsl[q]);
            if (c == std::string_view::npos) continue;
            component = static_cast<std::uint32_t>(c);
        }
        out[name] = reg * kRegister + component * 4;
    }
    return out;
}

// Lays out each uniform buffer and sorts it by what GLSL can express. Buffers that std140 can hold
// only have their decorations set; the rest are listed in registerArrays, and those with anything
// but floats in mixedScalars too.
HlslPacking PackAsHlsl(spirv_cross::Compiler& g, const spirv_cross::ShaderResources& resources,
                       const PackOffsets& packOffsets) {
    HlslPacking packing;
    // One Layout serves the whole call, so a struct nested in several buffers is measured once.
    Layout layout(g);
    for (const spirv_cross::Resource& ub : resources.uniform_buffers) {
        // Called for its decorations as much as for the verdict: the offsets are written even when
        // the buffer can stay a std140 block.
        const auto [size, std140] = layout.Struct(ub.base_type_id, &packOffsets);
        (void)size;
        if (std140) continue;
        packing.registerArrays.push_back(ub.id);
        const SPIRType& type = g.get_type(ub.base_type_id);
        if (OnlyFloats(g, type)) continue;
        packing.mixedScalars.push_back(ub.id);
        // Holds the base type of each top-level member by position, floats and structs included,
        // under the name of the buffer's type.
        std::vector<SPIRType::BaseType>& types = packing.integerMembers[g.get_name(ub.base_type_id)];
        for (spirv_cross::TypeID m : type.member_types) types.push_back(g.get_type(m).basetype);
    }
    return packing;
}

// Gives a member's unpadded HLSL size by reading the offsets stored in the module, so it matches
// PackAsHlsl's layout only once that has run.
std::uint32_t HlslMemberSize(const spirv_cross::Compiler& g, const SPIRType& structType, std::uint32_t index) {
    const SPIRType& t = g.get_type(structType.member_types[index]);
    const std::uint32_t scalar = t.width == 64 ? 8 : 4;
    std::uint32_t element = 0;
    if (t.basetype == SPIRType::Struct) {
        std::uint32_t end = 0;
        for (std::uint32_t i = 0; i < t.member_types.size(); ++i) {
            // The furthest member end is the struct's size; taking the maximum does not rely on
            // offsets rising in declaration order.
            end = std::max(end, g.type_struct_member_offset(t, i) + HlslMemberSize(g, t, i));
        }
        element = RoundUp(end);
    } else if (t.columns > 1) {
        const bool spirvRowMajor = g.has_member_decoration(structType.self, index, spv::DecorationRowMajor);
        const std::uint32_t registers = spirvRowMajor ? t.vecsize : t.columns;
        const std::uint32_t perRegister = spirvRowMajor ? t.columns : t.vecsize;
        element = kRegister * (registers - 1) + scalar * perRegister;
    } else {
        element = scalar * t.vecsize;
    }
    if (t.array.empty()) return element;
    std::uint64_t count = 1;
    for (std::size_t k = 0; k < t.array.size(); ++k) count *= t.array_size_literal[k] ? t.array[k] : 1;
    if (count == 0) return 0;
    // Worked out in 64 bits because a large array can exceed 32. The clamp is a multiple of 16, so
    // a caller that passes it to RoundUp gets it back unchanged.
    const std::uint64_t bytes = std::uint64_t{RoundUp(element)} * (count - 1) + element;
    return bytes > 0xFFFFFFF0u ? 0xFFFFFFF0u : static_cast<std::uint32_t>(bytes);
}

namespace {

// A SPIR-V module as instructions over its words.
struct Module {
    // Held by reference and edited in place. Word positions in defs and pointers from Def stay
    // good only while the vector is not resized, so insertions are collected and made at the end.
    std::vector<std::uint32_t>& words;
    std::unordered_map<std::uint32_t, std::size_t> defs;  // result id -> word index of its instruction

    // The first word of a SPIR-V instruction has the opcode in its low half and the length in
    // words, itself included, in its high half.
    static std::uint16_t Op(std::uint32_t w) { return static_cast<std::uint16_t>(w & 0xFFFFu); }
    static std::uint16_t Count(std::uint32_t w) { return static_cast<std::uint16_t>(w >> 16); }

    const std::uint32_t* Def(std::uint32_t id) const {
        auto it = defs.find(id);
        return it == defs.end() ? nullptr : &words[it->second];
    }
};

// Tells which non-type instructions are indexed by result id. These carry a result type in word 1
// and the id in word 2, while type declarations have their id in word 1.
bool HasResultType(std::uint16_t op) {
    switch (op) {
        case spv::OpConstant: case spv::OpVariable: case spv::OpAccessChain: case spv::OpInBoundsAccessChain:
        case spv::OpLoad: case spv::OpConstantComposite: case spv::OpSpecConstant:
            return true;
        default: return false;
    }
}

}  // namespace

// Retypes the block's integers as floats of the same shape and turns each loaded value back with a
// bitcast. "OpLoad uint r" becomes "OpLoad float new" plus "OpBitcast uint r new", so code using r
// needs no change. After a false return the words may be partly rewritten and must not be used.
bool ReadIntegersThroughFloats(std::vector<std::uint32_t>& words, std::uint32_t variable, std::string& error) {
    // A SPIR-V header is five words long; instructions start at index 5.
    if (words.size() < 5) {
        error = "empty module";
        return false;
    }
    Module m{words, {}};
    std::size_t firstFunction = words.size();
    std::uint32_t floatId = 0;
    std::unordered_map<std::uint32_t, std::uint32_t> floatVectors;  // component count -> id
    for (std::size_t i = 5; i < words.size();) {
        const std::uint16_t op = Module::Op(words[i]), n = Module::Count(words[i]);
        // A zero length would never advance and a long one would read past the end. The later
        // walks over the code rely on this check and do not repeat it.
        if (n == 0 || i + n > words.size()) {
            error = "malformed module";
            return false;
        }
        if (op == spv::OpFunction && firstFunction == words.size()) firstFunction = i;
        if (op >= spv::OpTypeVoid && op <= spv::OpTypeForwardPointer && n >= 2) m.defs[words[i + 1]] = i;
        else if (HasResultType(op) && n >= 3) m.defs[words[i + 2]] = i;
        i += n;
    }

    auto def = [&](std::uint32_t id) { return m.Def(id); };
    // True for an integer or a vector of them, the shapes one bitcast can restore. Arrays and
    // structs are left to holdsIntegers.
    auto isIntLike = [&](std::uint32_t id) {
        const std::uint32_t* d = def(id);
        if (d == nullptr) return false;
        if (Module::Op(d[0]) == spv::OpTypeVector) d = def(d[2]);
        return d != nullptr && Module::Op(d[0]) == spv::OpTypeInt;
    };

    // The block's structs (nested ones too) and, before anything is rewritten, their member types.
    const std::uint32_t* var = def(variable);
    if (var == nullptr || Module::Op(var[0]) != spv::OpVariable) {
        error = "no such block";
        return false;
    }
    const std::uint32_t* pointer = def(var[1]);
    if (pointer == nullptr || Module::Op(pointer[0]) != spv::OpTypePointer) {
        error = "the block has no pointer type";
        return false;
    }
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> structs;
    std::vector<std::uint32_t> pending{pointer[3]};
    // Ends up as the position of the earliest of these structs. SPIR-V wants a type declared
    // before its use, so new types go in front of that one.
    std::size_t insertAt = words.size();
    while (!pending.empty()) {
        const std::uint32_t id = pending.back();
        pending.pop_back();
        const std::uint32_t* d = def(id);
        if (d == nullptr) continue;
        const std::uint16_t op = Module::Op(d[0]);
        if (op == spv::OpTypeArray) pending.push_back(d[2]);
        if (op != spv::OpTypeStruct || structs.count(id)) continue;
        insertAt = std::min(insertAt, m.defs[id]);
        std::vector<std::uint32_t>& members = structs[id];
        // A copy, because the words are overwritten below while the code walk still needs the
        // original member types.
        members.assign(d + 2, d + Module::Count(d[0]));
        for (std::uint32_t mt : members) pending.push_back(mt);
    }
    // Existing float types declared before the first struct serve; others are added there.
    for (const auto& [id, at] : m.defs) {
        if (at >= insertAt) continue;
        const std::uint32_t* d = &words[at];
        if (Module::Op(d[0]) == spv::OpTypeFloat && d[2] == 32) floatId = id;
    }
    for (const auto& [id, at] : m.defs) {
        if (at >= insertAt) continue;
        const std::uint32_t* d = &words[at];
        if (Module::Op(d[0]) == spv::OpTypeVector && floatId != 0 && d[2] == floatId) floatVectors[d[3]] = id;
    }

    // Header word 3 is one more than the highest id in use, so bound++ both hands out a fresh id
    // and keeps the header right.
    std::uint32_t& bound = words[3];
    std::vector<std::uint32_t> added;  // type declarations inserted at insertAt
    auto emit = [&](std::initializer_list<std::uint32_t> operands, spv::Op op) {
        added.push_back(static_cast<std::uint32_t>(operands.size() + 1) << 16 | op);
        added.insert(added.end(), operands);
    };
    if (floatId == 0) {
        floatId = bound++;
        emit({floatId, 32}, spv::OpTypeFloat);
    }
    std::unordered_map<std::uint32_t, std::uint32_t> mapped;  // integer type -> its float twin
    // Returns the id itself when there is nothing to change. Structs come back unchanged too, as
    // they are rewritten in place.
    std::function<std::uint32_t(std::uint32_t)> floatTwin = [&](std::uint32_t id) -> std::uint32_t {
        if (auto it = mapped.find(id); it != mapped.end()) return it->second;
        const std::uint32_t* d = def(id);
        std::uint32_t twin = id;
        if (d != nullptr && Module::Op(d[0]) == spv::OpTypeInt) {
            twin = floatId;
        } else if (d != nullptr && Module::Op(d[0]) == spv::OpTypeVector && isIntLike(id)) {
            const std::uint32_t n = d[3];
            if (!floatVectors.count(n)) {
                floatVectors[n] = bound++;
                emit({floatVectors[n], floatId, n}, spv::OpTypeVector);
            }
            twin = floatVectors[n];
        } else if (d != nullptr && Module::Op(d[0]) == spv::OpTypeArray) {
            const std::uint32_t element = d[2], length = d[3];
            // The element's twin is made first, so its declaration comes before the array that
            // names it.
            const std::uint32_t e = floatTwin(element);
            if (e != element) {
                twin = bound++;
                emit({twin, e, length}, spv::OpTypeArray);
            }
        }
        mapped[id] = twin;
        return twin;
    };
    // Each struct keeps its id, so its name, its member offsets and the types that refer to it
    // still apply. Only the member type words change.
    for (auto& [id, members] : structs) {
        std::uint32_t* d = &words[m.defs[id]];
        for (std::size_t k = 0; k < members.size(); ++k) d[2 + k] = floatTwin(members[k]);
    }
    std::unordered_map<std::uint32_t, std::uint32_t> uniformPointers;  // pointee -> pointer type
    auto pointerTo = [&](std::uint32_t pointee) {
        if (!uniformPointers.count(pointee)) {
            uniformPointers[pointee] = bound++;
            emit({uniformPointers[pointee], spv::StorageClassUniform, pointee}, spv::OpTypePointer);
        }
        return uniformPointers[pointee];
    };
    // Consults the saved member lists before the words, which by now show floats in the structs.
    std::function<bool(std::uint32_t)> holdsIntegers = [&](std::uint32_t id) {
        if (isIntLike(id)) return true;
        if (auto s = structs.find(id); s != structs.end()) {
            return std::any_of(s->second.begin(), s->second.end(), [&](std::uint32_t m) { return holdsIntegers(m); });
        }
        const std::uint32_t* d = def(id);
        return d != nullptr && Module::Op(d[0]) == spv::OpTypeArray && holdsIntegers(d[2]);
    };
    // Only the block may use these structs: a function's copy of one would change type with it.
    for (const auto& [id, at] : m.defs) {
        const std::uint32_t* d = &words[at];
        if (Module::Op(d[0]) == spv::OpTypePointer && d[2] != spv::StorageClassUniform && structs.count(d[3])) {
            error = "a struct of the constant buffer is also used outside it";
            return false;
        }
    }

    // Walk the code: access chains from the block keep their original pointee type here.
    std::unordered_map<std::uint32_t, std::uint32_t> chains{{variable, pointer[3]}};
    std::vector<std::pair<std::size_t, std::vector<std::uint32_t>>> after;  // word index -> words to insert after
    auto constantValue = [&](std::uint32_t id, std::uint32_t& value) {
        const std::uint32_t* d = def(id);
        if (d == nullptr || Module::Op(d[0]) != spv::OpConstant) return false;
        value = d[3];
        return true;
    };
    for (std::size_t i = firstFunction; i < words.size(); i += Module::Count(words[i])) {
        std::uint32_t* w = &words[i];
        const std::uint16_t op = Module::Op(w[0]), n = Module::Count(w[0]);
        if ((op == spv::OpAccessChain || op == spv::OpInBoundsAccessChain) && n >= 4 && chains.count(w[3])) {
            std::uint32_t t = chains[w[3]];
            for (std::uint16_t k = 4; k < n; ++k) {
                const std::uint32_t* d = def(t);
                if (d == nullptr) break;
                const std::uint16_t top = Module::Op(d[0]);
                if (top == spv::OpTypeStruct) {
                    std::uint32_t index = 0;
                    // A struct member can be followed only through a known constant index; array,
                    // vector and matrix indices may vary, since their elements share one type.
                    if (!constantValue(w[k], index) || !structs.count(t) || index >= structs[t].size()) {
                        error = "unexpected access to the constant buffer";
                        return false;
                    }
                    t = structs[t][index];
                } else {
                    t = d[2];  // array element, vector component or matrix column
                }
            }
            chains[w[2]] = t;
            // The chain must point to the type now stored there. A chain ending on a float or a
            // struct keeps its pointer type.
            if (floatTwin(t) != t) w[1] = pointerTo(floatTwin(t));
        } else if (op == spv::OpLoad && n >= 4 && chains.count(w[3])) {
            const std::uint32_t t = chains[w[3]];
            if (isIntLike(t)) {
                const std::uint32_t loaded = bound++;
                const std::uint32_t result = w[2];
                w[1] = floatTwin(t);
                w[2] = loaded;
                // The bitcast takes over the old result id and goes right after the load. It is
                // queued, as inserting it now would shift the positions in defs. The forward walk
                // leaves the queue in ascending order, which the copy loop below depends on.
                after.push_back({i + n, {4u << 16 | spv::OpBitcast, t, result, loaded}});
            } else if (holdsIntegers(t)) {
                error = "a whole struct or array holding integers is read from the constant buffer";
                return false;
            }
        }
    }

    std::vector<std::uint32_t> out;
    out.reserve(words.size() + added.size() + 4 * after.size());
    std::size_t next = 0;
    // Copies the words once, putting insertions before the word at their position. Running to
    // words.size() inclusive also serves a position at the very end.
    for (std::size_t i = 0; i <= words.size(); ++i) {
        if (i == insertAt) out.insert(out.end(), added.begin(), added.end());
        while (next < after.size() && after[next].first == i) {
            out.insert(out.end(), after[next].second.begin(), after[next].second.end());
            ++next;
        }
        if (i < words.size()) out.push_back(words[i]);
    }
    words = std::move(out);
    return true;
}

// Turns "uniform vec4 Name[4];" into "layout(binding = 0, std140) uniform Name_registers { vec4
// Name[4]; };" for binding 0. The block has no instance name, so its member stays in global scope
// and existing uses of Name[i] still compile. Stride 16 for a vec4 array in std140 matches the
// registers.
bool DeclareRegisterArraysAsBlocks(const spirv_cross::CompilerGLSL& g, const HlslPacking& packing, std::string& glsl,
                                   std::string& error) {
    for (spirv_cross::VariableID id : packing.registerArrays) {
        const std::string name = g.get_name(g.get_type_from_variable(id).self);
        const std::uint32_t binding = g.get_decoration(id, spv::DecorationBinding);
        // The closing bracket in the search text keeps a name from matching a longer one that
        // starts with it; the loop below also insists on the start of a line.
        const std::string declaration = "uniform vec4 " + name + "[";
        std::size_t at = glsl.find(declaration);
        while (at != std::string::npos && at > 0 && glsl[at - 1] != '\n') at = glsl.find(declaration, at + 1);
        const std::size_t end = at == std::string::npos ? at : glsl.find(';', at);
        if (end == std::string::npos) {
            error = "constant buffer '" + name + "' was not written as registers";
            return false;
        }
        // Skips the eight characters of "uniform " and stops before the semicolon, which the
        // replacement adds back inside the block.
        const std::string array = glsl.substr(at + 8, end - at - 8);  // "vec4 name[N]"
        glsl.replace(at, end + 1 - at,
                     "layout(binding = " + std::to_string(binding) + ", std140) uniform " + name + "_registers { " + array +
                         "; };");
    }
    return true;
}

}  // namespace d3dx10
