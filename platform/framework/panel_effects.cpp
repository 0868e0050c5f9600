// The panel's effects section: each live effect of the device, its techniques and passes, and every
// variable with its current value, all read through the effect reflection interfaces
// (GetVariableByIndex, GetDesc, GetType, the As* getters, GetAnnotationByIndex). Matrices and arrays
// show as tables, texture variables as thumbnails of the views bound to them.
// A scalar or vector of float or int type with valid standard annotations is editable: UIMin and
// UIMax make a slider (UIStep snaps it), UIWidget = "Color" on a float3 or float4 a colour picker,
// UIName names it. A standard annotation of the wrong type, a range that is empty, reversed, not
// finite or wider than ImGui's sliders take, a step that is not a positive number, a UIName that is
// no valid UTF-8 or longer than kMaxNameBytes, and a current value that is not finite leave the
// variable read-only. Shown text is cut at kShownTextBytes and ill-formed UTF-8 shows as '?'.
// An edit is remembered by effect file, variable name and type, and given again to effects made
// later (a -watch reload, a device change) while they have that variable.
#include "platform/framework/panel_effects.h"

#include <imgui.h>
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/d3dx10/effect/runtime/effect.h"

namespace framework::panel {
namespace {

// The limit is inclusive: 256 bytes pass, 257 mark the variable's hints malformed. It decides
// validity, while the cut at kShownTextBytes decides display, so a valid 200-byte name is accepted
// and still shown shortened.
constexpr std::size_t kMaxNameBytes = 256;
// Counts the text itself; the "..." that marks a cut comes on top of it.
constexpr std::size_t kShownTextBytes = 120;
constexpr UINT kShownElements = 64;  // of an array; the rest is counted
// ImGui's sliders take float ranges within +-FLT_MAX / 2 and int ranges within +-INT_MAX / 2.
constexpr double kFloatSliderLimit = 1e30;
// A range within this limit also fits an INT, so ScalarOrVector can cast the rounded ends without
// overflow.
constexpr double kIntSliderLimit = 1e9;

// One remembered edit. File and name find it; typeName, elements and type must match the variable
// before the value is given again. Both value arrays are stored, and type says which one
// ReapplyEdits reads.
struct Edit {
    std::string file;
    std::string name;
    std::string typeName;
    UINT elements = 0;
    D3D10_SHADER_VARIABLE_TYPE type = D3D10_SVT_VOID;
    float f[4] = {};
    INT i[4] = {};
};

// The edits outlive the effects they were made on, which is why they hold copies of names and
// values instead of effect pointers. generation is the effects' count that ReapplyEdits last
// worked through; all bits set stands for none yet, so that the first call does its pass.
struct Edits {
    std::vector<Edit> list;
    std::uint64_t generation = ~std::uint64_t{0};
};

Edits& State() {
    static Edits edits;
    return edits;
}

// The length of the well-formed UTF-8 sequence at s[0..n), or 0.
std::size_t Utf8Sequence(const unsigned char* s, std::size_t n) {
    // The first byte is read before n is looked at, so callers must pass n >= 1; both loops below
    // do, as they stop at the end of the text.
    const unsigned char c = s[0];
    if (c < 0x80) return 1;
    std::size_t len = 0;
    std::uint32_t cp = 0;
    // The lead byte gives the length and the top bits. 0xc0 and 0xc1 could only start overlong
    // two-byte forms, so they are left out here and the check after the loop needs no case for
    // length 2. For example e2 82 ac starts with cp = 0x02, goes to 0x82 and ends as 0x20ac.
    if (c >= 0xc2 && c <= 0xdf) {
        len = 2;
        cp = c & 0x1f;
    } else if (c >= 0xe0 && c <= 0xef) {
        len = 3;
        cp = c & 0x0f;
    } else if (c >= 0xf0 && c <= 0xf4) {
        len = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is ill-formed; testing this first keeps the loop
    // from reading past s[n - 1].
    if (n < len) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        if ((s[k] & 0xc0) != 0x80) return 0;
        cp = (cp << 6) | (s[k] & 0x3f);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10ffff)) || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
    return len;
}

bool ValidUtf8(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = Utf8Sequence(s + i, text.size() - i);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

// Text from outside (file names, annotation strings) as the panel shows it.
const char* Shown(std::string_view text) {
    // One buffer serves all calls, so a result holds until the next call and must be used up
    // before it. Its size is the 120 bytes of text, three dots and the terminator.
    static char buffer[kShownTextBytes + 4];
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t out = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t len = Utf8Sequence(s + i, text.size() - i);
        // The test is made for the whole character, so none is split: with 119 bytes written, a
        // two-byte character ends the loop and the dots follow at 119.
        if (out + (len == 0 ? 1 : len) > kShownTextBytes) break;
        if (len == 0) {
            buffer[out++] = '?';
            // An ill-formed sequence gives up a single byte and decoding starts again at the next
            // one, so the valid text after a stray byte is still shown.
            len = 1;
        } else {
            std::memcpy(buffer + out, s + i, len);
            out += len;
        }
        i += len;
    }
    // Text is left over only when the loop broke off at the limit; a text of exactly 120 bytes
    // gets no dots.
    if (i < text.size()) {
        std::memcpy(buffer + out, "...", 3);
        out += 3;
    }
    buffer[out] = '\0';
    return buffer;
}

// What the standard annotations ask for. One bad annotation sets malformed, which locks the
// variable even if the others are fine. A number counts only with its has flag, since a failed
// read can leave something in it.
struct Hints {
    const char* label = nullptr;  // UIName when it is valid
    bool malformed = false;
    bool hasMin = false, hasMax = false, hasStep = false;
    double min = 0, max = 0, step = 0;
    bool color = false;
};

// Reads a single number of int, uint or float type; a bool, a vector or an array is refused. INT
// goes through GetInt to stay exact, whereas the float path cannot hold each whole number above
// 16777216. Infinity and NaN also return false.
bool NumberAnnotation(ID3D10EffectVariable* a, double& out) {
    D3D10_EFFECT_TYPE_DESC t{};
    if (FAILED(a->GetType()->GetDesc(&t)) || t.Class != D3D10_SVC_SCALAR || t.Elements != 0) return false;
    if (t.Type == D3D10_SVT_INT) {
        INT i = 0;
        if (FAILED(a->AsScalar()->GetInt(&i))) return false;
        out = i;
    } else if (t.Type == D3D10_SVT_FLOAT || t.Type == D3D10_SVT_UINT) {
        FLOAT f = 0;
        if (FAILED(a->AsScalar()->GetFloat(&f))) return false;
        out = f;
    } else {
        return false;
    }
    return std::isfinite(out);
}

bool StringAnnotation(ID3D10EffectVariable* a, const char*& out) {
    D3D10_EFFECT_TYPE_DESC t{};
    return SUCCEEDED(a->GetType()->GetDesc(&t)) && t.Type == D3D10_SVT_STRING && SUCCEEDED(a->AsString()->GetString(&out)) &&
           out != nullptr;
}

// Collects the hints in one pass over the annotations. Names it doesn't know are passed over
// without making the variable read-only. label is the annotation's own string, not a copy, so the
// hints are for use within the current row.
Hints ReadHints(ID3D10EffectVariable* v, UINT annotations) {
    Hints h;
    for (UINT k = 0; k < annotations; ++k) {
        ID3D10EffectVariable* a = v->GetAnnotationByIndex(k);
        D3D10_EFFECT_VARIABLE_DESC d{};
        if (FAILED(a->GetDesc(&d)) || d.Name == nullptr) continue;
        const std::string_view name = d.Name;
        if (name == "UIName") {
            const char* text = nullptr;
            if (StringAnnotation(a, text) && std::strlen(text) <= kMaxNameBytes && ValidUtf8(text)) h.label = text;
            else h.malformed = true;
        } else if (name == "UIMin") {
            h.hasMin = NumberAnnotation(a, h.min);
            h.malformed |= !h.hasMin;
        } else if (name == "UIMax") {
            h.hasMax = NumberAnnotation(a, h.max);
            h.malformed |= !h.hasMax;
        } else if (name == "UIStep") {
            // A step of zero or less is refused here, so the snapping code can divide by it.
            h.hasStep = NumberAnnotation(a, h.step) && h.step > 0;
            h.malformed |= !h.hasStep;
        } else if (name == "UIWidget") {
            const char* text = nullptr;
            // A string other than "Color", compared without regard to case, is no error: the
            // variable can still get a slider from its range.
            if (!StringAnnotation(a, text)) h.malformed = true;
            else h.color = strcasecmp(text, "Color") == 0;
        }
    }
    // Written as a negated less-than so that equal ends fail too. A lone UIMin or UIMax is not
    // malformed, but it makes no slider either.
    if (h.hasMin && h.hasMax && !(h.min < h.max)) h.malformed = true;
    return h;
}

// Keeps one entry per file and variable name: a drag that changes the value frame after frame
// overwrites that entry instead of growing the list. f and i must both point to four values,
// because both are copied whole whatever the type's column count.
void RememberEdit(const std::string& file, const char* name, const D3D10_EFFECT_TYPE_DESC& t, const float* f, const INT* i) {
    Edits& s = State();
    Edit* edit = nullptr;
    for (Edit& e : s.list) {
        if (e.file == file && e.name == name) edit = &e;
    }
    if (edit == nullptr) {
        s.list.push_back({});
        edit = &s.list.back();
        edit->file = file;
        edit->name = name;
    }
    edit->typeName = t.TypeName != nullptr ? t.TypeName : "";
    edit->elements = t.Elements;
    edit->type = t.Type;
    std::memcpy(edit->f, f, sizeof edit->f);
    std::memcpy(edit->i, i, sizeof edit->i);
}

void ValueCells(const float* f, const INT* i, const BOOL* b, const D3D10_EFFECT_TYPE_DESC& t) {
    char text[160];
    int at = 0;
    for (UINT c = 0; c < t.Columns && c < 4; ++c) {
        const int room = static_cast<int>(sizeof text) - at;
        int n = 0;
        if (t.Type == D3D10_SVT_FLOAT) n = std::snprintf(text + at, static_cast<std::size_t>(room), "%s%.4g", c ? "  " : "", static_cast<double>(f[c]));
        else if (t.Type == D3D10_SVT_BOOL) n = std::snprintf(text + at, static_cast<std::size_t>(room), "%s%s", c ? "  " : "", b[c] ? "true" : "false");
        else n = std::snprintf(text + at, static_cast<std::size_t>(room), "%s%d", c ? "  " : "", i[c]);
        // snprintf returns the length it wanted, so n >= room means the component was cut. at then
        // stays put, and the terminator written there drops the partial text.
        if (n < 0 || n >= room) break;
        at += n;
    }
    text[at] = '\0';
    ImGui::TextUnformatted(text);
}

// A scalar or vector's value; returns true when it was editable (and shown as a widget).
bool ScalarOrVector(ID3D10EffectVariable* v, const D3D10_EFFECT_TYPE_DESC& t, const Hints& h, const std::string& file,
                    const char* name) {
    // Four slots are enough for the widest vector, and the zeros matter: the arrays the type
    // doesn't use stay zero, so the finite tests on f pass for int and bool values.
    float f[4] = {};
    INT i[4] = {};
    BOOL b[4] = {};
    ID3D10EffectVectorVariable* vec = v->AsVector();
    const bool read = t.Type == D3D10_SVT_FLOAT  ? SUCCEEDED(vec->GetFloatVector(f))
                      : t.Type == D3D10_SVT_BOOL ? SUCCEEDED(vec->GetBoolVector(b))
                                                 : SUCCEEDED(vec->GetIntVector(i));
    if (!read) {
        ImGui::TextDisabled("(no shader reads it)");
        return false;
    }
    bool finite = true;
    for (UINT c = 0; c < t.Columns && c < 4; ++c) finite &= std::isfinite(f[c]);
    const bool isFloat = t.Type == D3D10_SVT_FLOAT;
    const bool numeric = isFloat || t.Type == D3D10_SVT_INT;
    const double limit = isFloat ? kFloatSliderLimit : kIntSliderLimit;
    // Both ends are needed. A range of 0 to 2e9 is within the limit for a float but not for an
    // int, which then stays read-only.
    const bool slider = h.hasMin && h.hasMax && h.min >= -limit && h.max <= limit;
    const bool color = h.color && isFloat && (t.Columns == 3 || t.Columns == 4);
    // A colour needs no range, and UIMin and UIMax don't limit it. When UIWidget asks for a colour
    // on a type that can't be one, the last term refuses the slider as well, so the variable is
    // read-only even with a good range.
    const bool editable = !h.malformed && finite && numeric && t.Elements == 0 && t.Columns >= 1 && t.Columns <= 4 &&
                          (color || (slider && !h.color));
    if (!editable) {
        ValueCells(f, i, b, t);
        return false;
    }
    bool changed = false;
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x);
    if (color) {
        // The label "##v" is shared by the value widgets; they are told apart by the IDs that
        // Variable and ShowEffects have pushed.
        changed = t.Columns == 3 ? ImGui::ColorEdit3("##v", f, ImGuiColorEditFlags_Float)
                                 : ImGui::ColorEdit4("##v", f, ImGuiColorEditFlags_Float);
    } else if (isFloat) {
        const float lo = static_cast<float>(h.min);
        const float hi = static_cast<float>(h.max);
        changed = ImGui::SliderScalarN("##v", ImGuiDataType_Float, f, static_cast<int>(t.Columns), &lo, &hi, "%.3f",
                                       ImGuiSliderFlags_AlwaysClamp);
        // Once one component has changed, the loop snaps and clamps the whole vector. Steps count
        // from UIMin, and the clamp must come after the snap: with range 0 to 1 and step 0.375,
        // the value 1 rounds to 3 steps, or 1.125, and is brought back to 1.
        for (UINT c = 0; changed && c < t.Columns; ++c) {
            if (h.hasStep) f[c] = static_cast<float>(h.min + std::round((f[c] - h.min) / h.step) * h.step);
            f[c] = std::fmin(std::fmax(f[c], lo), hi);
        }
    } else {
        // The ends are rounded inwards so that the slider can't leave the annotated range: 0.5 to
        // 3.7 becomes 1 to 3.
        const INT lo = static_cast<INT>(std::ceil(h.min));
        const INT hi = static_cast<INT>(std::floor(h.max));
        changed = lo < hi && ImGui::SliderScalarN("##v", ImGuiDataType_S32, i, static_cast<int>(t.Columns), &lo, &hi, "%d",
                                                  ImGuiSliderFlags_AlwaysClamp);
        // Snapping works in double and clamps before the cast. With range 0 to 10 and step 4, the
        // value 10 is 2.5 steps, rounds to 3, gives 12 and is clamped to 10.
        for (UINT c = 0; changed && h.hasStep && c < t.Columns; ++c) {
            const double snapped = h.min + std::round((i[c] - h.min) / h.step) * h.step;
            i[c] = static_cast<INT>(std::fmin(std::fmax(snapped, lo), hi));
        }
    }
    // Checked again because the widget may have changed f. A value that isn't finite is neither
    // set nor remembered, and the next frame reads the effect's own value again.
    bool finiteNow = true;
    for (UINT c = 0; c < t.Columns; ++c) finiteNow &= std::isfinite(f[c]);
    if (changed && finiteNow) {
        if (isFloat) vec->SetFloatVector(f);
        else vec->SetIntVector(i);
        // The effect already has the value at this point; the copy is for effects made later,
        // which get it from ReapplyEdits.
        RememberEdit(file, name, t, f, i);
    }
    return true;
}

