// Effect variables: typed writes into the CPU-side constant-buffer copies at the offsets the
// compiler chose, element views of arrays, shader-resource slots, types, and annotations (values of
// their own, read-only). Every write marks its buffer for the next Apply; nothing here touches the
// device. Left out: string variables (string annotations are kept) and state-object values.
#include "platform/d3dx10/effect/runtime/effect.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <limits>

namespace d3dx10 {
namespace {

// Direct3D's conversion rules: NaN becomes 0 and values beyond the range clamp to its ends
// (a plain cast of an out-of-range value is undefined behaviour in C++).
std::int32_t ToInt32(double value) {
    // NaN has to be caught first: every comparison with it is false, so it would slip past both
    // clamps and reach the cast.
    if (std::isnan(value)) return 0;
    if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
    if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
    // The cast drops the fraction toward zero, so 2.9 gives 2 and -2.9 gives -2.
    return static_cast<std::int32_t>(value);
}

std::uint32_t ToUint32(double value) {
    // Negative input ends at 0 and does not wrap, so -1 stored into a uint variable becomes 0 and
    // not 4294967295.
    if (std::isnan(value) || value <= 0) return 0;
    if (value >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(value);
}

// Beyond float's range a value becomes an infinity of its sign, as a float conversion rounds.
float ToFloat(double value) {
    // NaN fails both comparisons below and passes through the cast as NaN, unlike in the integer
    // conversions.
    constexpr double kMax = std::numeric_limits<float>::max();
    if (value > kMax) return std::numeric_limits<float>::infinity();
    if (value < -kMax) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

}  // namespace

// Failed lookups and casts return this one shared object instead of null, so a caller can chain
// calls without testing each pointer. Since everyone shares it, nothing may store state in it.
EffectVariable& EffectVariable::Invalid() {
    static EffectVariable invalid;
    return invalid;
}

// Builds the variable and, for an array, one child view per element. The children hold the same
// buffer pointer, so a write through an element is seen through the array and the reverse. The
// buffer is not owned here and must outlive the variable.
std::unique_ptr<EffectVariable> EffectVariable::Numeric(std::string name, std::string semantic,
                                                        EffectConstantBuffer* cbuffer, const UniformMember& member) {
    auto v = std::make_unique<EffectVariable>();
    v->m_kind = Kind::Numeric;
    v->m_name = std::move(name);
    v->m_semantic = std::move(semantic);
    v->m_cbuffer = cbuffer;
    v->m_member = member;
    v->m_type = EffectType::Numeric(member);
    for (UINT e = 0; e < member.elements; ++e) {
        UniformMember m = member;
        // With no elements of its own the child ends the recursion after one level.
        m.elements = 0;
        m.offset = member.offset + e * member.arrayStride;
        const std::uint32_t start = e * member.arrayStride;
        // The last element may be shorter than the stride. A float array of 3 with stride 16 and
        // size 36 gives element sizes 16, 16 and 4. The start < size test keeps the unsigned
        // subtraction from wrapping.
        m.size = start < member.size ? std::min(member.arrayStride, member.size - start) : 0;
        // The element's place is already in its offset, so Position must not add a stride again.
        m.arrayStride = 0;
        v->m_elements.push_back(Numeric(v->m_name + "[" + std::to_string(e) + "]", {}, cbuffer, m));
    }
    return v;
}

// Keeps only the pointer to the slot. The slot belongs to the caller and must stay at its address
// while the variable lives, because SetResource and GetResource go straight through it.
std::unique_ptr<EffectVariable> EffectVariable::ShaderResource(std::string name, std::string typeName,
                                                               D3D10_SHADER_VARIABLE_TYPE type,
                                                               com::Ptr<ID3D10ShaderResourceView>* slot) {
    auto v = std::make_unique<EffectVariable>();
    v->m_kind = Kind::ShaderResource;
    v->m_name = std::move(name);
    v->m_resource = slot;
    v->m_type = EffectType::Object(std::move(typeName), type);
    return v;
}

// Carries a name and a type but no value: no buffer or slot is attached, so the string, matrix and
// resource casts all give the invalid variable.
std::unique_ptr<EffectVariable> EffectVariable::Object(std::string name, std::string typeName, D3D10_SHADER_VARIABLE_TYPE type) {
    auto v = std::make_unique<EffectVariable>();
    v->m_kind = Kind::Object;
    v->m_name = std::move(name);
    v->m_type = EffectType::Object(std::move(typeName), type);
    return v;
}

// An annotation has no place in the effect's buffers, so a numeric one gets a small buffer of its
// own and then works through the same Position, Put and Get as other variables.
std::unique_ptr<EffectVariable> EffectVariable::Annotation(const fx::Annotation& a) {
    auto v = std::make_unique<EffectVariable>();
    v->m_name = a.name;
    v->m_annotation = true;
    if (a.type == fx::AnnotationType::String) {
        v->m_kind = Kind::String;
        v->m_text = a.text;
        v->m_type = EffectType::Object("string", D3D10_SVT_STRING);
        return v;
    }
    v->m_kind = Kind::Numeric;
    UniformMember& m = v->m_member;
    m.name = a.name;
    m.cols = a.columns;
    m.size = 4 * a.columns;
    // A type that is not int, uint or bool is treated as float here; strings have already returned
    // above.
    m.type = a.type == fx::AnnotationType::Int    ? ScalarType::Int
             : a.type == fx::AnnotationType::Uint ? ScalarType::Uint
             : a.type == fx::AnnotationType::Bool ? ScalarType::Bool
                                                  : ScalarType::Float;
    v->m_ownStorage = std::make_unique<EffectConstantBuffer>();
    // Sixteen bytes hold four 4-byte components. Position checks against this size, so a component
    // beyond the fourth would be dropped and not written past the end.
    v->m_ownStorage->data.assign(16, 0);
    v->m_cbuffer = v->m_ownStorage.get();
    v->m_type = EffectType::Numeric(m);
    // Put needs m_member and m_cbuffer, so both are set before this loop. If there are fewer
    // values than columns, the remaining components keep the zeros assigned above.
    for (UINT c = 0; c < m.cols && c < a.values.size(); ++c) v->Put(0, 0, c, a.values[c]);
    return v;
}

// Keeps the order of the source list, which is what gives AnnotationByIndex its index.
EffectAnnotations MakeAnnotations(const std::vector<fx::Annotation>& annotations) {
    EffectAnnotations list;
    for (const fx::Annotation& a : annotations) list.push_back(EffectVariable::Annotation(a));
    return list;
}

// The index is unsigned, so the one comparison also catches a -1 passed by a caller.
ID3D10EffectVariable* AnnotationByIndex(const EffectAnnotations& annotations, UINT Index) {
    if (Index < annotations.size()) return annotations[Index]->Base();
    return EffectVariable::Invalid().Base();
}

// The match is exact, and the first of two equal names wins. A null name gets the same answer as
// an unknown one.
ID3D10EffectVariable* AnnotationByName(const EffectAnnotations& annotations, LPCSTR Name) {
    if (Name != nullptr) {
        for (const auto& a : annotations) {
            if (a->Name() == Name) return a->Base();
        }
    }
    return EffectVariable::Invalid().Base();
}

// ---------------------------------------------------------------------------------------------
// Types

EffectType& EffectType::Invalid() {
    static EffectType invalid;
    return invalid;
}

EffectType EffectType::Numeric(const UniformMember& m) {
    EffectType t;
    t.m_valid = true;
    // Both tables are indexed by the numeric value of ScalarType, so they must follow the order of
    // that enum and have an entry for each enumerator.
    static constexpr const char* kBase[] = {"float", "int", "uint", "bool", "void"};
    static constexpr D3D10_SHADER_VARIABLE_TYPE kType[] = {D3D10_SVT_FLOAT, D3D10_SVT_INT, D3D10_SVT_UINT, D3D10_SVT_BOOL,
                                                           D3D10_SVT_VOID};
    const auto base = static_cast<std::size_t>(m.type);
    t.m_name = kBase[base];
    // The name follows HLSL spelling: a 4 by 3 float matrix becomes "float4x3", three columns
    // without a matrix "float3", and a single column plain "float".
    if (m.matrix) {
        t.m_name += std::to_string(m.rows) + "x" + std::to_string(m.cols);
    } else if (m.cols > 1) {
        t.m_name += std::to_string(m.cols);
    }
    D3D10_EFFECT_TYPE_DESC& d = t.m_desc;
    d.Class = m.matrix ? (m.rowMajor ? D3D10_SVC_MATRIX_ROWS : D3D10_SVC_MATRIX_COLUMNS)
              : m.cols > 1 ? D3D10_SVC_VECTOR
                           : D3D10_SVC_SCALAR;
    d.Type = kType[base];
    d.Elements = m.elements;
    d.Rows = m.rows;
    d.Columns = m.cols;
    d.PackedSize = m.size;
    // The size without any padding, with a non-array counted as one element. An array of two
    // float3 gives 2 * 1 * 3 * 4 = 24, whatever its stride in the buffer.
    d.UnpackedSize = (m.elements == 0 ? 1 : m.elements) * m.rows * m.cols * 4;
    // A non-array has no stride, so its size is rounded up to whole 16-byte registers: 12 gives
    // 16, 64 stays 64.
    d.Stride = m.elements != 0 ? m.arrayStride : (m.size + 15) / 16 * 16;
    return t;
}

EffectType EffectType::Object(std::string typeName, D3D10_SHADER_VARIABLE_TYPE type) {
    EffectType t;
    t.m_valid = true;
    t.m_name = std::move(typeName);
    t.m_desc.Class = D3D10_SVC_OBJECT;
    t.m_desc.Type = type;
    return t;
}

HRESULT EffectType::GetDesc(D3D10_EFFECT_TYPE_DESC* pDesc) {
    if (!m_valid) return E_FAIL;
    if (pDesc == nullptr) return E_INVALIDARG;
    *pDesc = m_desc;
    // The name pointer is filled in per call and not kept in m_desc, because types are returned by
    // value and a stored pointer could refer to the string of an earlier object. It stays good
    // only while this type lives.
    pDesc->TypeName = m_name.c_str();
    return S_OK;
}

// Turns element, row and column into a byte position in the buffer, or -1 if the component lies
// outside. Put, Get and the matrix writes depend on it for both layout and bounds.
long EffectVariable::Position(UINT e, UINT row, UINT col) const {
    const UniformMember& m = m_member;
    std::size_t pos = m.offset + static_cast<std::size_t>(e) * m.arrayStride;
    if (m.matrix) {
        // With a matrix stride of 16, row 1 column 2 lies at 16 + 8 = 24 in a row-major matrix and
        // at 32 + 4 = 36 in a column-major one. Callers therefore pass logical rows and columns
        // and never transpose themselves.
        pos += m.rowMajor ? row * m.matrixStride + col * 4 : col * m.matrixStride + row * 4;
    } else {
        pos += col * 4;
    }
    // The second test protects the neighbours: column 3 of a 12-byte float3 would end at 16,
    // inside the buffer but perhaps in the next packed variable.
    if (pos + 4 > m_cbuffer->data.size() || pos + 4 > m.offset + static_cast<std::size_t>(m.size)) return -1;
    return static_cast<long>(pos);
}

// The common path for typed writes. A double holds every 32-bit integer and every float exactly,
// so one parameter type serves all setters, and the only loss is in the conversion to the declared
// type. A position outside the member is skipped silently and leaves the buffer unmarked.
void EffectVariable::Put(UINT e, UINT row, UINT col, double value) {
    const long pos = Position(e, row, col);
    if (pos < 0) return;
    std::uint8_t* p = m_cbuffer->data.data() + pos;
    switch (m_member.type) {
        case ScalarType::Int: {
            const std::int32_t i = ToInt32(value);
            std::memcpy(p, &i, 4);
            break;
        }
        case ScalarType::Uint:
        case ScalarType::Bool: {
            // Any nonzero value is stored as 1, so the shader sees one form of true.
            const std::uint32_t u = m_member.type == ScalarType::Bool
                                        ? (value != 0 ? 1u : 0u)
                                        : ToUint32(value);
            std::memcpy(p, &u, 4);
            break;
        }
        default: {
            const float f = ToFloat(value);
            std::memcpy(p, &f, 4);
            break;
        }
    }
    m_cbuffer->dirty = true;
}

// Reads back by the declared type, with 0 for a position outside the member. A bool is returned as
// its stored integer, which can be something other than 1 after SetRawValue.
double EffectVariable::Get(UINT e, UINT row, UINT col) const {
    const long pos = Position(e, row, col);
    if (pos < 0) return 0;
    const std::uint8_t* p = m_cbuffer->data.data() + pos;
    switch (m_member.type) {
        case ScalarType::Int: {
            std::int32_t i;
            std::memcpy(&i, p, 4);
            return i;
        }
        case ScalarType::Uint:
        case ScalarType::Bool: {
            std::uint32_t u;
            std::memcpy(&u, p, 4);
            return u;
        }
        default: {
            float f;
            std::memcpy(&f, p, 4);
            return f;
        }
    }
}

// Spreads a flat list, row by row, over the elements. For an array of 2x3 matrices, value 10 has 6
// per element, so it goes to element 1 with remainder 4, which is row 1, column 1. Surplus values
// are ignored and components without a value keep what they had.
void EffectVariable::SetInitialValue(const std::vector<double>& values) {
    if (!Stored() || m_member.type == ScalarType::Other) return;
    const std::size_t perElement = static_cast<std::size_t>(m_member.rows) * m_member.cols;
    // If rows or columns are zero, perElement is 0 and the loop never starts, so the divisions in
    // the body are not reached.
    for (std::size_t k = 0; k < values.size() && k < perElement * Count(); ++k) {
        const std::size_t rem = k % perElement;
        Put(static_cast<UINT>(k / perElement), static_cast<UINT>(rem / m_member.cols),
            static_cast<UINT>(rem % m_member.cols), values[k]);
    }
}

BOOL EffectVariable::IsValid() { return m_kind != Kind::Invalid; }

HRESULT EffectVariable::GetDesc(D3D10_EFFECT_VARIABLE_DESC* pDesc) {
    if (m_kind == Kind::Invalid) return E_FAIL;
    if (pDesc == nullptr) return E_INVALIDARG;
    *pDesc = {};
    pDesc->Name = m_name.c_str();
    pDesc->Semantic = m_semantic.empty() ? nullptr : m_semantic.c_str();
    pDesc->Flags = m_annotation ? D3D10_EFFECT_VARIABLE_ANNOTATION : 0;
    pDesc->Annotations = static_cast<UINT>(m_annotations.size());
    // An annotation reports 0 because its offset refers to its private buffer and not to one of
    // the effect's.
    pDesc->BufferOffset = m_kind == Kind::Numeric && !m_annotation ? m_member.offset : 0;
    return S_OK;
}

// Only Numeric fills m_elements, and only for arrays, so index 0 of a plain variable also yields
// the invalid one. Elements are owned by their parent and live as long as it does.
ID3D10EffectVariable* EffectVariable::GetElement(UINT Index) {
    if (Index < m_elements.size()) return m_elements[Index]->Base();
    return Invalid().Base();
}

// Scalars and vectors pass the same test here and in AsVector, so either interface can be had for
// both. The cast returns this same object, so no new lifetime has to be managed.
ID3D10EffectScalarVariable* EffectVariable::AsScalar() {
    if (ScalarOrVector()) return this;
    return &Invalid();
}

ID3D10EffectVectorVariable* EffectVariable::AsVector() {
    if (ScalarOrVector()) return this;
    return &Invalid();
}

ID3D10EffectStringVariable* EffectVariable::AsString() {
    if (m_kind == Kind::String) return this;
    return &Invalid();
}

ID3D10EffectMatrixVariable* EffectVariable::AsMatrix() {
    if (m_kind == Kind::Numeric && m_member.matrix) return this;
    return &Invalid();
}

ID3D10EffectShaderResourceVariable* EffectVariable::AsShaderResource() {
    if (m_kind == Kind::ShaderResource) return this;
    return &Invalid();
}

HRESULT EffectVariable::SetRawValue(const void* pData, UINT ByteOffset, UINT ByteCount) {
    if (!Writable()) return E_FAIL;
    // The sum is taken in 64 bits: offset 0xFFFFFFFC plus count 8 would wrap to 4 in 32 bits and
    // pass the check.
    if (pData == nullptr || static_cast<std::uint64_t>(ByteOffset) + ByteCount > m_member.size) return E_INVALIDARG;
    // The bytes go in unconverted, padding included, so the caller must already have them in the
    // buffer's layout and type.
    std::memcpy(m_cbuffer->data.data() + m_member.offset + ByteOffset, pData, ByteCount);
    m_cbuffer->dirty = true;
    return S_OK;
}

HRESULT EffectVariable::GetRawValue(void* pData, UINT ByteOffset, UINT ByteCount) {
    if (!Stored()) return E_FAIL;
    if (pData == nullptr || static_cast<std::uint64_t>(ByteOffset) + ByteCount > m_member.size) return E_INVALIDARG;
    std::memcpy(pData, m_cbuffer->data.data() + m_member.offset + ByteOffset, ByteCount);
    return S_OK;
}

// Writes the first component only, converted to the declared type: 2.7 set on an int variable is
// stored as 2. An array is changed in element 0.
HRESULT EffectVariable::SetFloat(FLOAT Value) {
    if (!Writable()) return E_FAIL;
    Put(0, 0, 0, Value);
    return S_OK;
}

HRESULT EffectVariable::GetFloat(FLOAT* pValue) {
    if (!Stored()) return E_FAIL;
    if (pValue == nullptr) return E_INVALIDARG;
    *pValue = static_cast<FLOAT>(Get(0, 0, 0));
    return S_OK;
}

HRESULT EffectVariable::SetInt(INT Value) {
    if (!Writable()) return E_FAIL;
    Put(0, 0, 0, Value);
    return S_OK;
}

HRESULT EffectVariable::GetInt(INT* pValue) {
    if (!Stored()) return E_FAIL;
    if (pValue == nullptr) return E_INVALIDARG;
    *pValue = ToInt32(Get(0, 0, 0));
    return S_OK;
}

HRESULT EffectVariable::SetBool(BOOL Value) {
    if (!Writable()) return E_FAIL;
    // BOOL is an integer, so any nonzero value is reduced to 1 first; otherwise a float variable
    // could receive, say, 5.0.
    Put(0, 0, 0, Value ? 1 : 0);
    return S_OK;
}

HRESULT EffectVariable::GetBool(BOOL* pValue) {
    if (!Stored()) return E_FAIL;
    if (pValue == nullptr) return E_INVALIDARG;
    *pValue = Get(0, 0, 0) != 0 ? TRUE : FALSE;
    return S_OK;
}

// Offset counts elements and not bytes, and pData[0] receives element Offset. Only the first
// component of each element is read. The parameter Count hides the method of that name, hence
// this->Count() in the check.
HRESULT EffectVariable::GetFloatArray(FLOAT* pData, UINT Offset, UINT Count) {
    if (!Stored()) return E_FAIL;
    if (pData == nullptr || static_cast<std::uint64_t>(Offset) + Count > this->Count()) return E_INVALIDARG;
    for (UINT i = 0; i < Count; ++i) pData[i] = static_cast<FLOAT>(Get(Offset + i, 0, 0));
    return S_OK;
}

HRESULT EffectVariable::SetIntArray(const INT* pData, UINT Offset, UINT Count) {
    if (!Writable()) return E_FAIL;
    if (pData == nullptr || static_cast<std::uint64_t>(Offset) + Count > this->Count()) return E_INVALIDARG;
    // The whole range was checked before the loop, so a call that asks for too much fails without
    // writing part of the array.
    for (UINT i = 0; i < Count; ++i) Put(Offset + i, 0, 0, pData[i]);
    return S_OK;
}

HRESULT EffectVariable::GetIntArray(INT* pData, UINT Offset, UINT Count) {
    if (!Stored()) return E_FAIL;
    if (pData == nullptr || static_cast<std::uint64_t>(Offset) + Count > this->Count()) return E_INVALIDARG;
    for (UINT i = 0; i < Count; ++i) pData[i] = ToInt32(Get(Offset + i, 0, 0));
    return S_OK;
}

HRESULT EffectVariable::GetBoolArray(BOOL* pData, UINT Offset, UINT Count) {
    if (!Stored()) return E_FAIL;
    if (pData == nullptr || static_cast<std::uint64_t>(Offset) + Count > this->Count()) return E_INVALIDARG;
    for (UINT i = 0; i < Count; ++i) pData[i] = Get(Offset + i, 0, 0) != 0 ? TRUE : FALSE;
    return S_OK;
}

// Reads only as many values as the variable has columns, at most four, so an int3 needs three
// entries in pData.
HRESULT EffectVariable::SetIntVector(const INT* pData) {
    if (!Writable()) return E_FAIL;
    if (pData == nullptr) return E_INVALIDARG;
    for (UINT c = 0; c < m_member.cols && c < 4; ++c) Put(0, 0, c, pData[c]);
    return S_OK;
}

HRESULT EffectVariable::GetIntVector(INT* pData) {
    if (!Stored()) return E_FAIL;
    if (pData == nullptr) return E_INVALIDARG;
    // Entries of pData beyond the variable's columns are left as they were, not zeroed.
    for (UINT c = 0; c < m_member.cols && c < 4; ++c) pData[c] = ToInt32(Get(0, 0, c));
    return S_OK;
}

HRESULT EffectVariable::GetBoolVector(BOOL* pData) {
    if (!Stored()) return E_FAIL;
    if (pData == nullptr) return E_INVALIDARG;
    for (UINT c = 0; c < m_member.cols && c < 4; ++c) pData[c] = Get(0, 0, c) != 0 ? TRUE : FALSE;
    return S_OK;
}

HRESULT EffectVariable::SetFloatArray(const FLOAT* pData, UINT Offset, UINT Count) {
    if (!Writable()) return E_FAIL;
    if (pData == nullptr || static_cast<std::uint64_t>(Offset) + Count > this->Count()) return E_INVALIDARG;
    for (UINT i = 0; i < Count; ++i) Put(Offset + i, 0, 0, pData[i]);
    return S_OK;
}

HRESULT EffectVariable::SetFloatVector(const FLOAT* pData) {
    if (!Writable()) return E_FAIL;
    if (pData == nullptr) return E_INVALIDARG;
    for (UINT c = 0; c < m_member.cols && c < 4; ++c) Put(0, 0, c, pData[c]);
    return S_OK;
}

HRESULT EffectVariable::GetFloatVector(FLOAT* pData) {
    if (!Stored()) return E_FAIL;
    if (pData == nullptr) return E_INVALIDARG;
    for (UINT c = 0; c < m_member.cols && c < 4; ++c) pData[c] = static_cast<FLOAT>(Get(0, 0, c));
    return S_OK;
}

// The source is always four floats per vector, whatever the variable's width: for a float3 array,
// element 1 is taken from pData[4] to pData[6] and pData[7] is skipped.
HRESULT EffectVariable::SetFloatVectorArray(const FLOAT* pData, UINT Offset, UINT Count) {
    if (!Writable()) return E_FAIL;
    if (pData == nullptr || static_cast<std::uint64_t>(Offset) + Count > this->Count()) return E_INVALIDARG;
    // Must come before the packed test, where Offset + Count - 1 would wrap for an empty range at
    // offset 0.
    if (Count == 0) return S_OK;
    // float4 arrays packed 16 bytes apart, as the blur's tap arrays are: one copy per call, which
    // is what the per-frame uploads need.
    const long first = Position(Offset, 0, 0);
    // Positions grow evenly with the element, so checking both ends covers what lies between. With
    // first = 32 and Count = 3, the last component must be at 32 + 48 - 4 = 76, which holds only
    // for a stride of 16. An end outside the member gives -1 and fails the test too.
    const bool packed = m_member.type == ScalarType::Float && !m_member.matrix && m_member.cols == 4 && first >= 0 &&
                        Position(Offset + Count - 1, 0, 3) == first + 16 * static_cast<long>(Count) - 4;
    if (packed) {
        std::memcpy(m_cbuffer->data.data() + first, pData, static_cast<std::size_t>(Count) * 16);
        // The block copy bypasses Put, so the buffer has to be marked here or the next Apply would
        // miss the change.
        m_cbuffer->dirty = true;
        return S_OK;
    }
    // Other types, widths and strides go component by component, with Put converting each one.
    for (UINT i = 0; i < Count; ++i) {
        for (UINT c = 0; c < m_member.cols && c < 4; ++c) Put(Offset + i, 0, c, pData[i * 4 + c]);
    }
    return S_OK;
}

HRESULT EffectVariable::GetFloatVectorArray(FLOAT* pData, UINT Offset, UINT Count) {
    if (!Stored()) return E_FAIL;
    if (pData == nullptr || static_cast<std::uint64_t>(Offset) + Count > this->Count()) return E_INVALIDARG;
    for (UINT i = 0; i < Count; ++i) {
        for (UINT c = 0; c < m_member.cols && c < 4; ++c) pData[i * 4 + c] = static_cast<FLOAT>(Get(Offset + i, 0, c));
    }
    return S_OK;
}

HRESULT EffectVariable::SetMatrix(const FLOAT* pData) { return SetMatrixArray(pData, 0, 1); }

// Always fills sixteen floats, row by row, whatever the storage order. Places the variable does
// not have become 0, so a 3x3 matrix comes back with a zero last corner and not the 1 of an
// identity.
HRESULT EffectVariable::GetMatrix(FLOAT* pData) {
    if (!Stored()) return E_FAIL;
    if (pData == nullptr) return E_INVALIDARG;
    for (UINT r = 0; r < 4; ++r) {
        for (UINT c = 0; c < 4; ++c) {
            pData[r * 4 + c] = r < m_member.rows && c < m_member.cols ? static_cast<FLOAT>(Get(0, r, c)) : 0.0f;
        }
    }
    return S_OK;
}

// Each source matrix takes sixteen floats with four per row, even for smaller variables: row 1 of
// a 4x3 matrix starts at pData[4]. Position places each component, so a column-major variable
// receives its data transposed.
HRESULT EffectVariable::SetMatrixArray(const FLOAT* pData, UINT Offset, UINT Count) {
    if (!Writable()) return E_FAIL;
    if (pData == nullptr || static_cast<std::uint64_t>(Offset) + Count > this->Count()) return E_INVALIDARG;
    if (m_member.type == ScalarType::Float) {
        // Floats go in as they are, without the conversions Put makes for other types.
        std::uint8_t* data = m_cbuffer->data.data();
        for (UINT i = 0; i < Count; ++i) {
            for (UINT r = 0; r < m_member.rows && r < 4; ++r) {
                for (UINT c = 0; c < m_member.cols && c < 4; ++c) {
                    const long pos = Position(Offset + i, r, c);
                    // Components that fall outside the member are skipped, as Put does.
                    if (pos >= 0) std::memcpy(data + pos, &pData[i * 16 + r * 4 + c], 4);
                }
            }
        }
        // Set once after the loops, so the buffer is marked even when Count is 0.
        m_cbuffer->dirty = true;
        return S_OK;
    }
    for (UINT i = 0; i < Count; ++i) {
        for (UINT r = 0; r < m_member.rows && r < 4; ++r) {
            for (UINT c = 0; c < m_member.cols && c < 4; ++c) Put(Offset + i, r, c, pData[i * 16 + r * 4 + c]);
        }
    }
    return S_OK;
}

// Uses the same layout as SetMatrixArray, sixteen floats per matrix, and fills the rows and
// columns the variable lacks with 0.
HRESULT EffectVariable::GetMatrixArray(FLOAT* pData, UINT Offset, UINT Count) {
    if (!Stored() || !m_member.matrix) return E_FAIL;
    if (pData == nullptr || static_cast<std::uint64_t>(Offset) + Count > this->Count()) return E_INVALIDARG;
    for (UINT i = 0; i < Count; ++i) {
        for (UINT r = 0; r < 4; ++r) {
            for (UINT c = 0; c < 4; ++c) {
                pData[i * 16 + r * 4 + c] = r < m_member.rows && c < m_member.cols ? static_cast<FLOAT>(Get(Offset + i, r, c)) : 0.0f;
            }
        }
    }
    return S_OK;
}

// Hands out a pointer into the variable's own text, so the caller must not free it or use it after
// the variable is gone.
HRESULT EffectVariable::GetString(LPCSTR* ppString) {
    if (m_kind != Kind::String) return E_FAIL;
    if (ppString == nullptr) return E_INVALIDARG;
    *ppString = m_text.c_str();
    return S_OK;
}

HRESULT EffectVariable::GetStringArray(LPCSTR* ppStrings, UINT Offset, UINT Count) {
    if (m_kind != Kind::String) return E_FAIL;
    // A string variable counts as an array of one, so only offset 0 can return anything; a Count
    // of 0 passes and writes nothing.
    if (ppStrings == nullptr || static_cast<std::uint64_t>(Offset) + Count > 1) return E_INVALIDARG;
    for (UINT i = 0; i < Count; ++i) ppStrings[i] = m_text.c_str();
    return S_OK;
}

// Writes through the slot given to ShaderResource, so any other holder of that slot sees the new
// view. Null is accepted, and no constant buffer is marked because the view is not stored in one.
HRESULT EffectVariable::SetResource(ID3D10ShaderResourceView* pResource) {
    if (m_kind != Kind::ShaderResource) return E_FAIL;
    *m_resource = pResource;
    return S_OK;
}

HRESULT EffectVariable::GetResource(ID3D10ShaderResourceView** ppResource) {
    if (m_kind != Kind::ShaderResource) return E_FAIL;
    if (ppResource == nullptr) return E_INVALIDARG;
    m_resource->CopyTo(ppResource);
    return S_OK;
}

}  // namespace d3dx10
