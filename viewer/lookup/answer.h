// One word looked up in one dictionary, written as text or as a JSON
// object as it is read: a list may hold far more than memory does.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "common/dictformat.h"
#include "viewer/lookup/dictionary.h"

struct AnswerStyle {
    std::FILE* out = nullptr;
    std::FILE* err = nullptr;
    bool json = false;
    bool escape = false;     // controls shown, not sent (a terminal, no --raw)
    bool listGiven = false;  // --list N
    std::int64_t list = 50;  // headwords listed (--list, or a prefix's default)
};

// The word as typed, and what the search compares.
struct Query {
    std::string word;   // UTF-8, as given
    std::string text;   // the word without a '*' that makes it a prefix
    bool prefix = false;
    std::string ansi;   // text in code page 949, or its longest encodable start
    bool whole = false; // ansi is all of text
    std::string key;    // what the search of a code page 949 dictionary looks for
    std::string nfc;    // text in NFC: what the search of a UTF-8 dictionary looks for
    AccentRule accents = AccentRule::Count; // --ignore-accents: Ignore (UTF-8 dictionaries)
};

// False when the word is no UTF-8.
bool MakeQuery(const std::string& word, Query& query, AccentRule accents = AccentRule::Count);

enum class Answered { Found, Absent, Trouble };

// The answer from a dictionary that is open. In JSON it is one object; with
// withWord the word is its first member (a look-up in one data file).
Answered AnswerFrom(LookupDictionary& dic, const Query& query, const AnswerStyle& style, bool withWord);

// The object of a dictionary that could not be opened.
void WriteUnopened(const DictionarySource& source, const Trouble& trouble, const Query* query,
                   const AnswerStyle& style);

// Text for out as the style has it: controls escaped for a terminal.
void WriteOut(const AnswerStyle& style, std::string_view text);

// "sendalo-lookup: NAME: message" (no name for a data file given as such),
// its controls always escaped: a message quotes names and words of files.
void SayTrouble(const AnswerStyle& style, const DictionarySource* source, const std::string& message);
