// The field routines of the layer built-ins: a setter and a getter per field
// of a record found from argument 0, made from one template each, with the
// argument conversions and result forms the routines use.
#pragma once

#include "Base/Error.h"
#include "Code/Code_Function.h"

#include <cmath>
#include <string>
#include <type_traits>

namespace LayerFields {

inline std::string RoutineName()
{
    return g_currentBuiltin != nullptr ? g_currentBuiltin->name : "(null)";
}

// Through the error reporter, not fatal.
inline void Report(const std::string& text)
{
    Error_Report(text.c_str(), false);
}

// Field routines: a setter and a getter per field of a record found from
// argument 0, through one template each.

enum class In { Int, Whole, Bool, Real, RealTruncatedLow32, NonZero };
enum class Out { Plain, Signed, Unsigned };

template <class Field>
inline Field Convert(In in, RValue* args, int i)
{
    switch (in) {
    case In::Int: return Field(GetArgInt32(args, i));
    case In::Whole: return Field(uint32_t(GetArgInt32(args, i)));
    case In::Bool: return Field(GetArgBool(args, i) ? 1 : 0);
    case In::Real: return Field(GetArgFloat(args, i));
    case In::RealTruncatedLow32: {
        const double v = GetArgReal(args, i);
        return Field(uint32_t(std::isfinite(v) && std::fabs(v) < 9.2e18 ? int64_t(v) : 0));
    }
    case In::NonZero: return Field(GetArgReal(args, i) != 0 ? 1 : 0);
    }
    return Field{};
}

// The tile field routines name themselves in double quotes in their count report.
template <bool quoted>
inline bool FieldCount(int argc, int expected)
{
    if (argc == expected) return true;
    Report(quoted ? "\"" + RoutineName() + "\"() - wrong number of arguments"
                  : RoutineName() + "() - wrong number of arguments");
    return false;
}

template <auto find, auto member, In in, bool quoted = false>
BUILTIN_ROUTINE(SetField)
{
    ValueSetReal(result, -1);
    if (!FieldCount<quoted>(argc, 2)) return;
    if (auto* record = find(args)) {
        using Field = std::remove_reference_t<decltype(record->*member)>;
        record->*member = Convert<Field>(in, args, 1);
    }
}

template <auto find, auto member, Out out = Out::Plain, bool quoted = false>
BUILTIN_ROUTINE(GetField)
{
    ValueSetReal(result, -1);
    if (!FieldCount<quoted>(argc, 1)) return;
    if (auto* record = find(args)) {
        const auto value = record->*member;
        if constexpr (std::is_integral_v<decltype(value)>) {
            if (out == Out::Signed) return ValueSetReal(result, double(int32_t(value)));
            if (out == Out::Unsigned) return ValueSetReal(result, double(uint32_t(value)));
        }
        ValueSetReal(result, double(value));
    }
}

} // namespace LayerFields
