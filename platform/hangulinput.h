// Hangul syllables composed from the keys of the 2-set layout, as the
// system's Hangul library composes them; no composition rules of ours.
#pragma once

#include <memory>
#include <string>

namespace platform {

class HangulInput {
public:
    HangulInput();
    ~HangulInput();
    HangulInput(const HangulInput&) = delete;
    HangulInput& operator=(const HangulInput&) = delete;

    // Feeds a key of the layout: the Latin letter the jamo sits on, upper
    // case for the shifted jamo. False for a key that holds no jamo: it
    // changes nothing.
    bool Press(char key);
    // Takes the last jamo back out of the syllable being composed; false
    // when nothing is being composed (the field's own backspace is due).
    bool Backspace();
    // Ends the composition: the syllable joins the committed text.
    void Flush();
    // Forgets the syllable being composed (someone else committed it).
    void Reset();

    // The text the calls since the last take have finished, emptied.
    std::u16string TakeCommit();
    // The syllable (or lone jamo) being composed.
    std::u16string Preedit() const;
    bool Composing() const;

    // The jamo that the key gives alone; empty for a key that holds none.
    static std::u16string JamoOf(char key);
    // Whether the key's jamo is a consonant.
    static bool IsConsonantKey(char key);

private:
    struct Context;
    std::unique_ptr<Context> m_context;
    std::u16string m_commit;
};

} // namespace platform