// GetMatrix fills sixteen floats, four to a row, even for a smaller matrix. The index is therefore
// r * 4 + c and not r * t.Columns + c: row 2, column 1 of a float3x3 is f[9].
void MatrixCells(ID3D10EffectMatrixVariable* m, const D3D10_EFFECT_TYPE_DESC& t) {
    float f[16] = {};
    if (FAILED(m->GetMatrix(f))) {
        ImGui::TextDisabled("(no shader reads it)");
        return;
    }
    // EndTable may be called only after BeginTable returned true, hence the early return; the
    // other tables here follow the same rule with an if block.
    if (!ImGui::BeginTable("##m", static_cast<int>(t.Columns), ImGuiTableFlags_Borders | ImGuiTableFlags_SizingFixedFit)) return;
    for (UINT r = 0; r < t.Rows && r < 4; ++r) {
        ImGui::TableNextRow();
        for (UINT c = 0; c < t.Columns && c < 4; ++c) {
            ImGui::TableSetColumnIndex(static_cast<int>(c));
            ImGui::Text("%.3g", static_cast<double>(f[r * 4 + c]));
        }
    }
    ImGui::EndTable();
}

void Thumbnail(ID3D10EffectShaderResourceVariable* resource) {
    com::Ptr<ID3D10ShaderResourceView> view;
    if (FAILED(resource->GetResource(view.ReleaseAndGetAddressOf())) || !view) {
        ImGui::TextDisabled("(none bound)");
        return;
    }
    D3D10_SHADER_RESOURCE_VIEW_DESC vd{};
    view->GetDesc(&vd);
    com::Ptr<ID3D10Resource> res;
    view->GetResource(res.ReleaseAndGetAddressOf());
    com::Ptr<ID3D10Texture2D> texture;
    // The order counts: the view must be a plain 2D one and the resource present before
    // QueryInterface is called on it. A view of a texture array or a multisampled texture ends
    // here too.
    if (vd.ViewDimension != D3D10_SRV_DIMENSION_TEXTURE2D || !res ||
        FAILED(res->QueryInterface(ID3D10Texture2D::kIid, reinterpret_cast<void**>(texture.ReleaseAndGetAddressOf())))) {
        ImGui::TextDisabled("(not a 2D texture)");
        return;
    }
    D3D10_TEXTURE2D_DESC td{};
    texture->GetDesc(&td);
    constexpr float kSide = 96.0f;
    const float aspect = td.Height > 0 ? static_cast<float>(td.Width) / static_cast<float>(td.Height) : 1.0f;
    // The longer side gets 96 units and the other follows the aspect: 512x128 is drawn as 96x24,
    // 128x512 as 24x96.
    const ImVec2 size = aspect >= 1.0f ? ImVec2(kSide, kSide / aspect) : ImVec2(kSide * aspect, kSide);
    // The view outlives the frame's draw data: the effect holds it.
    ImGui::Image(reinterpret_cast<ImTextureID>(view.Get()), size);
    ImGui::SameLine();
    ImGui::Text("%ux%u", td.Width, td.Height);
}

