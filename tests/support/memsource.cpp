/*
 * Makes scrambled text and index bytes in memory through the functions of dictformat.h, so that
 * tests share the layout the program reads.
 */
#include "memsource.h"

#include "dictformat.h"

std::string ScrambledCopy(std::string text)
{
    ScrambleBuffer(text.data(), text.size());
    return text;
}

std::string IndexOf(std::initializer_list<std::uint32_t> offsets)
{
    std::string index;
    for (std::uint32_t offset : offsets) {
        std::uint8_t record[4];
        WriteIndexRecord(record, offset);
        index.append(reinterpret_cast<const char*>(record), 4);
    }
    return index;
}
