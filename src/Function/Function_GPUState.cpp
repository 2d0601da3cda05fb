// The GPU-state built-ins: setters write the wanted values of the render-state
// cache (their result is -1), getters read them back; the state stack, and
// whole-state snapshots as maps keyed by the state names.
#include "Base/Error.h"
#include "Code/Code_Function.h"
#include "Function/Function_3DRoutines.h"
#include "Function/Function_Arguments.h"
#include "Function/Function_Data_Structures.h"
#include "Function/Function_Graphics.h"
#include "Graphics_API/Graphics_Colour.h"
#include "Graphics_API/Graphics_GPUState.h"
#include "Support/Support_DsMap.h"
#include "Support/Support_DsPool.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Lets scripts read and change the render and sampler states held by GPUState. Setters check their
// argument count, convert the values and pass them to Set, or to the texture functions of the
// graphics layer for filtering and repeat; getters fetch from GPUState again. Fractional values
// travel as the bits of a 32-bit float, with Bits and Real as the two directions. One table of
// state names serves both F_GetState and F_SetState, so a map made by the first can be applied by
// the second. Templates turn a few routine bodies into many entries of the table at the end.
constexpr uint32_t kStages = uint32_t(GPUState::SAMPLER_STAGE_COUNT);

// One row links a snapshot key to its state and tells how the 32 bits are to be read.
struct StateName {
    const char* key;
    uint32_t state;
    bool real; // the state holds the bits of a 32-bit real
};
// Walked when a snapshot is made and when it is applied, so a new row works in both directions.
// Keys are compared whole and by case; after a key is renamed, maps holding the old one lose that
// state without a message.
const StateName kRenderStateNames[] = {
    {"blendenable", GPU_RS_ALPHABLENDENABLE, false},
    {"ztestenable", GPU_RS_ZENABLE, false},
    {"zfunc", GPU_RS_ZFUNC, false},
    {"zwriteenable", GPU_RS_ZWRITEENABLE, false},
    {"fogenable", GPU_RS_FOGENABLE, false},
    {"fogcolor", GPU_RS_FOGCOLOR, false},
    {"fogstart", GPU_RS_FOGSTART, true},
    {"fogend", GPU_RS_FOGEND, true},
    {"cullmode", GPU_RS_CULLMODE, false},
    {"srcblend", GPU_RS_SRCBLEND, false},
    {"destblend", GPU_RS_DESTBLEND, false},
    {"srcblendalpha", GPU_RS_SRCBLENDALPHA, false},
    {"destblendalpha", GPU_RS_DESTBLENDALPHA, false},
    {"sepalphaenable", GPU_RS_SEPARATEALPHABLENDENABLE, false},
    {"colorwriteenable", GPU_RS_COLORWRITEENABLE, false},
    {"alphatestenable", GPU_RS_ALPHATESTENABLE, false},
    {"alphatestref", GPU_RS_ALPHAREF, false},
    {"alphatestfunc", GPU_RS_ALPHAFUNC, false},
};
// The position in this array is the sampler kind passed to GPUState, so the order must not change.
// A stage number follows the prefix in a key, as in "addressu2".
const char* const kSamplerPrefixes[] = {"magfilter", "minfilter", "addressu", "addressv"};

