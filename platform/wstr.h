// The wide-string functions the programs rely on, over UTF-16 strings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace platform {

// Case-insensitive comparison that folds ASCII letters only, so that it
// agrees with the index order; other code units compare by value.
int _wcsicmp(std::u16string_view a, std::u16string_view b);

// Leading white space, an optional sign, decimal digits; no digits reads 0.
// Values beyond the 32-bit range stop at its ends.
std::int32_t _wtol(std::u16string_view text);

// White space as the wide-character classification counts it.
bool IsWideSpace(char16_t c);
std::u16string Trim(std::u16string_view text);
std::u16string TrimLeft(std::u16string_view text);
std::u16string TrimRight(std::u16string_view text);

// "%d" and "%s" formatting: each %d takes the next integer argument, each %s
// the next string argument; "%%" is a percent sign.
namespace detail {
struct FormatArg {
    bool isNumber;
    long long number;
    std::u16string_view text;
};
std::u16string FormatArgs(std::u16string_view format, const FormatArg* args, std::size_t count);
template <typename T>
FormatArg MakeArg(const T& value)
{
    if constexpr (std::is_integral_v<T>)
        return {true, static_cast<long long>(value), {}};
    else
        return {false, 0, std::u16string_view(value)};
}
} // namespace detail

template <typename... Args>
std::u16string Format(std::u16string_view format, const Args&... args)
{
    const detail::FormatArg list[] = {detail::MakeArg(args)..., {false, 0, {}}};
    return detail::FormatArgs(format, list, sizeof...(Args));
}

} // namespace platform
