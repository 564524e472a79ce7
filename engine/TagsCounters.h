#pragma once

// Tags that number items, draw random values, cut pieces out of the current
// new name and read text from a file. Each is a TTagHandler; the tag parser
// registers them. Numbers in parameters are 32-bit integers (file offsets
// and counts 64-bit); an empty parameter counts as absent.
//
// Limits, so that no pattern can make a huge text or overflow:
//  - counter values are computed in 64 bits; a value, or a per-folder
//    counter, that leaves that range gives "Invalid tag";
//  - "inc roman" above MaxRomanTagValue and "rand str" longer than
//    MaxGeneratedTagLength give "Invalid tag" (both far beyond any name);
//  - "file content" and "file line" read regular files only, never more
//    than the file holds (a line at most MaxFileLineBytes).

#include "engine/TagsFileFacts.h"

inline constexpr int MaxGeneratedTagLength = 4096;
inline constexpr int MaxRomanTagValue = 4000000; // about 4000 letters

// With skip-unchecked numbering a counter needs the marked items before its
// own. The batch runner turns on one count per run (nothing changes a check
// mark while it runs), so the numbering stays linear; off, each value walks
// the list.
void SetRunMarkedCounts(bool On);

// Counters: "inc nr", "dec nr", "inc hex", "inc alpha", "inc roman", "inc nrdir".
NIMBREL_TAG_HANDLER(TagIncNr);
NIMBREL_TAG_HANDLER(TagDecNr);
NIMBREL_TAG_HANDLER(TagIncHex);
NIMBREL_TAG_HANDLER(TagIncAlpha);
NIMBREL_TAG_HANDLER(TagIncRoman);
NIMBREL_TAG_HANDLER(TagIncNrDir);

// Their appending forms (TTagAppender).
NIMBREL_TAG_APPENDER(AppendIncNr);
NIMBREL_TAG_APPENDER(AppendDecNr);
NIMBREL_TAG_APPENDER(AppendIncHex);

// Random values: "rand" (unique within one expansion while the range has
// room), "rand str".
NIMBREL_TAG_HANDLER(TagRand);
NIMBREL_TAG_HANDLER(TagRandStr);

// Pieces of the current new name: "substr", "rsubstr", "word".
NIMBREL_TAG_HANDLER(TagSubstr);
NIMBREL_TAG_HANDLER(TagRSubstr);
NIMBREL_TAG_HANDLER(TagWord);

// Text from a file, cached in the item per parameter text: "file content", "file line".
NIMBREL_TAG_HANDLER(TagFileContent);
NIMBREL_TAG_HANDLER(TagFileLine);