// The rectangle of the item ImGui handled last, with fractions cut off. It has to be asked for
// right after the item in question, before something else is drawn.
RECT ItemRect() {
    const ImVec2 a = ImGui::GetItemRectMin();
    const ImVec2 b = ImGui::GetItemRectMax();
    return RECT{static_cast<LONG>(a.x), static_cast<LONG>(a.y), static_cast<LONG>(b.x), static_cast<LONG>(b.y)};
}

// Draws one table row: name, type and value, the value's form chosen by class and element count.
// The early return stands before PushID, so ID pushes and pops stay paired.
void Variable(ID3D10EffectVariable* v, UINT index, const std::string& file, std::vector<testing::PanelVariableRow>& rows) {
    D3D10_EFFECT_VARIABLE_DESC d{};
    D3D10_EFFECT_TYPE_DESC t{};
    if (FAILED(v->GetDesc(&d)) || FAILED(v->GetType()->GetDesc(&t)) || d.Name == nullptr) return;
    ImGui::PushID(static_cast<int>(index));
    const Hints h = ReadHints(v, d.Annotations);
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    ImGui::TextUnformatted(h.label != nullptr ? Shown(h.label) : Shown(d.Name));
    // With a UIName shown, the variable's real name appears in the tooltip. This call to Shown
    // overwrites the buffer, which is fine because the label has already been drawn.
    if (h.label != nullptr && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", Shown(d.Name));
    ImGui::TableSetColumnIndex(1);
    if (t.Elements > 0) ImGui::Text("%s[%u]", t.TypeName ? Shown(t.TypeName) : "?", t.Elements);
    else ImGui::TextUnformatted(t.TypeName ? Shown(t.TypeName) : "?");
    ImGui::TableSetColumnIndex(2);
    bool editable = false;
    const bool numeric = t.Class == D3D10_SVC_SCALAR || t.Class == D3D10_SVC_VECTOR;
    const bool matrix = t.Class == D3D10_SVC_MATRIX_ROWS || t.Class == D3D10_SVC_MATRIX_COLUMNS;
    if ((numeric || matrix) && t.Elements > 0) {
        if (ImGui::BeginTable("##a", 2, ImGuiTableFlags_Borders | ImGuiTableFlags_SizingFixedFit)) {
            // Caps the rows for long arrays: of 100 elements, 64 are listed and the line below the
            // table says "... 36 more".
            for (UINT e = 0; e < t.Elements && e < kShownElements; ++e) {
                ID3D10EffectVariable* element = v->GetElement(e);
                D3D10_EFFECT_TYPE_DESC et{};
                // A skipped element must leave before PushID, or the ID stack would be left
                // unbalanced.
                if (FAILED(element->GetType()->GetDesc(&et))) continue;
                ImGui::PushID(static_cast<int>(e));
                ImGui::TableNextRow();
                ImGui::TableSetColumnIndex(0);
                ImGui::Text("[%u]", e);
                ImGui::TableSetColumnIndex(1);
                // Array elements get empty Hints, so they come out read-only. That also keeps them
                // out of RememberEdit, whose key here would be the whole array's name with no
                // element index.
                if (matrix) MatrixCells(element->AsMatrix(), et);
                else ScalarOrVector(element, et, Hints{}, file, d.Name);
                ImGui::PopID();
            }
            ImGui::EndTable();
        }
        if (t.Elements > kShownElements) ImGui::TextDisabled("... %u more", t.Elements - kShownElements);
    } else if (numeric) {
        editable = ScalarOrVector(v, t, h, file, d.Name);
    } else if (matrix) {
        MatrixCells(v->AsMatrix(), t);
    } else if (t.Class == D3D10_SVC_OBJECT && t.Type != D3D10_SVT_SAMPLER && t.Type != D3D10_SVT_BLEND &&
               t.Type != D3D10_SVT_DEPTHSTENCIL && t.Type != D3D10_SVT_RASTERIZER && t.Type != D3D10_SVT_STRING) {
        Thumbnail(v->AsShaderResource());
    } else {
        ImGui::TextDisabled("-");
    }
    // Rows beyond the reserved capacity are dropped, so the caller must reserve before drawing; a
    // vector without capacity gets no rows. ItemRect comes after the value so that it measures the
    // value cell and not the name.
    if (rows.size() < rows.capacity()) rows.push_back({file.c_str(), d.Name, editable, ItemRect()});
    ImGui::PopID();
}

void Techniques(ID3D10Effect* effect, UINT count) {
    for (UINT k = 0; k < count; ++k) {
        ID3D10EffectTechnique* technique = effect->GetTechniqueByIndex(k);
        D3D10_TECHNIQUE_DESC td{};
        // Skipping before Indent keeps it paired with the Unindent at the end of the loop body.
        if (FAILED(technique->GetDesc(&td)) || td.Name == nullptr) continue;
        ImGui::BulletText("%s", Shown(td.Name));
        ImGui::Indent();
        for (UINT p = 0; p < td.Passes; ++p) {
            D3D10_PASS_DESC pd{};
            if (FAILED(technique->GetPassByIndex(p)->GetDesc(&pd)) || pd.Name == nullptr) continue;
            ImGui::Text("pass %s", Shown(pd.Name));
        }
        ImGui::Unindent();
    }
}

}  // namespace

