// State-block fields and the descriptions' defaults.
#include "platform/d3dx10/effect/front/fx_state_fields.h"

#include <cstdint>
#include <cstring>

namespace d3dx10::fx {
namespace {

// Turns one parsed assignment of a state block into a write to a Direct3D 10 description. Each of
// the four setters finds the member by comparing the field name in turn, checks the index, then
// converts the value through an enumerator table or as a plain number. The setters return nothing,
// so a caller learns of a problem only through the diagnostics; a value that cannot be converted
// leaves its member as it was. No state is kept between calls, so assignments may come in any
// order and a later one to the same member overwrites the earlier.
struct EnumName {
    const char* name;
    UINT value;
};

// Doubles as the table for the byte masks: those fields are written as numbers, which Enum takes
// without a table lookup, so only the names TRUE and FALSE are resolved here.
constexpr EnumName kBools[] = {{"TRUE", 1}, {"FALSE", 0}};
// Names are the Direct3D enumerators without their D3D10_BLEND_ prefix. The table serves the
// colour and the alpha factors alike. The same word can stand for different values elsewhere (ZERO
// is also a stencil operation and a depth write mask), so each field must be paired with the table
// of its own enum.
constexpr EnumName kBlends[] = {
    {"ZERO", D3D10_BLEND_ZERO}, {"ONE", D3D10_BLEND_ONE}, {"SRC_COLOR", D3D10_BLEND_SRC_COLOR},
    {"INV_SRC_COLOR", D3D10_BLEND_INV_SRC_COLOR}, {"SRC_ALPHA", D3D10_BLEND_SRC_ALPHA},
    {"INV_SRC_ALPHA", D3D10_BLEND_INV_SRC_ALPHA}, {"DEST_ALPHA", D3D10_BLEND_DEST_ALPHA},
    {"INV_DEST_ALPHA", D3D10_BLEND_INV_DEST_ALPHA}, {"DEST_COLOR", D3D10_BLEND_DEST_COLOR},
    {"INV_DEST_COLOR", D3D10_BLEND_INV_DEST_COLOR}, {"SRC_ALPHA_SAT", D3D10_BLEND_SRC_ALPHA_SAT},
    {"BLEND_FACTOR", D3D10_BLEND_BLEND_FACTOR}, {"INV_BLEND_FACTOR", D3D10_BLEND_INV_BLEND_FACTOR},
    {"SRC1_COLOR", D3D10_BLEND_SRC1_COLOR}, {"INV_SRC1_COLOR", D3D10_BLEND_INV_SRC1_COLOR},
    {"SRC1_ALPHA", D3D10_BLEND_SRC1_ALPHA}, {"INV_SRC1_ALPHA", D3D10_BLEND_INV_SRC1_ALPHA}};
constexpr EnumName kBlendOps[] = {{"ADD", D3D10_BLEND_OP_ADD}, {"SUBTRACT", D3D10_BLEND_OP_SUBTRACT},
                                  {"REV_SUBTRACT", D3D10_BLEND_OP_REV_SUBTRACT}, {"MIN", D3D10_BLEND_OP_MIN},
                                  {"MAX", D3D10_BLEND_OP_MAX}};
// Shared by DepthFunc, both faces' StencilFunc and the sampler's ComparisonFunc, which all have
// the type D3D10_COMPARISON_FUNC.
constexpr EnumName kComparisons[] = {
    {"NEVER", D3D10_COMPARISON_NEVER}, {"LESS", D3D10_COMPARISON_LESS}, {"EQUAL", D3D10_COMPARISON_EQUAL},
    {"LESS_EQUAL", D3D10_COMPARISON_LESS_EQUAL}, {"GREATER", D3D10_COMPARISON_GREATER},
    {"NOT_EQUAL", D3D10_COMPARISON_NOT_EQUAL}, {"GREATER_EQUAL", D3D10_COMPARISON_GREATER_EQUAL},
    {"ALWAYS", D3D10_COMPARISON_ALWAYS}};
constexpr EnumName kStencilOps[] = {
    {"KEEP", D3D10_STENCIL_OP_KEEP}, {"ZERO", D3D10_STENCIL_OP_ZERO}, {"REPLACE", D3D10_STENCIL_OP_REPLACE},
    {"INCR_SAT", D3D10_STENCIL_OP_INCR_SAT}, {"DECR_SAT", D3D10_STENCIL_OP_DECR_SAT},
    {"INVERT", D3D10_STENCIL_OP_INVERT}, {"INCR", D3D10_STENCIL_OP_INCR}, {"DECR", D3D10_STENCIL_OP_DECR}};
// Direct3D 10 has just these two depth masks, all or nothing, so this is an enum and not a bit
// mask like the stencil masks.
constexpr EnumName kDepthWrite[] = {{"ZERO", D3D10_DEPTH_WRITE_MASK_ZERO}, {"ALL", D3D10_DEPTH_WRITE_MASK_ALL}};
constexpr EnumName kFillModes[] = {{"WIREFRAME", D3D10_FILL_WIREFRAME}, {"SOLID", D3D10_FILL_SOLID}};
constexpr EnumName kCullModes[] = {{"NONE", D3D10_CULL_NONE}, {"FRONT", D3D10_CULL_FRONT}, {"BACK", D3D10_CULL_BACK}};
constexpr EnumName kAddressModes[] = {{"WRAP", D3D10_TEXTURE_ADDRESS_WRAP}, {"MIRROR", D3D10_TEXTURE_ADDRESS_MIRROR},
                                      {"CLAMP", D3D10_TEXTURE_ADDRESS_CLAMP}, {"BORDER", D3D10_TEXTURE_ADDRESS_BORDER},
                                      {"MIRROR_ONCE", D3D10_TEXTURE_ADDRESS_MIRROR_ONCE}};
// A name covers minification, magnification and mip filtering at once, as the Direct3D 10 enum
// does. The COMPARISON_ half is for samplers that compare against a reference value, and works
// together with ComparisonFunc.
constexpr EnumName kFilters[] = {
    {"MIN_MAG_MIP_POINT", D3D10_FILTER_MIN_MAG_MIP_POINT},
    {"MIN_MAG_POINT_MIP_LINEAR", D3D10_FILTER_MIN_MAG_POINT_MIP_LINEAR},
    {"MIN_POINT_MAG_LINEAR_MIP_POINT", D3D10_FILTER_MIN_POINT_MAG_LINEAR_MIP_POINT},
    {"MIN_POINT_MAG_MIP_LINEAR", D3D10_FILTER_MIN_POINT_MAG_MIP_LINEAR},
    {"MIN_LINEAR_MAG_MIP_POINT", D3D10_FILTER_MIN_LINEAR_MAG_MIP_POINT},
    {"MIN_LINEAR_MAG_POINT_MIP_LINEAR", D3D10_FILTER_MIN_LINEAR_MAG_POINT_MIP_LINEAR},
    {"MIN_MAG_LINEAR_MIP_POINT", D3D10_FILTER_MIN_MAG_LINEAR_MIP_POINT},
    {"MIN_MAG_MIP_LINEAR", D3D10_FILTER_MIN_MAG_MIP_LINEAR},
    {"ANISOTROPIC", D3D10_FILTER_ANISOTROPIC},
    {"COMPARISON_MIN_MAG_MIP_POINT", D3D10_FILTER_COMPARISON_MIN_MAG_MIP_POINT},
    {"COMPARISON_MIN_MAG_POINT_MIP_LINEAR", D3D10_FILTER_COMPARISON_MIN_MAG_POINT_MIP_LINEAR},
    {"COMPARISON_MIN_POINT_MAG_LINEAR_MIP_POINT", D3D10_FILTER_COMPARISON_MIN_POINT_MAG_LINEAR_MIP_POINT},
    {"COMPARISON_MIN_POINT_MAG_MIP_LINEAR", D3D10_FILTER_COMPARISON_MIN_POINT_MAG_MIP_LINEAR},
    {"COMPARISON_MIN_LINEAR_MAG_MIP_POINT", D3D10_FILTER_COMPARISON_MIN_LINEAR_MAG_MIP_POINT},
    {"COMPARISON_MIN_LINEAR_MAG_POINT_MIP_LINEAR", D3D10_FILTER_COMPARISON_MIN_LINEAR_MAG_POINT_MIP_LINEAR},
    {"COMPARISON_MIN_MAG_LINEAR_MIP_POINT", D3D10_FILTER_COMPARISON_MIN_MAG_LINEAR_MIP_POINT},
    {"COMPARISON_MIN_MAG_MIP_LINEAR", D3D10_FILTER_COMPARISON_MIN_MAG_MIP_LINEAR},
    {"COMPARISON_ANISOTROPIC", D3D10_FILTER_COMPARISON_ANISOTROPIC}};

// Resolves a value to an unsigned integer. A name must be in the table, whose size the template
// deduces from the array. A single number is taken as it is, without a lookup, so 0x0F given with
// kBools yields 15. Anything else, such as an unknown name, an empty value or several numbers, is
// reported at the token and leaves `out` untouched.
template <std::size_t N>
bool Enum(Diagnostics& diag, const EnumName (&table)[N], const Value& v, const Token& at, UINT& out) {
    // A name that misses the table falls through to the error below; the number branch is tried
    // only when there is no name.
    if (!v.name.empty()) {
        for (const EnumName& e : table) {
            if (EqualNoCase(v.name, e.name)) {
                out = e.value;
                return true;
            }
        }
    } else if (v.numbers.size() == 1 && v.numbers[0] >= 0 && v.numbers[0] <= 0xffffffffu) {
        out = static_cast<UINT>(v.numbers[0]);
        return true;
    }
    diag.Error(at, "bad value " + Diagnostics::Describe(at));
    return false;
}
// For the fields that hold a quantity and not an enumerator. It keeps the double as parsed, sign
// and fraction included, so a caller that stores an integer must check the range itself.
bool Number(Diagnostics& diag, const Value& v, const Token& at, double& out) {
    if (v.numbers.size() == 1) {
        out = v.numbers[0];
        return true;
    }
    // A boolean name is accepted where a number is expected: TRUE gives 1.0 and FALSE gives 0.0.
    UINT b = 0;
    if (!v.name.empty() && Enum(diag, kBools, v, at, b)) {
        out = b;
        return true;
    }
    diag.Error(at, "expected a number, not " + Diagnostics::Describe(at));
    return false;
}
// Checks the upper bound only, so the caller must have replaced the -1 of a missing index first.
// With a count of 8, index 7 passes and index 8 is reported with the range 0..7.
bool Index(Diagnostics& diag, int index, int count, const Token& at, std::string_view field) {
    if (index < count) return true;
    diag.Error(at, "index " + std::to_string(index) + " of " + std::string(field) + " is out of range (0.." +
                  std::to_string(count - 1) + ")");
    return false;
}
// For fields that are not arrays. A negative index means none was written, so even an explicit [0]
// is refused.
bool NoIndex(Diagnostics& diag, int index, const Token& at, std::string_view field) {
    if (index < 0) return true;
    diag.Error(at, std::string(field) + " takes no index");
    return false;
}
void UnknownField(Diagnostics& diag, const Token& at, std::string_view kind) {
    diag.Error(at, "unknown " + std::string(kind) + " field " + Diagnostics::Describe(at));
}

// Converts into a local first and assigns only on success, so the default or an earlier assignment
// survives a bad value. The cast to T is needed because the description members are distinct enum
// types while the tables hold plain UINTs.
template <class T, std::size_t N>
bool SetEnum(Diagnostics& diag, T& field, const EnumName (&table)[N], const Value& v, const Token& at) {
    UINT u = 0;
    if (!Enum(diag, table, v, at, u)) return false;
    field = static_cast<T>(u);
    return true;
}

}  // namespace

void BlendField(Diagnostics& diag, D3D10_BLEND_DESC& d, std::string_view f, int i, const Value& v, const Token& at,
                const Token& vt) {
    // Receives the value of the boolean and mask fields; it is read only after Enum has returned
    // true.
    UINT u = 0;
    if (EqualNoCase(f, "AlphaToCoverageEnable")) {
        // The index is checked before the value, so a wrongly indexed field gives one error and
        // its value is not looked at. Comparing with 0 folds any nonzero number into TRUE.
        if (NoIndex(diag, i, at, f) && Enum(diag, kBools, v, vt, u)) d.AlphaToCoverageEnable = u != 0;
    } else if (EqualNoCase(f, "BlendEnable")) {
        // Without an index the assignment means element 0 alone: `BlendEnable = TRUE` sets
        // BlendEnable[0] and leaves the other seven render targets as they were.
        if (i < 0) i = 0;
        if (Index(diag, i, 8, at, f) && Enum(diag, kBools, v, vt, u)) d.BlendEnable[i] = u != 0;
    } else if (EqualNoCase(f, "RenderTargetWriteMask")) {
        if (i < 0) i = 0;
        // The four channel bits red, green, blue and alpha are 1, 2, 4 and 8, so 0x0F writes all
        // of them. The number passes through Enum unchanged.
        if (Index(diag, i, 8, at, f) && Enum(diag, kBools, v, vt, u)) {
            if (u > 15) diag.Error(vt, "write mask " + Diagnostics::Describe(vt) + " beyond 0x0F");
            d.RenderTargetWriteMask[i] = static_cast<UINT8>(u);
        }
    } else if (EqualNoCase(f, "SrcBlend")) {
        if (NoIndex(diag, i, at, f)) SetEnum(diag, d.SrcBlend, kBlends, v, vt);
    } else if (EqualNoCase(f, "DestBlend")) {
        if (NoIndex(diag, i, at, f)) SetEnum(diag, d.DestBlend, kBlends, v, vt);
    } else if (EqualNoCase(f, "BlendOp")) {
        if (NoIndex(diag, i, at, f)) SetEnum(diag, d.BlendOp, kBlendOps, v, vt);
    } else if (EqualNoCase(f, "SrcBlendAlpha")) {
        if (NoIndex(diag, i, at, f)) SetEnum(diag, d.SrcBlendAlpha, kBlends, v, vt);
    } else if (EqualNoCase(f, "DestBlendAlpha")) {
        if (NoIndex(diag, i, at, f)) SetEnum(diag, d.DestBlendAlpha, kBlends, v, vt);
    } else if (EqualNoCase(f, "BlendOpAlpha")) {
        if (NoIndex(diag, i, at, f)) SetEnum(diag, d.BlendOpAlpha, kBlendOps, v, vt);
    } else {
        UnknownField(diag, at, "BlendState");
    }
}

void DepthStencilField(Diagnostics& diag, D3D10_DEPTH_STENCIL_DESC& d, std::string_view f, int i, const Value& v, const Token& at,
                       const Token& vt) {
    // No depth-stencil field is an array, so one check up front covers them all, unknown names
    // included.
    if (!NoIndex(diag, i, at, f)) return;
    UINT u = 0;
    // Pairs a field-name prefix with the face description it selects, so that the four stencil
    // members are matched by one piece of code for both faces.
    struct FaceField {
        const char* name;
        D3D10_DEPTH_STENCILOP_DESC* face;
    };
    if (EqualNoCase(f, "DepthEnable")) {
        if (Enum(diag, kBools, v, vt, u)) d.DepthEnable = u != 0;
    } else if (EqualNoCase(f, "DepthWriteMask")) {
        SetEnum(diag, d.DepthWriteMask, kDepthWrite, v, vt);
    } else if (EqualNoCase(f, "DepthFunc")) {
        SetEnum(diag, d.DepthFunc, kComparisons, v, vt);
    } else if (EqualNoCase(f, "StencilEnable")) {
        if (Enum(diag, kBools, v, vt, u)) d.StencilEnable = u != 0;
    } else if (EqualNoCase(f, "StencilReadMask")) {
        // The mask is a number such as 0xFF, which Enum hands back as 255; kBools matters only if
        // a name was written.
        if (Enum(diag, kBools, v, vt, u)) d.StencilReadMask = static_cast<UINT8>(u);
    } else if (EqualNoCase(f, "StencilWriteMask")) {
        if (Enum(diag, kBools, v, vt, u)) d.StencilWriteMask = static_cast<UINT8>(u);
    } else {
        // Splits the name into face and member. For FrontFaceStencilFail the prefix has 9
        // characters and the rest is StencilFail, which selects d.FrontFace.StencilFailOp. The
        // pointers refer to the caller's description, so the write lands there directly.
        for (const FaceField& ff : {FaceField{"FrontFace", &d.FrontFace}, FaceField{"BackFace", &d.BackFace}}) {
            const std::size_t n = std::strlen(ff.name);
            // The length test guarantees a nonempty rest and keeps the prefix cut within the name.
            if (f.size() <= n || !EqualNoCase(f.substr(0, n), ff.name)) continue;
            const std::string_view rest = f.substr(n);
            // A match leaves the function at once, whether or not the value was good, so the
            // unknown-field error after the loop is reached only when the name itself matched
            // nothing.
            if (EqualNoCase(rest, "StencilFail")) return (void)SetEnum(diag, ff.face->StencilFailOp, kStencilOps, v, vt);
            if (EqualNoCase(rest, "StencilDepthFail")) return (void)SetEnum(diag, ff.face->StencilDepthFailOp, kStencilOps, v, vt);
            if (EqualNoCase(rest, "StencilPass")) return (void)SetEnum(diag, ff.face->StencilPassOp, kStencilOps, v, vt);
            if (EqualNoCase(rest, "StencilFunc")) return (void)SetEnum(diag, ff.face->StencilFunc, kComparisons, v, vt);
        }
        UnknownField(diag, at, "DepthStencilState");
    }
}

void RasterizerField(Diagnostics& diag, D3D10_RASTERIZER_DESC& d, std::string_view f, int i, const Value& v, const Token& at,
                     const Token& vt) {
    if (!NoIndex(diag, i, at, f)) return;
    UINT u = 0;
    double n = 0;
    // Captures v, vt and u by reference, so each boolean field needs only its destination. The
    // member changes only if the value converts, and any nonzero number is stored as 1.
    auto flag = [&](BOOL& out) {
        if (Enum(diag, kBools, v, vt, u)) out = u != 0;
    };
    if (EqualNoCase(f, "FillMode")) SetEnum(diag, d.FillMode, kFillModes, v, vt);
    else if (EqualNoCase(f, "CullMode")) SetEnum(diag, d.CullMode, kCullModes, v, vt);
    else if (EqualNoCase(f, "FrontCounterClockwise")) flag(d.FrontCounterClockwise);
    else if (EqualNoCase(f, "DepthBias")) {
        if (Number(diag, v, vt, n)) {
            // Written as a negated conjunction so that a NaN, for which every comparison is false,
            // is rejected too. Both limits are exact in a double, which makes the cast below
            // defined; it drops any fraction, so 2.7 is stored as 2.
            if (!(n >= INT32_MIN && n <= INT32_MAX)) {
                diag.Error(vt, "DepthBias is out of range");
                return;
            }
            d.DepthBias = static_cast<INT>(n);
        }
    } else if (EqualNoCase(f, "DepthBiasClamp")) {
        if (Number(diag, v, vt, n)) d.DepthBiasClamp = static_cast<FLOAT>(n);
    } else if (EqualNoCase(f, "SlopeScaledDepthBias")) {
        if (Number(diag, v, vt, n)) d.SlopeScaledDepthBias = static_cast<FLOAT>(n);
    } else if (EqualNoCase(f, "DepthClipEnable")) flag(d.DepthClipEnable);
    else if (EqualNoCase(f, "ScissorEnable")) flag(d.ScissorEnable);
    else if (EqualNoCase(f, "MultisampleEnable")) flag(d.MultisampleEnable);
    else if (EqualNoCase(f, "AntialiasedLineEnable")) flag(d.AntialiasedLineEnable);
    else UnknownField(diag, at, "RasterizerState");
}

void SamplerField(Diagnostics& diag, D3D10_SAMPLER_DESC& d, std::string_view f, int i, const Value& v, const Token& at,
                  const Token& vt) {
    if (!NoIndex(diag, i, at, f)) return;
    double n = 0;
    if (EqualNoCase(f, "Filter")) SetEnum(diag, d.Filter, kFilters, v, vt);
    else if (EqualNoCase(f, "AddressU")) SetEnum(diag, d.AddressU, kAddressModes, v, vt);
    else if (EqualNoCase(f, "AddressV")) SetEnum(diag, d.AddressV, kAddressModes, v, vt);
    else if (EqualNoCase(f, "AddressW")) SetEnum(diag, d.AddressW, kAddressModes, v, vt);
    else if (EqualNoCase(f, "MipLODBias")) {
        if (Number(diag, v, vt, n)) d.MipLODBias = static_cast<FLOAT>(n);
    } else if (EqualNoCase(f, "MaxAnisotropy")) {
        if (Number(diag, v, vt, n)) {
            // Direct3D 10 allows at most 16 samples of anisotropy. The check also keeps negative
            // numbers and NaN away from the unsigned cast.
            if (!(n >= 0 && n <= 16)) {
                diag.Error(vt, "MaxAnisotropy must be 0..16");
                return;
            }
            d.MaxAnisotropy = static_cast<UINT>(n);
        }
    } else if (EqualNoCase(f, "ComparisonFunc")) SetEnum(diag, d.ComparisonFunc, kComparisons, v, vt);
    else if (EqualNoCase(f, "BorderColor")) {
        // The count must be exact before the loop reads four elements. A value given as a name has
        // no numbers and ends here as well.
        if (v.numbers.size() != 4) {
            diag.Error(vt, "BorderColor takes four numbers");
            return;
        }
        for (int k = 0; k < 4; ++k) d.BorderColor[k] = static_cast<FLOAT>(v.numbers[k]);
    } else if (EqualNoCase(f, "MinLOD")) {
        if (Number(diag, v, vt, n)) d.MinLOD = static_cast<FLOAT>(n);
    } else if (EqualNoCase(f, "MaxLOD")) {
        if (Number(diag, v, vt, n)) d.MaxLOD = static_cast<FLOAT>(n);
    } else if (EqualNoCase(f, "Texture")) {
        // The effect-9 style texture link; Direct3D 10 pairs textures and samplers in the shader.
    } else {
        UnknownField(diag, at, "SamplerState");
    }
}

}  // namespace d3dx10::fx
