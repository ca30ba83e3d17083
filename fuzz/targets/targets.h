// One entry point per parser. Each takes any bytes, runs the parser on them
// and checks what must hold for every input; a broken check throws
// fuzz::Failure. libFuzzer calls them (fuzz/libfuzzer_main.cpp), and the
// normal test suite replays the kept inputs through them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

void iniFile(const std::uint8_t *data, std::size_t size);
void siteList(const std::uint8_t *data, std::size_t size);
void urlShortcut(const std::uint8_t *data, std::size_t size);
void typedAddresses(const std::uint8_t *data, std::size_t size);
void handOverBlock(const std::uint8_t *data, std::size_t size);
void pageSnapshot(const std::uint8_t *data, std::size_t size);
void ledgerCsv(const std::uint8_t *data, std::size_t size);
void feedParser(const std::uint8_t *data, std::size_t size);
void xmlRpcAnswer(const std::uint8_t *data, std::size_t size);

struct Target
{
    const char *name; // the folder name under fuzz/corpus and fuzz/regressions
    void (*run)(const std::uint8_t *, std::size_t);
};

inline constexpr Target Targets[] = {
    { "inifile", iniFile },
    { "sitelist", siteList },
    { "urlshortcut", urlShortcut },
    { "typedaddresses", typedAddresses },
    { "handoverblock", handOverBlock },
    { "pagesnapshot", pageSnapshot },
    { "ledgercsv", ledgerCsv },
    { "feedparser", feedParser },
    { "xmlrpcanswer", xmlRpcAnswer },
};

} // namespace fuzz