void ShowEffects(ID3D10Device* device, std::vector<testing::PanelVariableRow>& rows) {
    for (d3dx10::Effect* effect : d3dx10::LiveEffects()) {
        com::Ptr<ID3D10Device> owner;
        // GetDevice hands out a reference, which the smart pointer gives back at the end of each
        // turn of the loop.
        effect->GetDevice(owner.ReleaseAndGetAddressOf());
        if (owner.Get() != device) continue;
        D3D10_EFFECT_DESC ed{};
        effect->GetDesc(&ed);
        // The effect's address is the ID, so two live effects made from the same file keep
        // separate tree states and widgets.
        ImGui::PushID(effect);
        if (ImGui::TreeNodeEx("##effect", ImGuiTreeNodeFlags_DefaultOpen, "%s", Shown(effect->FileName()))) {
            if (ImGui::TreeNode("##techniques", "Techniques (%u)", ed.Techniques)) {
                Techniques(effect, ed.Techniques);
                ImGui::TreePop();
            }
            if (ImGui::TreeNodeEx("##variables", ImGuiTreeNodeFlags_DefaultOpen, "Variables (%u)", ed.GlobalVariables)) {
                if (ImGui::BeginTable("##vars", 3, ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg | ImGuiTableFlags_Resizable)) {
                    ImGui::TableSetupColumn("name", ImGuiTableColumnFlags_WidthFixed, 110.0f);
                    ImGui::TableSetupColumn("type", ImGuiTableColumnFlags_WidthFixed, 72.0f);
                    ImGui::TableSetupColumn("value", ImGuiTableColumnFlags_WidthStretch);
                    for (UINT k = 0; k < ed.GlobalVariables; ++k) Variable(effect->GetVariableByIndex(k), k, effect->FileName(), rows);
                    ImGui::EndTable();
                }
                ImGui::TreePop();
            }
            ImGui::TreePop();
        }
        ImGui::PopID();
    }
}

