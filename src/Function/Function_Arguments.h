// The report shared by the built-ins that refuse a call with fewer
// arguments than they read, and the guard that makes it.
#pragma once

#include "Code/Code_Function.h"

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

// "<routine>() - wrong number of arguments" as a non-fatal runtime error,
// naming the routine being called.
void Builtin_ReportArgumentCount();

// The routine registered for a built-in that reads `reads` arguments: a call
// with fewer is refused with the report above, so no routine reads past the
// argument array.
template <TRoutine routine, int reads>
void Builtin_ReadsAtLeast(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (argc < reads)
        Builtin_ReportArgumentCount();
    else
        routine(result, self, other, argc, args);
}

// Argument i read with the getter of the parameter type: int32_t and
// uint32_t as 32-bit integers (colours too), float as a single-precision
// real, bool as a flag, int64_t as a texture value or pointer.
template <class T>
T Builtin_ReadArg(RValue* args, int i);
template <>
inline int32_t Builtin_ReadArg<int32_t>(RValue* args, int i) { return GetArgInt32(args, i); }
template <>
inline uint32_t Builtin_ReadArg<uint32_t>(RValue* args, int i) { return uint32_t(GetArgInt32(args, i)); }
template <>
inline float Builtin_ReadArg<float>(RValue* args, int i) { return GetArgFloat(args, i); }
template <>
inline bool Builtin_ReadArg<bool>(RValue* args, int i) { return GetArgBool(args, i); }
template <>
inline int64_t Builtin_ReadArg<int64_t>(RValue* args, int i) { return int64_t(GetArgIntOrPointer(args, i)); }

template <auto operation>
struct Builtin_OperationCall;

// The built-in of an engine operation: its arguments read in order by their
// parameter types, a call with fewer refused, a returned value made the
// real result.
template <class Result, class... Parameters, Result (*operation)(Parameters...)>
struct Builtin_OperationCall<operation> {
    // A braced list reads the arguments in order, first to last.
    template <size_t... Index>
    static std::tuple<Parameters...> Read([[maybe_unused]] RValue* args, std::index_sequence<Index...>)
    {
        return std::tuple<Parameters...>{Builtin_ReadArg<Parameters>(args, int(Index))...};
    }

    static void Call(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
    {
        if (argc < int(sizeof...(Parameters))) {
            Builtin_ReportArgumentCount();
            return;
        }
        const std::tuple<Parameters...> values = Read(args, std::index_sequence_for<Parameters...>{});
        if constexpr (std::is_void_v<Result>)
            std::apply(operation, values);
        else
            ValueSetReal(result, double(std::apply(operation, values)));
    }
};

template <auto operation>
constexpr TRoutine Builtin_Operation = Builtin_OperationCall<operation>::Call;