// Copies the bytes instead of converting the number: 1.0f becomes 0x3F800000, not 1. memcpy is
// used because reading a float through a uint32_t pointer breaks the aliasing rules.
uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// The inverse of Bits; it is meaningful only for states that were stored through Bits, such as the
// fog distances.
float Real(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

uint32_t State(uint32_t id)
{
    return GPUState::GetRenderState(id);
}

void Set(uint32_t id, uint32_t value)
{
    GPUState::SetRenderState(id, value);
}

// The texts passed in begin with "()", so they follow the routine's name directly.
void Report(const char* name, const char* what)
{
    Error_ReportRuntime((std::string(name) + what).c_str(), false);
}

// The arguments of a setter that takes n values or one array of exactly n;
// false after the report for a wrong count or a bad array.
bool ReadValues(int argc, RValue* args, int n, int32_t* out, const char* countError, const char* arrayError)
{
    // Callers ask for 2 or 4 values, so a single argument can only mean the array form.
    if (argc == n) {
        for (int i = 0; i < n; ++i)
            out[i] = GetArgInt32(args, i);
        return true;
    }
    if (argc != 1) {
        Error_ReportRuntime(countError, false);
        return false;
    }
    const RValue& a = args[0];
    // The row count is tested before rows[0] is touched. Just the first row counts, and a longer
    // array is refused like a shorter one; out is left unwritten on each failure.
    if (ValueKind(a) != VALUE_ARRAY || !a.pArray || a.pArray->rowCount < 1 || a.pArray->rows[0].length != n) {
        Error_ReportRuntime(arrayError, false);
        return false;
    }
    for (int i = 0; i < n; ++i)
        out[i] = int32_t(ValueToInt64(a.pArray->rows[0].elements[i]));
    return true;
}

// Setters of one value, each with its own wording for a wrong count.
enum class OneValue { Switch, Parameter, Count };

// The template arguments fix the state, the error text and the conversion, so each table entry is
// a routine of its own although the body is written once.
template <uint32_t state, OneValue check, bool flag>
BUILTIN_ROUTINE(F_SetOne)
{
    ValueSetReal(result, -1);
    if (argc != 1) {
        // The name comes from the built-in now being called, because one body serves several of
        // them.
        const char* name = g_currentBuiltin ? g_currentBuiltin->name : "";
        // The switches' text holds a form feed (code 12) where "/f" was meant.
        if (check == OneValue::Switch)
            Report(name, "() - wrong number of parameters (takes a single true\x0c" "alse parameter)");
        else if (check == OneValue::Parameter)
            Report(name, "() - should be passed a single parameter");
        else
            Builtin_ReportArgumentCount();
        return;
    }
    // With flag set, the stored value is 0 or 1. Without it the number is stored as given:
    // gpu_set_blendenable(2) stores 2, which gpu_get_blendenable still answers as 1.
    Set(state, flag ? (GetArgBool(args, 0) ? 1 : 0) : uint32_t(GetArgInt32(args, 0)));
}

// Reads its arguments itself instead of using ReadValues, which delivers integers and would cut
// the fractions off start and end.
BUILTIN_ROUTINE(F_SetFog)
{
    ValueSetReal(result, -1);
    int32_t enable = 0, colour = 0;
    float start = 0, end = 0;
    if (argc == 4) {
        enable = GetArgInt32(args, 0);
        colour = GetArgInt32(args, 1);
        start = GetArgFloat(args, 2);
        end = GetArgFloat(args, 3);
    } else if (argc != 1) {
        Error_ReportRuntime("gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))",
                            false);
        return;
    } else {
        const RValue& a = args[0];
        // Same conditions as in ReadValues: a real array, at least one row, and exactly four
        // values in the first.
        if (ValueKind(a) != VALUE_ARRAY || !a.pArray || a.pArray->rowCount < 1 || a.pArray->rows[0].length != 4) {
            Error_ReportRuntime("gpu_set_fog() - invalid array (must be 4 values)", false);
            return;
        }
        RValue* e = a.pArray->rows[0].elements;
        enable = int32_t(ValueToInt64(e[0]));
        colour = int32_t(ValueToInt64(e[1]));
        start = float(ValueToReal(e[2]));
        end = float(ValueToReal(e[3]));
    }
    Set(GPU_RS_FOGENABLE, uint32_t(enable));
    // Switching fog off leaves colour, start and end as they were, so the values passed with
    // enable 0 are dropped.
    if (enable == 0)
        return;
    // The script's colour is converted before it is stored, with full alpha.
    Set(GPU_RS_FOGCOLOR, Colour_ToARGB(uint32_t(colour), 0xFF));
    Set(GPU_RS_FOGSTART, Bits(start));
    Set(GPU_RS_FOGEND, Bits(end));
}

// Writes all five blend states together, so no alpha factor or separate switch of an earlier mode
// stays behind. Every blend setter here ends in this call.
void SetBlend(uint32_t source, uint32_t destination, uint32_t sourceAlpha, uint32_t destinationAlpha, bool separate)
{
    Set(GPU_RS_SRCBLEND, source);
    Set(GPU_RS_DESTBLEND, destination);
    Set(GPU_RS_SRCBLENDALPHA, sourceAlpha);
    Set(GPU_RS_DESTBLENDALPHA, destinationAlpha);
    Set(GPU_RS_SEPARATEALPHABLENDENABLE, separate ? 1 : 0);
}

BUILTIN_ROUTINE(F_SetBlendMode)
{
    ValueSetReal(result, -1);
    if (argc != 1) {
        Error_ReportRuntime("gpu_set_blendmode() - should be passed a single parameter", false);
        return;
    }
    // These factors stand for mode 0 and for every number without a case of its own, so mode 9
    // acts like mode 0. F_GetBlendMode recognises the same four pairs; a mode added here needs its
    // pair there too.
    uint32_t source = 5, destination = 6;
    switch (GetArgInt32(args, 0)) {
    case 1: destination = 2; break;
    case 2: destination = 4; break;
    case 3: source = 1, destination = 4; break;
    default: break;
    }
    SetBlend(source, destination, source, destination, false);
}

BUILTIN_ROUTINE(F_SetBlendModeExt)
{
    ValueSetReal(result, -1);
    int32_t v[2];
    // The same pair is given for colour and alpha, which lets F_GetBlendMode still recognise it:
    // factors 5 and 2 read back as mode 1.
    if (ReadValues(argc, args, 2, v, "gpu_set_blendmode_ext() - should be passed two parameters",
                   "gpu_set_blendmode_ext() - invalid array (must be 2 values)"))
        SetBlend(uint32_t(v[0]), uint32_t(v[1]), uint32_t(v[0]), uint32_t(v[1]), false);
}

BUILTIN_ROUTINE(F_SetBlendModeExtSepAlpha)
{
    ValueSetReal(result, -1);
    int32_t v[4];
    // The separate switch is turned on even when both pairs are equal.
    if (ReadValues(argc, args, 4, v, "gpu_set_blendmode_ext_sepalpha() - should be passed four parameters",
                   "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)"))
        SetBlend(uint32_t(v[0]), uint32_t(v[1]), uint32_t(v[2]), uint32_t(v[3]), true);
}

BUILTIN_ROUTINE(F_SetColourWriteEnable)
{
    ValueSetReal(result, -1);
    int32_t v[4];
    // Any value other than 0 sets its bit, in the order 1, 2, 4, 8. The arguments 1, 0, 1, 1 give
    // 1 + 4 + 8 = 13.
    if (ReadValues(argc, args, 4, v, "gpu_set_colourwriteenable() - should be passed four parameters",
                   "gpu_set_colourwriteenable() - invalid array (must be 4 values)"))
        Set(GPU_RS_COLORWRITEENABLE, (v[0] ? 1u : 0u) | (v[1] ? 2u : 0u) | (v[2] ? 4u : 0u) | (v[3] ? 8u : 0u));
}

// Texture filtering (sampler kinds 0 and 1) or repeat (2 and 3) for all
// stages, or one stage.
template <bool filter>
BUILTIN_ROUTINE(F_SetSampler)
{
    ValueSetReal(result, -1);
    if (argc != 1) {
        Report(g_currentBuiltin ? g_currentBuiltin->name : "", "() - should be passed a single parameter");
        return;
    }
    // filter is a template constant, so each of the two built-ins made from this body takes one
    // branch only.
    if (filter)
        Graphics_SetTextureInterpolation(GetArgBool(args, 0));
    else
        Graphics_SetTextureRepeat(GetArgBool(args, 0));
}

template <bool filter>
BUILTIN_ROUTINE(F_SetSamplerStage)
{
    ValueSetReal(result, -1);
    if (argc != 2) {
        Error_ReportRuntime(filter ? "gpu_set_texfilter_ext() - incorrect number of parameters, should be (stage,linear)"
                                   : "gpu_set_texrepeat_ext() - incorrect number of parameters, should be (stage,repeat)",
                            false);
        return;
    }
    const uint32_t stage = uint32_t(GetArgInt32(args, 0));
    // The cast turns -1 into 4294967295, so this one comparison drops negative stages as well as
    // those too high. Nothing is reported, and the result stays -1.
    if (stage >= kStages)
        return;
    if (filter)
        Graphics_SetTextureInterpolationStage(stage, GetArgBool(args, 1));
    else
        Graphics_SetTextureRepeatStage(stage, GetArgBool(args, 1));
}

// Getters that take no arguments: a count is reported under the routine's
// name, or the given one, and the result is `refused`.
bool NoArguments(int argc, RValue& result, double refused, const char* name = nullptr)
{
    if (argc == 0)
        return true;
    Report(name ? name : (g_currentBuiltin ? g_currentBuiltin->name : ""), "() - shouldn't take any arguments");
    // The refusal value is written here, so a caller only has to return when it gets false.
    ValueSetReal(result, refused);
    return false;
}

// With flag set, any stored value other than 0 is answered as 1; otherwise the stored number is
// returned unchanged.
template <uint32_t state, bool flag>
BUILTIN_ROUTINE(F_GetOne)
{
    if (NoArguments(argc, result, 0))
        ValueSetReal(result, flag ? (State(state) != 0 ? 1 : 0) : double(State(state)));
}

BUILTIN_ROUTINE(F_GetFog)
{
    // Start and end are stored as float bits and need Real; the colour is the stored value, as
    // F_SetFog left it after conversion.
    const double values[4] = {State(GPU_RS_FOGENABLE) != 0 ? 1.0 : 0.0, double(State(GPU_RS_FOGCOLOR)),
                              Real(State(GPU_RS_FOGSTART)), Real(State(GPU_RS_FOGEND))};
    Graphics_MakeArrayResult(result, 4, values);
}

BUILTIN_ROUTINE(F_GetBlendMode)
{
    if (!NoArguments(argc, result, -1))
        return;
    const uint32_t source = State(GPU_RS_SRCBLEND), destination = State(GPU_RS_DESTBLEND);
    double mode = -1;
    // Only a blend whose alpha factors equal its colour factors can be one of the numbered modes;
    // otherwise the answer is -1. The separate switch itself is not looked at, so 5, 6, 5, 6 set
    // through the four-value setter still reads as mode 0.
    if (source == State(GPU_RS_SRCBLENDALPHA) && destination == State(GPU_RS_DESTBLENDALPHA)) {
        if (source == 5 && destination == 2)
            mode = 1;
        else if (source == 5 && destination == 4)
            mode = 2;
        else if (source == 5 && destination == 6)
            mode = 0;
        else if (source == 1 && destination == 4)
            mode = 3;
    }
    ValueSetReal(result, mode);
}

template <int count>
BUILTIN_ROUTINE(F_GetBlendModeExt)
{
    if (!NoArguments(argc, result, -1))
        return;
    // The order matters for the two-value form, which passes a count of 2 and so returns the first
    // two, the colour factors.
    const double values[4] = {double(State(GPU_RS_SRCBLEND)), double(State(GPU_RS_DESTBLEND)),
                              double(State(GPU_RS_SRCBLENDALPHA)), double(State(GPU_RS_DESTBLENDALPHA))};
    Graphics_MakeArrayResult(result, count, values);
}

BUILTIN_ROUTINE(F_GetColourWriteEnable)
{
    if (!NoArguments(argc, result, 0, "gpu_get_colorwriteenable_r"))
        return;
    // Takes apart what F_SetColourWriteEnable packed: 13 gives 1, 0, 1, 1.
    const uint32_t mask = State(GPU_RS_COLORWRITEENABLE);
    const double values[4] = {double(mask & 1), double((mask >> 1) & 1), double((mask >> 2) & 1),
                              double((mask >> 3) & 1)};
    Graphics_MakeArrayResult(result, 4, values);
}

// 1 when stage 0's (or the given stage's) sampler kind is 0: linear
// filtering for kind 0, repeat for kind 2.
template <uint32_t kind>
BUILTIN_ROUTINE(F_GetSampler)
{
    // Stage 0 answers for all stages, since the matching setter writes them all. After a stage
    // setter the other stages may differ from it.
    if (NoArguments(argc, result, 0))
        ValueSetReal(result, GPUState::GetSamplerState(0, kind) == 0 ? 1 : 0);
}

template <uint32_t kind>
BUILTIN_ROUTINE(F_GetSamplerStage)
{
    if (argc != 1) {
        Error_ReportRuntime(kind == GPU_SAMP_MAGPOINT
                                ? "gpu_get_texfilter_ext() - wrong number of arguments - should take stage index"
                                : "gpu_get_texrepeat_ext() - wrong number of arguments - should take stage index",
                            false);
        ValueSetReal(result, 0);
        return;
    }
    const uint32_t stage = uint32_t(GetArgInt32(args, 0));
    // The range test comes first, so GetSamplerState is not asked about a stage that does not
    // exist. Such a stage, negative ones included, answers 0 without a report.
    ValueSetReal(result, stage < kStages && GPUState::GetSamplerState(stage, kind) == 0 ? 1 : 0);
}

// Pushing and popping take no arguments and leave the result untouched.
BUILTIN_ROUTINE(F_PushState)
{
    GPUState::Push();
}

BUILTIN_ROUTINE(F_PopState)
{
    GPUState::Pop();
}

BUILTIN_ROUTINE(F_GetState)
{
    // Each call creates a new map and hands its index to the script; nothing here destroys it
    // again.
    const int32_t index = CreateDsMap({});
    for (const StateName& name : kRenderStateNames) {
        const uint32_t value = State(name.state);
        // A real converts fogstart bits back to the distance, so scripts see 100 and not its bit
        // pattern. Other states fit exactly, as a double holds every 32-bit integer.
        DsMap_AddReal(index, name.key, name.real ? double(Real(value)) : double(value));
    }
    char key[32];
    for (uint32_t kind = 0; kind < 4; ++kind)
        for (uint32_t stage = 0; stage < kStages; ++stage) {
            // The longest prefix has 9 characters and a 32-bit number at most 10 digits, so with
            // the terminator 20 of the 32 bytes are enough.
            std::snprintf(key, sizeof key, "%s%u", kSamplerPrefixes[kind], stage);
            DsMap_AddReal(index, key, double(GPUState::GetSamplerState(stage, kind)));
        }
    ValueSetReal(result, index);
}

// One snapshot entry: a known render-state key or a sampler prefix with its
// stage; other keys (and keys that are not texts) are ignored.
void SetStateEntry(const DsMapEntry& entry)
{
    // Maps may hold keys of other kinds, and pString may be read only when the key is a string.
    if (ValueKind(entry.key) != VALUE_STRING)
        return;
    RValue value = entry.value;
    const char* key = entry.key.pString && entry.key.pString->text ? entry.key.pString->text : "";
    for (const StateName& name : kRenderStateNames)
        if (std::strcmp(key, name.key) == 0) {
            // Going through a 64-bit integer keeps values above the int32_t range: a fogcolor of
            // 4278190335 is stored as 0xFF0000FF. Fog distances take the other branch and are
            // stored as float bits.
            Set(name.state, name.real ? Bits(float(ValueToReal(value))) : uint32_t(ValueToInt64(value)));
            return;
        }
    for (uint32_t kind = 0; kind < 4; ++kind) {
        const size_t length = std::strlen(kSamplerPrefixes[kind]);
        // No prefix is the beginning of another, so at most one of them fits a key and the loop
        // can end after it.
        if (std::strncmp(key, kSamplerPrefixes[kind], length) != 0)
            continue;
        const long stage = std::strtol(key + length, nullptr, 10);
        // The check is made on the signed number, before the cast, so a key such as "magfilter-1"
        // changes nothing.
        if (stage >= 0 && stage < long(kStages))
            GPUState::SetSamplerState(uint32_t(stage), kind, uint32_t(ValueToInt64(value)));
        return;
    }
}

BUILTIN_ROUTINE(F_SetState)
{
    ValueSetReal(result, -1);
    if (argc != 1) {
        Error_ReportRuntime("gpu_set_state() - wrong number of arguments - should take ds_map", false);
        return;
    }
    const CDS_Map* map = DsMap_Get(GetArgInt32(args, 0));
    if (!map) {
        Error_ReportRuntime("gpu_set_state() - ds_map index is invalid", false);
        return;
    }
    // Each entry is applied by itself, so a map with only some of the keys changes only those
    // states and leaves the rest alone.
    map->ForEachEntry([](const DsMapEntry& entry) { SetStateEntry(entry); });
}

// The template arguments decide how an entry behaves. Getters of switches use flag true, and so
// answer 0 or 1 whatever number their setter stored. The setters of several values also take one
// array, which their bodies tell apart by argc.
const BuiltinTableEntry kGPUStateBuiltins[] = {
    {"gpu_set_blendenable", F_SetOne<GPU_RS_ALPHABLENDENABLE, OneValue::Switch, false>, 1, true},
    {"gpu_set_ztestenable", F_SetOne<GPU_RS_ZENABLE, OneValue::Switch, false>, 1, true},
    {"gpu_set_zfunc", F_SetOne<GPU_RS_ZFUNC, OneValue::Parameter, false>, 1, true},
    {"gpu_set_zwriteenable", F_SetOne<GPU_RS_ZWRITEENABLE, OneValue::Switch, true>, 1, true},
    {"gpu_set_fog", F_SetFog, 4, true},
    {"gpu_set_cullmode", F_SetOne<GPU_RS_CULLMODE, OneValue::Parameter, false>, 1, true},
    {"gpu_set_blendmode", F_SetBlendMode, 1, true},
    {"gpu_set_blendmode_ext", F_SetBlendModeExt, 2, true},
    {"gpu_set_blendmode_ext_sepalpha", F_SetBlendModeExtSepAlpha, 4, true},
    {"gpu_set_colorwriteenable", F_SetColourWriteEnable, 4, true},
    {"gpu_set_alphatestenable", F_SetOne<GPU_RS_ALPHATESTENABLE, OneValue::Switch, true>, 1, true},
    {"gpu_set_alphatestref", F_SetOne<GPU_RS_ALPHAREF, OneValue::Count, false>, 1, true},
    {"gpu_set_alphatestfunc", F_SetOne<GPU_RS_ALPHAFUNC, OneValue::Parameter, false>, 1, true},
    {"gpu_set_texfilter", F_SetSampler<true>, 1, true},
    {"gpu_set_texfilter_ext", F_SetSamplerStage<true>, 2, true},
    {"gpu_set_texrepeat", F_SetSampler<false>, 1, true},
    {"gpu_set_texrepeat_ext", F_SetSamplerStage<false>, 2, true},
    {"gpu_get_blendenable", F_GetOne<GPU_RS_ALPHABLENDENABLE, true>, 0, true},
    {"gpu_get_ztestenable", F_GetOne<GPU_RS_ZENABLE, true>, 0, true},
    {"gpu_get_zfunc", F_GetOne<GPU_RS_ZFUNC, false>, 0, true},
    {"gpu_get_cullmode", F_GetOne<GPU_RS_CULLMODE, false>, 0, true},
    {"gpu_get_blendmode", F_GetBlendMode, 0, true},
    {"gpu_get_blendmode_ext", F_GetBlendModeExt<2>, 0, true},
    {"gpu_get_blendmode_ext_sepalpha", F_GetBlendModeExt<4>, 0, true},
    {"gpu_get_blendmode_src", F_GetOne<GPU_RS_SRCBLEND, false>, 0, true},
    {"gpu_get_blendmode_dest", F_GetOne<GPU_RS_DESTBLEND, false>, 0, true},
    {"gpu_get_blendmode_srcalpha", F_GetOne<GPU_RS_SRCBLENDALPHA, false>, 0, true},
    {"gpu_get_blendmode_destalpha", F_GetOne<GPU_RS_DESTBLENDALPHA, false>, 0, true},
    {"gpu_get_colorwriteenable", F_GetColourWriteEnable, 0, true},
    {"gpu_get_alphatestenable", F_GetOne<GPU_RS_ALPHATESTENABLE, true>, 0, true},
    {"gpu_get_alphatestref", F_GetOne<GPU_RS_ALPHAREF, false>, 0, true},
    {"gpu_get_alphatestfunc", F_GetOne<GPU_RS_ALPHAFUNC, false>, 0, true},
    {"gpu_get_texfilter", F_GetSampler<GPU_SAMP_MAGPOINT>, 0, true},
    {"gpu_get_texfilter_ext", F_GetSamplerStage<GPU_SAMP_MAGPOINT>, 1, true},
    {"gpu_get_texrepeat", F_GetSampler<GPU_SAMP_CLAMPU>, 0, true},
    {"gpu_get_texrepeat_ext", F_GetSamplerStage<GPU_SAMP_CLAMPU>, 1, true},
    {"gpu_get_zwriteenable", F_GetOne<GPU_RS_ZWRITEENABLE, true>, 0, true},
    {"gpu_get_fog", F_GetFog, 0, true},
    {"gpu_push_state", F_PushState, 0, true},
    {"gpu_pop_state", F_PopState, 0, true},
    {"gpu_get_state", F_GetState, 0, true},
    {"gpu_set_state", F_SetState, 1, true},
};

} // namespace

void GPUState_RegisterBuiltins()
{
    Builtin_RegisterTable(kGPUStateBuiltins);
}