// Goes through the remembered edits only when the effects' generation has changed. Each edit is
// offered to the live effects of this device made from its file, then kept or dropped by the
// outcome.
void ReapplyEdits(ID3D10Device* device) {
    Edits& s = State();
    const std::uint64_t generation = d3dx10::LiveEffectsGeneration();
    if (generation == s.generation) return;
    s.generation = generation;
    for (std::size_t k = 0; k < s.list.size();) {
        const Edit& edit = s.list[k];
        // loaded tells a file with no live effect from one whose effect no longer fits. In the
        // first case the edit is kept, since the file's effect may be made again; in the second it
        // is dropped.
        bool loaded = false;
        bool given = false;
        for (d3dx10::Effect* effect : d3dx10::LiveEffects()) {
            com::Ptr<ID3D10Device> owner;
            effect->GetDevice(owner.ReleaseAndGetAddressOf());
            if (owner.Get() != device || effect->FileName() != edit.file) continue;
            loaded = true;
            ID3D10EffectVariable* v = effect->GetVariableByName(edit.name.c_str());
            D3D10_EFFECT_TYPE_DESC t{};
            // GetVariableByName reports a missing name through an invalid variable rather than
            // null, hence IsValid. The type tests catch a variable that kept its name but changed,
            // such as float3 to float4, where the old value would no longer fit.
            if (!v->IsValid() || FAILED(v->GetType()->GetDesc(&t)) || t.TypeName == nullptr || edit.typeName != t.TypeName ||
                t.Elements != edit.elements || t.Type != edit.type) {
                continue;
            }
            // One success among several effects of the same file is enough to keep the edit. Only
            // float and int variables are editable, so a type other than float means the value is
            // in edit.i.
            given |= SUCCEEDED(edit.type == D3D10_SVT_FLOAT ? v->AsVector()->SetFloatVector(edit.f) : v->AsVector()->SetIntVector(edit.i));
        }
        // The file's effect no longer has the variable: the edit ends with it.
        if (loaded && !given) s.list.erase(s.list.begin() + static_cast<std::ptrdiff_t>(k));
        else ++k;
    }
}

// Drops the memory of the edits only; values already set in live effects stay. Resetting the
// generation makes the next ReapplyEdits do its pass instead of returning early.
void ForgetEdits() {
    State().list.clear();
    State().generation = ~std::uint64_t{0};
}

}  // namespace framework::panel
