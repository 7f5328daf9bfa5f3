/*
 * Feeds letter keys to a libhangul context and turns its answers into UTF-16. Press and Flush
 * append finished text to m_commit until TakeCommit empties it, while the unfinished syllable
 * stays in the library, where Preedit reads it. Without a context, calls do nothing and give false
 * or empty text.
 */
#include "platform/hangulinput.h"

#include <hangul.h>
#include <utility>

namespace platform {

namespace {

std::u16string ToUtf16(const ucschar* text)
{
    std::u16string out;
    for (; text && *text; ++text) {
        const ucschar c = *text;
        if (c < 0x10000) {
            out += static_cast<char16_t>(c);
        } else if (c <= 0x10FFFF) {
            // Above 0xFFFF a surrogate pair is needed: 0x1F600 less 0x10000 is 0xF600, whose upper
            // bits 0x3D give 0xD83D and lower ten 0x200 give 0xDE00.
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return out;
}

bool IsLayoutKey(char key)
{
    return (key >= 'a' && key <= 'z') || (key >= 'A' && key <= 'Z');
}

} // namespace

struct HangulInput::Context {
    HangulInputContext* ic = hangul_ic_new("2");
    Context() = default;
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    ~Context()
    {
        if (ic)
            hangul_ic_delete(ic);
    }
};

HangulInput::HangulInput() : m_context(std::make_unique<Context>()) {}

// Defined here because unique_ptr needs Context complete to delete it.
HangulInput::~HangulInput() = default;

bool HangulInput::Press(char key)
{
    // The library passes other keys through after flushing; they are the
    // caller's to insert, so they never reach it.
    if (!m_context->ic || !IsLayoutKey(key))
        return false;
    const bool taken = hangul_ic_process(m_context->ic, key);
    // Collected after each key, since the library replaces this string at the next one.
    m_commit += ToUtf16(hangul_ic_get_commit_string(m_context->ic));
    return taken;
}

bool HangulInput::Backspace()
{
    return m_context->ic && hangul_ic_backspace(m_context->ic);
}

void HangulInput::Flush()
{
    if (m_context->ic)
        m_commit += ToUtf16(hangul_ic_flush(m_context->ic));
}

void HangulInput::Reset()
{
    // Text already in m_commit stays there for TakeCommit.
    if (m_context->ic)
        hangul_ic_reset(m_context->ic);
}

std::u16string HangulInput::TakeCommit()
{
    return std::exchange(m_commit, {});
}

std::u16string HangulInput::Preedit() const
{
    return m_context->ic ? ToUtf16(hangul_ic_get_preedit_string(m_context->ic)) : std::u16string();
}

bool HangulInput::Composing() const
{
    return m_context->ic && !hangul_ic_is_empty(m_context->ic);
}

std::u16string HangulInput::JamoOf(char key)
{
    HangulInput input;
    input.Press(key);
    return input.Preedit();
}

bool HangulInput::IsConsonantKey(char key)
{
    HangulInput input;
    // Press goes first: it puts the jamo in the fresh context, and its false keeps a null context
    // from the library.
    return input.Press(key) && hangul_ic_has_choseong(input.m_context->ic);
}

} // namespace platform
